// The clock that code without a world reads (the utility library's interpolation): frame time, game time, real time
// and whether the application plays. A host points it at its world; tests set a manual one.
#pragma once

#include "platform/time.hpp"

namespace dw {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual float deltaTime() const = 0;            // seconds of game time in this frame
    virtual float unscaledDeltaTime() const = 0;    // seconds of real time in this frame
    virtual double time() const = 0;                // seconds of game time since start
    virtual double realtimeSinceStartup() const = 0;
    virtual bool isPlaying() const = 0;             // false while an editing tool only shows the world
};

// Reads a world's Time (which must outlive it).
class WorldTimeSource final : public TimeSource {
public:
    explicit WorldTimeSource(const Time& time) : time_(time) {}
    float deltaTime() const override { return time_.deltaTime(); }
    float unscaledDeltaTime() const override { return time_.unscaledDeltaTime(); }
    double time() const override { return time_.time(); }
    double realtimeSinceStartup() const override { return time_.realtimeSinceStartup(); }
    bool isPlaying() const override { return time_.isPlaying(); }

private:
    const Time& time_;
};

// Values set by hand. The process's default source is one of these: frame time 0, playing.
class ManualTimeSource final : public TimeSource {
public:
    float frameTime = 0;
    float unscaledFrameTime = 0;
    double gameTime = 0;
    double realTime = 0;
    bool playing = true;

    // Moves every clock on by one frame of `seconds`.
    void advance(float seconds) {
        frameTime = unscaledFrameTime = seconds;
        gameTime += seconds;
        realTime += seconds;
    }
    float deltaTime() const override { return frameTime; }
    float unscaledDeltaTime() const override { return unscaledFrameTime; }
    double time() const override { return gameTime; }
    double realtimeSinceStartup() const override { return realTime; }
    bool isPlaying() const override { return playing; }
};

// The source in force.
TimeSource& timeSource();
// Puts `source` in force (not owned; null: the default); returns the one it replaces.
TimeSource* setTimeSource(TimeSource* source);

// Puts a source in force for a scope and restores the previous one.
class ScopedTimeSource {
public:
    explicit ScopedTimeSource(TimeSource& source) : previous_(setTimeSource(&source)) {}
    ~ScopedTimeSource() { setTimeSource(previous_); }
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    TimeSource* previous_;
};

}  // namespace dw
