// The clock that code without a world reads (the utility library's interpolation and logic): frame time, game time,
// real time, the device's local date and time, and whether the application plays. A host points it at its world;
// tests set a manual one.
#pragma once

#include <cstdint>

#include "platform/core/time.hpp"
#include "platform/system/clock.hpp"

namespace dw {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual float deltaTime() const = 0;          // seconds of game time in this frame
    virtual float unscaledDeltaTime() const = 0;  // seconds of real time in this frame
    virtual double time() const = 0;              // seconds of game time since start
    virtual double realtimeSinceStartup() const = 0;
    virtual bool isPlaying() const = 0;  // false while an editing tool only shows the world
    // The device's local date and time now: 100-ns ticks since 0001-01-01 00:00 local time (platform/clock.hpp).
    virtual uint64_t localNowTicks() const = 0;
};

// Reads a world's Time and device clock (which must outlive it); without a clock, the machine's local time.
class WorldTimeSource final : public TimeSource {
public:
    explicit WorldTimeSource(const Time& time) : time_(time), clock_(&systemClock_) {}
    WorldTimeSource(const Time& time, const DeviceClock& clock) : time_(time), clock_(&clock) {}
    float deltaTime() const override { return time_.deltaTime(); }
    float unscaledDeltaTime() const override { return time_.unscaledDeltaTime(); }
    double time() const override { return time_.time(); }
    double realtimeSinceStartup() const override { return time_.realtimeSinceStartup(); }
    bool isPlaying() const override { return time_.isPlaying(); }
    uint64_t localNowTicks() const override { return clock_->nowTicks(); }

private:
    const Time& time_;
    SystemClock systemClock_;
    const DeviceClock* clock_;
};

// Values set by hand. The process's default source is one of these: frame time 0, playing.
class ManualTimeSource final : public TimeSource {
public:
    float frameTime = 0;
    float unscaledFrameTime = 0;
    double gameTime = 0;
    double realTime = 0;
    bool playing = true;
    // Local date and time in ticks (ManualClock's default start: 2026-01-01 12:00).
    uint64_t localTicks = ManualClock::defaultStart();

    // Moves every clock on by one frame of `seconds`.
    void advance(float seconds) {
        frameTime = unscaledFrameTime = seconds;
        gameTime += seconds;
        realTime += seconds;
        ManualClock local(localTicks);
        local.advanceSeconds(seconds);
        localTicks = local.nowTicks();
    }
    float deltaTime() const override { return frameTime; }
    float unscaledDeltaTime() const override { return unscaledFrameTime; }
    double time() const override { return gameTime; }
    double realtimeSinceStartup() const override { return realTime; }
    bool isPlaying() const override { return playing; }
    uint64_t localNowTicks() const override { return localTicks; }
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
