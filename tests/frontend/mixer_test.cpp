// The window's sound mixer: WAV decoding, one voice per source, pitch by resampling, source and listener volume.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/system/log.hpp"
#include "support/recorder.hpp"
#include "windowed/mixer.hpp"

using testing_support::TempDir;
using windowed::Mixer;

namespace {

// WAV numbers are stored low byte first: 16384, which is 0x4000, becomes the bytes 00 40.
// Appending a list of characters keeps zero bytes, which a C string would end at.
void put16(std::string& s, uint16_t v) { s.append({static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}); }
// The low half goes first, so the four bytes are in little-endian order as well.
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xffff));
    put16(s, static_cast<uint16_t>(v >> 16));
}

// A WAV file of `format` (1 PCM, 3 float) whose samples are `data` (already encoded).
std::string wav(int format, int channels, int rate, int bits, const std::string& data) {
    std::string s = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk
    // with its header, 8 of the data chunk's header, then the samples. The first three make 36.
    put32(s, static_cast<uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, static_cast<uint16_t>(format));
    put16(s, static_cast<uint16_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    // Bytes per second: 22050 mono frames of 24 bits give 22050 × 24 / 8 = 66150.
    put32(s, static_cast<uint32_t>(rate * channels * bits / 8));
    // Bytes per frame, all channels together: 4 for 16-bit stereo.
    put16(s, static_cast<uint16_t>(channels * bits / 8));
    put16(s, static_cast<uint16_t>(bits));
    s += "data";
    put32(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

// `frames` mono 16-bit frames of one value.
std::string constant16(int frames, int16_t value) {
    std::string d;
    // The cast keeps the bit pattern, so a negative value is written in two's complement.
    for (int i = 0; i < frames; ++i) put16(d, static_cast<uint16_t>(value));
    return d;
}

struct MixerFixture {
    // Must stay declared before `clip`: members are initialised in order, and the clip's
    // initialiser already writes its file into this directory.
    TempDir dir;
    // A mono clip of 100 frames at 8000 Hz, every sample 0.5.
    dw::ClipRef clip = make("half", wav(1, 1, 8000, 16, constant16(100, 16384)));

    // The clip gets just a name and a path, no samples; the mixer has to decode the file itself.
    // The name is what its report quotes when that fails.
    dw::ClipRef make(const std::string& name, const std::string& bytes) {
        testing_support::writeFile(dir.file(name + ".wav"), bytes);
        auto c = std::make_shared<dw::AudioClip>();
        c->name = name;
        c->path = dir.file(name + ".wav");
        return c;
    }
    // Builds the event for starting a sound. The kind is not set, so this relies on the event's
    // default kind being the one for playing.
    static dw::AudioEvent play(uint64_t source, float pitch = 1, float volume = 1, bool loop = false,
                               float listener = 1) {
        dw::AudioEvent e;
        e.sourceId = source;
        e.pitch = pitch;
        e.volume = volume;
        e.loop = loop;
        e.listenerVolume = listener;
        return e;
    }
    // How many of the next `frames` output frames sound, and the left sample of the first.
    static int sounding(Mixer& m, int frames, float* first = nullptr) {
        // The buffer starts at 9, so a frame that the mixer leaves unwritten counts as sounding
        // and fails the tests that expect silence.
        std::vector<float> out(static_cast<size_t>(frames) * 2, 9.0f);
        // Mixing moves the voices on, so the next call continues where this one ended.
        m.mix(out.data(), frames);
        if (first) *first = out[0];
        int n = 0;
        for (int i = 0; i < frames; ++i) n += out[static_cast<size_t>(i) * 2] != 0 ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(Mixer, AClipPlaysToItsEndAtItsOwnRateAndThenFallsSilent) {
    MixerFixture f;
    Mixer m(8000);
    m.play(f.play(1), f.clip);
    EXPECT_EQ(m.activeVoices(), 1);
    float first = 0;
    EXPECT_EQ(f.sounding(m, 60, &first), 60);
    // A 16-bit sample is divided by 32768: 16384 / 32768 = 0.5.
    EXPECT_NEAR(first, 0.5f, 1e-4);
    // 60 of the clip's 100 frames are used up, so 40 remain and the other 20 are silent. Having
    // ended, the voice is given up.
    EXPECT_EQ(f.sounding(m, 60), 40);
    EXPECT_EQ(m.activeVoices(), 0);
    EXPECT_EQ(f.sounding(m, 10), 0);
}

TEST(Mixer, PitchAndTheDeviceRateResampleTheClip) {
    struct Case {
        int deviceRate;
        float pitch;
        int frames;  // output frames the 100-frame clip lasts
    };
    // The length is 100 × device rate / 8000 / pitch: at 16000 Hz and pitch 1 that is 200 frames,
    // at 8000 Hz and pitch 2 it is 50.
    const Case cases[] = {{8000, 2.0f, 50}, {8000, 0.5f, 200}, {16000, 1.0f, 200}, {4000, 1.0f, 50}};
    for (const Case& c : cases) {
        MixerFixture f;
        Mixer m(c.deviceRate);
        m.play(f.play(1, c.pitch), f.clip);
        // 400 frames are twice the longest case, so a clip that runs on too long is caught.
        EXPECT_EQ(f.sounding(m, 400), c.frames) << c.deviceRate << " Hz, pitch " << c.pitch;
    }
}

TEST(Mixer, SourceAndListenerVolumesScaleAndTheListenerVolumeChangesWhatPlays) {
    MixerFixture f;
    Mixer m(8000);
    float first = 0;
    m.play(f.play(1, 1, 0.5f, false, 0.5f), f.clip);
    f.sounding(m, 1, &first);
    // Sample, source volume and listener volume multiply: 0.5 × 0.5 × 0.5 = 0.125.
    EXPECT_NEAR(first, 0.125f, 1e-4);
    dw::AudioEvent mute;
    mute.kind = dw::AudioEvent::Kind::listenerVolume;
    mute.listenerVolume = 0;
    // No new play follows, so the silence shows that the change reaches a voice already sounding.
    m.listenerVolume(mute);
    f.sounding(m, 1, &first);
    EXPECT_EQ(first, 0);
}

TEST(Mixer, EachSourceHasOneVoiceAndStopSilencesOnlyThatSource) {
    MixerFixture f;
    Mixer m(8000);
    m.play(f.play(1), f.clip);
    m.play(f.play(1), f.clip);  // the same source again: starts over, does not double
    m.play(f.play(2), f.clip);
    // The sample below cannot reveal a doubled source 1, as 1.5 would be clipped to 1.0 too; this
    // count does.
    EXPECT_EQ(m.activeVoices(), 2);
    float first = 0;
    f.sounding(m, 1, &first);
    EXPECT_NEAR(first, 1.0f, 1e-4);  // two voices of 0.5
    dw::AudioEvent stop;
    stop.kind = dw::AudioEvent::Kind::stop;
    stop.sourceId = 1;
    m.stop(stop);
    EXPECT_EQ(m.activeVoices(), 1);
    f.sounding(m, 1, &first);
    EXPECT_NEAR(first, 0.5f, 1e-4);
}

TEST(Mixer, ALoopingClipKeepsPlayingAndTheMixIsClipped) {
    MixerFixture f;
    Mixer m(8000);
    for (uint64_t s = 1; s <= 4; ++s) m.play(f.play(s, 1, 1, true), f.clip);
    float first = 0;
    // 1000 frames are ten rounds of the clip, with no silent frame where it starts over.
    EXPECT_EQ(f.sounding(m, 1000, &first), 1000);
    EXPECT_EQ(first, 1.0f);  // four voices of 0.5, clipped
    EXPECT_EQ(m.activeVoices(), 4);
}

TEST(Mixer, MoreSourcesThanVoicesTakeTheVoiceOfTheOldestEffect) {
    MixerFixture f;
    Mixer m(8000);
    // Nothing is mixed in between, so no voice has ended when the last five sources arrive.
    for (uint64_t s = 1; s <= Mixer::kMaxVoices + 5; ++s) m.play(f.play(s), f.clip);
    EXPECT_EQ(m.activeVoices(), Mixer::kMaxVoices);
}

TEST(Mixer, AClipThatCannotBeDecodedPlaysSilentAndIsReportedOnce) {
    MixerFixture f;
    // The file opens like a WAV but has no valid chunks, so it is the decoding that fails and not
    // the opening.
    dw::ClipRef broken = f.make("broken", "RIFF....WAVEjunk");
    Mixer m(8000);
    dw::log::Capture log;
    m.play(f.play(1), broken);
    m.play(f.play(2), broken);
    EXPECT_EQ(m.activeVoices(), 0);
    EXPECT_EQ(f.sounding(m, 10), 0);
    std::string text = log.text();
    EXPECT_NE(text.find("'broken'"), std::string::npos);
    // The first and the last match are at the same place, so the second play did not repeat the
    // report.
    EXPECT_EQ(text.find("plays silent"), text.rfind("plays silent"));
}

TEST(DecodeWav, EverySupportedSampleFormatReadsAsFloats) {
    // Copies the values as they lie in memory, which matches the file's order on a little-endian
    // machine.
    auto bytes = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
    float f32[2] = {0.5f, -0.25f};
    double f64[2] = {0.5, -0.25};
    // Full scale is 2^31, so 2^30 reads as 0.5 and -2^29 as -0.25.
    int32_t i32[2] = {1 << 30, -(1 << 29)};
    struct Case {
        const char* name;
        int format, bits;
        std::string data;
    };
    // Every row encodes 0.5 and -0.25. 8-bit samples are unsigned around 128: (192 - 128) / 128 =
    // 0.5 and (96 - 128) / 128 = -0.25. The wider integers are signed: 0xe000 is -8192, and -8192
    // / 32768 = -0.25.
    const Case cases[] = {
        {"8-bit", 1, 8, std::string{static_cast<char>(192), static_cast<char>(96)}},
        {"16-bit", 1, 16, std::string{0, 0x40, 0, static_cast<char>(0xe0)}},
        {"24-bit", 1, 24, std::string{0, 0, 0x40, 0, 0, static_cast<char>(0xe0)}},
        {"32-bit", 1, 32, bytes(i32, sizeof i32)},
        {"float", 3, 32, bytes(f32, sizeof f32)},
        {"double", 3, 64, bytes(f64, sizeof f64)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".wav");
        testing_support::writeFile(path, wav(c.format, 1, 22050, c.bits, c.data));
        std::string error;
        auto clip = windowed::decodeWav(path, error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->sampleRate, 22050);
        ASSERT_EQ(clip->frames(), 2u) << c.name;
        EXPECT_NEAR(clip->samples[0], 0.5f, 1e-6) << c.name;
        EXPECT_NEAR(clip->samples[1], -0.25f, 1e-6) << c.name;
    }
    std::string error;
    EXPECT_FALSE(windowed::decodeWav(dir.file("missing.wav"), error));
    EXPECT_FALSE(error.empty());
}

TEST(DecodeWav, StereoFramesKeepBothChannels) {
    TempDir dir;
    std::string data;
    // The samples of a frame are interleaved, left before right. These two make one frame, which
    // is why `frames()` is 1 below while `samples` holds two values.
    put16(data, 16384);
    put16(data, static_cast<uint16_t>(-16384));
    std::string path = dir.file("stereo.wav");
    testing_support::writeFile(path, wav(1, 2, 8000, 16, data));
    std::string error;
    auto clip = windowed::decodeWav(path, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frames(), 1u);
    EXPECT_NEAR(clip->samples[0], 0.5f, 1e-6);
    EXPECT_NEAR(clip->samples[1], -0.5f, 1e-6);
}
