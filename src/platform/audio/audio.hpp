// Audio sources and the listener.
//
// A source plays one clip at a time: `play` starts its clip from the beginning and cuts whatever the source played
// before. A playing source is playing until the clip's length (divided by the pitch) has passed in game time, or
// until it is stopped, disabled, hidden or destroyed; a looping one until it is stopped. Pitch and loop are read when
// the play starts. The listener volume scales everything (0 silences music and effects alike). What a play sounds
// like is the output's business: the headless host records it (`Audio::recorder`), a windowed host mixes it.
#pragma once

#include <cstdint>

#include "platform/audio/audio_clips.hpp"
#include "platform/audio/audio_output.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"

namespace dw {

class AudioSource : public Component {
    DW_COMPONENT(AudioSource)
public:
    ClipRef clip;      // null: play does nothing
    float pitch = 1;   // playback rate, 1 normal; the clip lasts length / pitch (below 0.01 counts as 0.01)
    float volume = 1;  // 0..1
    bool loop = false;
    bool playOnEnable = false;  // starts playing whenever the source becomes enabled and active

    static void describe(Fields<AudioSource>& f) {
        f.field("clip", &AudioSource::clip);
        f.field("pitch", &AudioSource::pitch);
        f.field("volume", &AudioSource::volume);
        f.field("loop", &AudioSource::loop);
        f.field("playOnEnable", &AudioSource::playOnEnable);
    }

    // Starts `clip` from its beginning, cutting the previous sound. Ignored while the source is disabled or hidden.
    void play();
    void stop();
    bool isPlaying() const;
    // The clip of the current play, or null when not playing.
    ClipRef playingClip() const { return isPlaying() ? playing_ : nullptr; }
    // Seconds of game time since the current play started; 0 when not playing.
    double playingFor() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    ClipRef playing_;
    int64_t startMicros_ = 0;
    double duration_ = 0;  // seconds of game time
    bool looping_ = false;
};

// The listener and the outputs of one world.
class Audio : public WorldService {
public:
    explicit Audio(World& world);

    float listenerVolume() const { return listenerVolume_; }
    // Clamped to 0..1; a value that is not a number is ignored with a warning.
    void setListenerVolume(float volume);

    // Every play, stop and volume change is recorded here.
    AudioRecorder& recorder() { return recorder_; }
    // A host's output, fed beside the recorder. Not owned; null removes it.
    void setOutput(AudioOutput* output) { output_ = output; }
    AudioOutput* output() const { return output_; }

private:
    friend class AudioSource;
    void played(const AudioSource& source, const ClipRef& clip, float pitch, bool loop);
    void stopped(const AudioSource& source);

    World& world_;
    float listenerVolume_ = 1;
    AudioRecorder recorder_;
    AudioOutput* output_ = nullptr;
};

}  // namespace dw
