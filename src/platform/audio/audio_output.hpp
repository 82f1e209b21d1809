// What the audio sources ask of whatever makes the sound: a windowed host mixes it, the headless host records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clips.hpp"

namespace dw {

struct AudioEvent {
    enum class Kind { play, stop, listenerVolume };
    Kind kind = Kind::play;
    double time = 0;           // seconds of game time
    std::string clip;          // play: the clip's name
    std::string source;        // play, stop: the source's object name
    uint64_t sourceId = 0;     // play, stop: the source component's serial, unique within the world
    float pitch = 1;           // play: playback rate
    float volume = 1;          // play: the source's volume, 0..1, before the listener volume
    bool loop = false;         // play
    float listenerVolume = 1;  // the global listener volume at the time, 0..1
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The source starts `clip` from its beginning; whatever the same source played before stops.
    virtual void play(const AudioEvent& event, const ClipRef& clip) = 0;
    // The source falls silent.
    virtual void stop(const AudioEvent& event) = 0;
    // Everything is scaled by the new listener volume.
    virtual void listenerVolume(const AudioEvent& event) = 0;
};

// Keeps the latest events for tests and scripts; the oldest are dropped beyond `capacity`.
class AudioRecorder final : public AudioOutput {
public:
    explicit AudioRecorder(size_t capacity = 4096) : capacity_(capacity > 0 ? capacity : 1) {}
    void play(const AudioEvent& event, const ClipRef&) override { add(event); }
    void stop(const AudioEvent& event) override { add(event); }
    void listenerVolume(const AudioEvent& event) override { add(event); }

    const std::deque<AudioEvent>& events() const { return events_; }
    // The play events, of one source (by object name) or of all when `source` is empty.
    std::vector<AudioEvent> plays(std::string_view source = {}) const;
    size_t dropped() const { return dropped_; }
    void clear() {
        events_.clear();
        dropped_ = 0;
    }

private:
    void add(const AudioEvent& e);
    size_t capacity_;
    size_t dropped_ = 0;
    std::deque<AudioEvent> events_;
};

}  // namespace dw
