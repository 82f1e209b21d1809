/*
 * Turns WAV files into float samples and blends the playing ones into one stereo stream. A play
 * event looks its clip up in the cache, decoding it on a miss, and gives it one of a fixed set of
 * voices; mix then steps each active voice through its clip at a rate set by the sample rates and
 * the pitch. One mutex guards the voices and the listener volume, while decoding and the cache
 * stay outside it.
 */
#include "windowed/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/audio/audio_clips.hpp"
#include "platform/audio/wav.hpp"
#include "platform/system/log.hpp"

namespace windowed {

namespace {

float sampleAt(const unsigned char* p, int format, int bits) {
    if (format == 3) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            // NaN or infinity becomes silence: one such value would spoil the sum of all voices,
            // and a NaN passes through the final clamp.
            return std::isfinite(f) ? f : 0.0f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return std::isfinite(d) ? static_cast<float>(d) : 0.0f;
    }
    switch (bits) {
        // Eight-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives about
        // 0.992.
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
        case 24: {
            // The three bytes fill the top of the word so that the sample's sign lands in bit 31:
            // 00 00 80 becomes 0x80000000, which is -1.
            uint32_t u = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                         (static_cast<uint32_t>(p[2]) << 24);
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
        }
        default: {
            uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
            return static_cast<float>(static_cast<double>(static_cast<int32_t>(u)) / 2147483648.0);
        }
    }
}

}  // namespace

std::optional<DecodedClip> decodeWav(const std::string& path, std::string& error) {
    auto info = dw::readWavInfo(path, error);
    if (!info) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(info->dataBytes));
    in.seekg(static_cast<std::streamoff>(info->dataOffset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "data chunk cannot be read";
        return std::nullopt;
    }
    DecodedClip clip;
    clip.sampleRate = info->sampleRate;
    clip.channels = info->channels;
    size_t width = static_cast<size_t>(info->bitsPerSample / 8);
    size_t count = static_cast<size_t>(info->frames) * static_cast<size_t>(info->channels);
    clip.samples.resize(count);
    for (size_t i = 0; i < count; ++i) clip.samples[i] = sampleAt(&bytes[i * width], info->format, info->bitsPerSample);
    return clip;
}

Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {}

std::shared_ptr<const DecodedClip> Mixer::decoded(const dw::AudioClip& clip) {
    if (auto it = cache_.find(clip.path); it != cache_.end()) return it->second;
    std::string error;
    std::shared_ptr<const DecodedClip> result;
    // A clip without frames counts as undecodable, so a voice that mix meets has at least one
    // frame; its fmod and indexing need that.
    if (auto d = decodeWav(clip.path, error); d && d->frames() > 0)
        result = std::make_shared<const DecodedClip>(std::move(*d));
    else
        dw::log::warn("sound clip '{}' ({}) {}; it plays silent", clip.name, clip.path,
                      error.empty() ? "has no samples" : error);
    // A clip that cannot be decoded is remembered too, so it is reported once.
    cache_.emplace(clip.path, result);
    return result;
}

void Mixer::play(const dw::AudioEvent& event, const dw::ClipRef& clip) {
    // Decoded before the lock is taken, so that reading a file does not hold up mix on the device
    // thread.
    std::shared_ptr<const DecodedClip> samples = clip ? decoded(*clip) : nullptr;
    // The floor keeps a zero or negative pitch from freezing a voice or running it back before the
    // clip's start.
    float pitch = std::isfinite(event.pitch) ? std::max(event.pitch, 0.01f) : 1.0f;
    std::lock_guard lock(mutex_);
    listener_ = event.listenerVolume;
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (v.active && v.source == event.sourceId) slot = &v;
    if (!slot)
        for (Voice& v : voices_)
            if (!v.active) {
                slot = &v;
                break;
            }
    if (!slot) {
        // Every voice is busy: the oldest effect that does not loop gives way.
        for (Voice& v : voices_)
            if (!v.loop && (!slot || v.position > slot->position)) slot = &v;
        // All the voices are looping, so the new sound is dropped.
        if (!slot) return;
    }
    if (!samples) {
        *slot = Voice{};
        return;
    }
    slot->active = true;
    slot->source = event.sourceId;
    slot->clip = std::move(samples);
    slot->position = 0;
    // A 44100 Hz clip on a 48000 Hz device moves 0.91875 clip frames per output frame, or 1.8375
    // at pitch 2.
    slot->step = static_cast<double>(slot->clip->sampleRate) / outputRate_ * pitch;
    slot->volume = event.volume;
    slot->loop = event.loop;
}

void Mixer::stop(const dw::AudioEvent& event) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.active && v.source == event.sourceId) v = Voice{};
}

void Mixer::listenerVolume(const dw::AudioEvent& event) {
    std::lock_guard lock(mutex_);
    listener_ = event.listenerVolume;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Voice& v : voices_) n += v.active ? 1 : 0;
    return n;
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        const DecodedClip& c = *v.clip;
        const size_t n = c.frames();
        const int ch = c.channels;
        const float gain = v.volume * listener_;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= static_cast<double>(n)) {
                if (!v.loop) {
                    v = Voice{};
                    break;
                }
                // Unlike a reset to 0, fmod keeps the fraction and copes with a step longer than
                // the clip: position 9.5 in a 4-frame clip becomes 1.5.
                v.position = std::fmod(v.position, static_cast<double>(n));
            }
            size_t i0 = static_cast<size_t>(v.position);
            // In a 4-frame clip, frame 3 blends into frame 0 when looping and into itself
            // otherwise, so no read passes the end.
            size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
            float t = static_cast<float>(v.position - static_cast<double>(i0));
            const float* a = &c.samples[i0 * static_cast<size_t>(ch)];
            const float* b = &c.samples[i1 * static_cast<size_t>(ch)];
            float left = a[0] + (b[0] - a[0]) * t;
            float right = ch > 1 ? a[1] + (b[1] - a[1]) * t : left;
            out[f * 2] += left * gain;
            out[f * 2 + 1] += right * gain;
            v.position += v.step;
        }
    }
    // Clamped only once everything is summed: 0.9 + 0.4 - 0.5 gives 0.8, where clamping after each
    // voice would give 0.5.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace windowed
