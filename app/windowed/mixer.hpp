// The windowed host's sound: an AudioOutput that mixes the clips the world's sources play.
//
// The world calls play, stop and listenerVolume on the main thread; the sound device calls mix on its own thread.
// A clip's WAV file is decoded on its first play and kept. Each source has at most one voice: a play replaces what
// the same source was playing. Pitch is the playback rate, by resampling (linear interpolation), so a higher pitch
// is also shorter, as the engine counts it. Everything is scaled by the source's volume and the listener volume.
// No SDL here: the host's device callback calls mix.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_output.hpp"

namespace windowed {

// Samples of a decoded clip: interleaved floats in -1..1.
struct DecodedClip {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Decodes an integer PCM (8, 16, 24 or 32 bits) or float (32 or 64 bits) WAV file; nothing, with `error` saying
// why, for anything else.
std::optional<DecodedClip> decodeWav(const std::string& path, std::string& error);

class Mixer final : public dw::AudioOutput {
public:
    // outputRate: frames per second of the device; output is stereo.
    explicit Mixer(int outputRate);

    void play(const dw::AudioEvent& event, const dw::ClipRef& clip) override;
    void stop(const dw::AudioEvent& event) override;
    void listenerVolume(const dw::AudioEvent& event) override;

    // Fills `out` with `frames` interleaved stereo frames (overwriting it) and advances the voices. Device thread.
    void mix(float* out, int frames);

    // Voices sounding now (tests).
    int activeVoices() const;

    static constexpr int kMaxVoices = 32;

private:
    struct Voice {
        bool active = false;
        uint64_t source = 0;
        std::shared_ptr<const DecodedClip> clip;
        double position = 0;  // in the clip's frames
        double step = 1;      // clip frames per output frame
        float volume = 1;
        bool loop = false;
    };
    std::shared_ptr<const DecodedClip> decoded(const dw::AudioClip& clip);

    int outputRate_;
    mutable std::mutex mutex_;  // voices and the listener volume, shared with the device thread
    Voice voices_[kMaxVoices];
    float listener_ = 1;
    std::map<std::string, std::shared_ptr<const DecodedClip>> cache_;  // by file; main thread only
};

}  // namespace windowed
