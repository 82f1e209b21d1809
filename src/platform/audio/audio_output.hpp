// What the audio sources ask of whatever makes the sound: a windowed host mixes it, the headless host records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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

// Keeps the latest events for tests and scripts; the oldest are dropped beyond `capacity`. A ring: once it is full,
// a new event reuses the oldest one's storage, so a long run records without allocating.
class AudioRecorder final : public AudioOutput {
public:
    // The kept events, oldest first.
    class Events {
    public:
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = AudioEvent;
            using difference_type = std::ptrdiff_t;
            using pointer = const AudioEvent*;
            using reference = const AudioEvent&;
            iterator(const Events* e, size_t i) : e_(e), i_(i) {}
            const AudioEvent& operator*() const { return (*e_)[i_]; }
            const AudioEvent* operator->() const { return &(*e_)[i_]; }
            iterator& operator++() {
                ++i_;
                return *this;
            }
            bool operator==(const iterator& o) const { return i_ == o.i_; }

        private:
            const Events* e_;
            size_t i_;
        };
        size_t size() const { return ring_.size(); }
        bool empty() const { return ring_.empty(); }
        const AudioEvent& operator[](size_t i) const { return ring_[(oldest_ + i) % ring_.size()]; }
        const AudioEvent& front() const { return (*this)[0]; }
        const AudioEvent& back() const { return (*this)[size() - 1]; }
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, size()}; }

    private:
        friend class AudioRecorder;
        std::vector<AudioEvent> ring_;
        size_t oldest_ = 0;  // index in ring_ of the oldest event once it is full
    };

    explicit AudioRecorder(size_t capacity = 4096) : capacity_(capacity > 0 ? capacity : 1) {}
    void play(const AudioEvent& event, const ClipRef&) override { add(event); }
    void stop(const AudioEvent& event) override { add(event); }
    void listenerVolume(const AudioEvent& event) override { add(event); }

    const Events& events() const { return events_; }
    // The play events, of one source (by object name) or of all when `source` is empty.
    std::vector<AudioEvent> plays(std::string_view source = {}) const;
    size_t dropped() const { return dropped_; }
    void clear() {
        events_.ring_.clear();
        events_.oldest_ = 0;
        dropped_ = 0;
    }

private:
    void add(const AudioEvent& e);
    size_t capacity_;
    size_t dropped_ = 0;
    Events events_;
};

}  // namespace dw
