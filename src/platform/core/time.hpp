// Game time of one world. Game time is an integer count of microseconds, so long sessions do not lose precision;
// frame times are floats. Advanced only by the frame loop.
#pragma once

#include <cstdint>

namespace dw {

class Time {
public:
    // Seconds of game time since the world started (scaled by the time scale).
    double time() const { return static_cast<double>(micros_) / 1e6; }
    int64_t micros() const { return micros_; }
    // Scaled time of this frame in seconds; inside the physics phase, the physics step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    // Real time of this frame in seconds, ignoring the time scale.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // The physics step in seconds of game time (default 0.02); not affected by the time scale.
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0.0005f ? seconds : 0.0005f; }
    // Game speed: 1 normal, 0 paused; negative values count as 0.
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s > 0 ? s : 0; }
    // Real seconds since the world started, as the host measured its frames.
    double realtimeSinceStartup() const { return realSeconds_; }
    // Frames begun so far; the first frame is frame 1.
    int64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }
    // False while the host is only showing the world (an editing tool); true when it plays.
    bool isPlaying() const { return playing_; }
    void setPlaying(bool p) { playing_ = p; }

private:
    friend class World;
    int64_t micros_ = 0;
    double carryMicros_ = 0;  // sub-microsecond remainder of scaled frame times
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1;
    double realSeconds_ = 0;
    int64_t frame_ = 0;
    int64_t fixedAccumulatorMicros_ = 0;
    bool inFixedStep_ = false;
    bool playing_ = true;
};

}  // namespace dw
