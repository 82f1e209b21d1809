/*
 * Tracks each source's sound as a start time and a length in game time, and turns plays, stops and
 * listener volume changes into events. A source reports to the world's Audio service, which hands
 * each event to the recorder first and then to the host's output, if one is set.
 */
#include "platform/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/log.hpp"

namespace dw {

// --- AudioSource ---

void AudioSource::play() {
    if (!isActiveAndEnabled() || isDestroyed()) {
        log::debug("audio source on '{}' is disabled or hidden; play ignored", object().name());
        return;
    }
    if (!clip) {
        log::debug("audio source on '{}' has no clip; play ignored", object().name());
        return;
    }
    // A 3 s clip lasts 1.5 s at pitch 2 and 300 s at pitch 0, which counts as 0.01. A pitch that
    // is not finite counts as 1.
    float rate = std::isfinite(pitch) ? std::max(pitch, 0.01f) : 1.0f;
    playing_ = clip;
    startMicros_ = world().time().micros();
    duration_ = clip->length / rate;
    looping_ = loop;
    // A sound cut by this play gets no stop event of its own.
    world().service<Audio>().played(*this, clip, pitch, loop);
}

void AudioSource::stop() {
    if (!playing_) return;
    // Asked before playing_ is cleared, since afterwards the answer would be false.
    bool audible = isPlaying();
    playing_ = nullptr;
    // A sound that already ran out is silent: only a live one is reported stopped.
    if (audible) world().service<Audio>().stopped(*this);
}

// Nothing clears playing_ when a clip runs out; comparing the elapsed time with duration_ is what
// ends it.
bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (looping_) return true;
    return playingFor() < duration_;
}

double AudioSource::playingFor() const {
    if (!playing_) return 0;
    return static_cast<double>(world().time().micros() - startMicros_) * 1e-6;
}

void AudioSource::onEnable() {
    if (playOnEnable) play();
}

void AudioSource::onDisable() { stop(); }

// --- Audio ---

Audio::Audio(World& world) : world_(world) {}

void Audio::setListenerVolume(float volume) {
    // std::clamp would let NaN through, while infinities clamp to 0 or 1.
    if (std::isnan(volume)) {
        log::warn("listener volume must be a number from 0 to 1; it stays {}", listenerVolume_);
        return;
    }
    listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
    AudioEvent e;
    e.kind = AudioEvent::Kind::listenerVolume;
    e.time = world_.time().time();
    e.listenerVolume = listenerVolume_;
    recorder_.listenerVolume(e);
    if (output_) output_->listenerVolume(e);
}

void Audio::played(const AudioSource& source, const ClipRef& clip, float pitch, bool loop) {
    AudioEvent e;
    e.kind = AudioEvent::Kind::play;
    e.time = world_.time().time();
    e.clip = clip->name;
    e.source = source.object().name();
    e.sourceId = source.serial();
    e.pitch = pitch;
    // The source's volume is sent apart from the listener's, not multiplied by it.
    e.volume = std::isfinite(source.volume) ? std::clamp(source.volume, 0.0f, 1.0f) : 1.0f;
    e.loop = loop;
    e.listenerVolume = listenerVolume_;
    recorder_.play(e, clip);
    if (output_) output_->play(e, clip);
}

void Audio::stopped(const AudioSource& source) {
    AudioEvent e;
    e.kind = AudioEvent::Kind::stop;
    e.time = world_.time().time();
    e.source = source.object().name();
    e.sourceId = source.serial();
    e.listenerVolume = listenerVolume_;
    recorder_.stop(e);
    if (output_) output_->stop(e);
}

}  // namespace dw
