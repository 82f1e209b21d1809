#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/audio/audio.hpp"
#include "platform/audio/audio_clips.hpp"
#include "platform/content/content.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::TempDir;
using testing_support::WorldFixture;
using testing_support::writeFile;

namespace {

// WAV numbers are little-endian, so the low byte goes first whatever the machine's own byte order.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The defaults describe one second of mono 16-bit PCM: 8000 frames at 8000 Hz, 16000 bytes of
// data. Tests override single fields, and the length in seconds is always frames divided by rate.
struct WavSpec {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t frames = 8000;
};

// A WAV file: RIFF header, a LIST chunk of odd length (padded), fmt, data.
std::string makeWav(const WavSpec& w) {
    std::string fmt;
    put16(fmt, w.format);
    put16(fmt, w.channels);
    put32(fmt, w.rate);
    // Bytes per second, followed by bytes per frame. The division by 8 is a whole-number one, so a
    // spec with 4 bits gets 0 for both and an empty data chunk.
    put32(fmt, w.rate * w.channels * (w.bits / 8));
    put16(fmt, static_cast<uint16_t>(w.channels * (w.bits / 8)));
    put16(fmt, w.bits);
    std::string body = "WAVE";
    body += "LIST";
    // The size counts the three letters but not the padding byte after them, as RIFF chunks start
    // at even offsets. A reader that forgets the padding would look for "fmt " one byte too early.
    put32(body, 3);
    body += "abc";
    body += '\0';
    body += "fmt ";
    put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    uint32_t bytes = w.frames * w.channels * (w.bits / 8);
    body += "data";
    put32(body, bytes);
    body += std::string(bytes, '\0');
    std::string out = "RIFF";
    // The RIFF size covers everything after itself, the "WAVE" tag included.
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Two clips in the roster: "beep" of 0.5 s and "hum" of 2 s.
struct AudioFixture : WorldFixture {
    TempDir sounds;
    // These references can be set up here because the base class has already built the world.
    AudioClips& clips = world->service<AudioClips>();
    Audio& audio = world->service<Audio>();
    AudioFixture() {
        writeFile(sounds.file("beep.wav"), makeWav({.frames = 4000}));
        // 88200 frames at 44100 Hz make 2 s; the channel count changes the file size but not the
        // length.
        writeFile(sounds.file("hum.wav"), makeWav({.channels = 2, .rate = 44100, .frames = 88200}));
        clips.loadFolder(sounds.path());
    }
    // Adds a source on an object of the given name, already holding the beep; tests that need
    // another clip replace it before playing.
    AudioSource& source(const char* name) {
        auto& s = world->createObject(name).addComponent<AudioSource>();
        s.clip = clips.find("beep");
        return s;
    }
};

}  // namespace

TEST(AudioSource, PlaysForTheClipLengthInGameTime) {
    AudioFixture f;
    AudioSource& s = f.source("efx");
    f.frames(1);
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.playingClip(), f.clips.find("beep"));
    f.frames(24);  // 0.48 s of a 0.5 s clip
    EXPECT_TRUE(s.isPlaying());
    f.frames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playingClip(), nullptr);
}

TEST(AudioSource, PitchShortensThePlay) {
    AudioFixture f;
    AudioSource& s = f.source("efx");
    // Pitch divides the playing time: 0.5 s at pitch 2 lasts 0.25 s, which falls between frames 12
    // and 13.
    s.pitch = 2;
    s.play();
    f.frames(12);  // 0.24 s of 0.25 s
    EXPECT_TRUE(s.isPlaying());
    f.frames(1);
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, ANewPlayCutsThePreviousOneAndRestarts) {
    AudioFixture f;
    AudioSource& s = f.source("efx");
    s.play();
    f.frames(20);  // 0.4 s into the beep
    s.clip = f.clips.find("hum");
    s.play();
    EXPECT_EQ(s.playingClip()->name, "hum");
    f.frames(50);  // 1 s: the beep would have ended, the hum plays on
    EXPECT_TRUE(s.isPlaying());
    // Counted from the second play; had the clock carried on from the first, it would read 1.4.
    EXPECT_NEAR(s.playingFor(), 1.0, 1e-9);
    f.frames(50);
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, LoopPlaysUntilStopped) {
    AudioFixture f;
    AudioSource& s = f.source("music");
    s.loop = true;
    s.play();
    // 4 s, eight times the length of the beep.
    f.frames(200);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSource, DisablingStopsAndPlayOnEnableRestarts) {
    AudioFixture f;
    AudioSource& s = f.source("music");
    s.loop = true;
    s.playOnEnable = true;
    s.play();
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.play();  // a disabled source stays silent
    EXPECT_FALSE(s.isPlaying());
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    // Switching the whole object off and on must act on the source just as disabling and enabling
    // the component does.
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.object().setActive(true);
    EXPECT_TRUE(s.isPlaying());
}

TEST(AudioSource, WithoutAClipPlayDoesNothing) {
    AudioFixture f;
    AudioSource& s = f.source("efx");
    s.clip = nullptr;
    s.play();
    EXPECT_FALSE(s.isPlaying());
    // A play without a clip must leave no trace in the recording either.
    EXPECT_TRUE(f.audio.recorder().events().empty());
}

TEST(AudioRecorder, RecordsClipSourcePitchVolumeAndTime) {
    AudioFixture f;
    AudioSource& a = f.source("efxSource");
    AudioSource& b = f.source("efxSource2");
    f.frames(5);
    a.pitch = 1.05f;
    a.volume = 0.5f;
    a.play();
    f.frames(5);
    b.clip = f.clips.find("hum");
    b.pitch = 0.95f;
    b.play();
    // The clock now stands at 0.7 s: the beep ended at 0.6 s, while the hum would last until 2.2
    // s.
    f.frames(25);  // the beep is over, the hum plays on
    f.audio.setListenerVolume(0);
    b.stop();
    a.stop();  // already over: nothing to stop

    const auto& ev = f.audio.recorder().events();
    // Two plays, one volume change and one stop. The beep running out by itself adds no event, and
    // neither does stopping it afterwards.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, AudioEvent::Kind::play);
    EXPECT_EQ(ev[0].clip, "beep");
    EXPECT_EQ(ev[0].source, "efxSource");
    EXPECT_EQ(ev[0].sourceId, a.serial());
    EXPECT_FLOAT_EQ(ev[0].pitch, 1.05f);
    EXPECT_FLOAT_EQ(ev[0].volume, 0.5f);
    EXPECT_NEAR(ev[0].time, 0.1, 1e-9);
    EXPECT_EQ(ev[1].clip, "hum");
    EXPECT_EQ(ev[1].source, "efxSource2");
    EXPECT_NEAR(ev[1].time, 0.2, 1e-9);
    EXPECT_EQ(ev[2].kind, AudioEvent::Kind::listenerVolume);
    EXPECT_FLOAT_EQ(ev[2].listenerVolume, 0);
    EXPECT_EQ(ev[3].kind, AudioEvent::Kind::stop);
    EXPECT_EQ(ev[3].source, "efxSource2");
    // A stop event also carries the listener volume in force at that moment.
    EXPECT_FLOAT_EQ(ev[3].listenerVolume, 0);
    EXPECT_EQ(f.audio.recorder().plays("efxSource2").size(), 1u);
}

TEST(AudioListener, VolumeIsClampedAndFedToTheHostOutput) {
    // Writes each call down as text, so the test can compare the order of calls across all three
    // kinds at once. It is created before the fixture and so outlives the world that holds a
    // pointer to it.
    struct Output final : AudioOutput {
        std::vector<std::string> seen;
        void play(const AudioEvent& e, const ClipRef& clip) override {
            seen.push_back("play " + clip->name + " " + e.source);
        }
        void stop(const AudioEvent& e) override { seen.push_back("stop " + e.source); }
        void listenerVolume(const AudioEvent& e) override {
            seen.push_back("volume " + std::to_string(e.listenerVolume));
        }
    } out;
    AudioFixture f;
    f.audio.setOutput(&out);
    f.audio.setListenerVolume(3);
    EXPECT_FLOAT_EQ(f.audio.listenerVolume(), 1);
    f.audio.setListenerVolume(-1);
    EXPECT_FLOAT_EQ(f.audio.listenerVolume(), 0);
    // NaN passes ordinary range comparisons unnoticed, so it needs its own check. The volume stays
    // at 0 and, as the list below shows, the output hears nothing of this call.
    f.audio.setListenerVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(f.audio.listenerVolume(), 0);
    AudioSource& s = f.source("efx");
    s.play();
    // Destroying the object of a playing source must also silence it at the host, which is where
    // the final "stop efx" comes from.
    f.world->destroy(s.object());
    f.frames(1);
    EXPECT_EQ(out.seen, (std::vector<std::string>{"volume 1.000000", "volume 0.000000", "play beep efx", "stop efx"}));
}

TEST(AudioRecorder, DropsTheOldestBeyondItsCapacity) {
    // With room for two, the third event pushes out clip "0", leaving "1" and "2" and a dropped
    // count of 1.
    AudioRecorder r(2);
    for (int i = 0; i < 3; ++i) {
        AudioEvent e;
        e.clip = std::to_string(i);
        r.play(e, nullptr);
    }
    ASSERT_EQ(r.events().size(), 2u);
    EXPECT_EQ(r.events().front().clip, "1");
    EXPECT_EQ(r.dropped(), 1u);
}

TEST(AudioClips, RosterHasTheValidFilesByNameWithTheirLengths) {
    AudioFixture f;
    EXPECT_EQ(f.clips.names(), (std::vector<std::string>{"beep", "hum"}));
    auto hum = f.clips.find("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_DOUBLE_EQ(hum->length, 2.0);
    EXPECT_EQ(hum->channels, 2);
    EXPECT_EQ(hum->sampleRate, 44100);
    EXPECT_EQ(hum->path, f.sounds.file("hum.wav"));
    EXPECT_DOUBLE_EQ(f.clips.find("beep")->length, 0.5);
}

namespace {
struct BadWav {
    const char* name;
    // A std::string rather than a C string, because WAV data contains zero bytes that would end
    // the latter early.
    std::string bytes;
    const char* message;
};
void PrintTo(const BadWav& b, std::ostream* os) { *os << b.name; }
class MalformedWav : public ::testing::TestWithParam<BadWav> {};

// Cuts 100 bytes off the end while the data chunk still claims its full 16000, so only 15900 are
// there.
std::string truncated() {
    std::string w = makeWav({});
    return w.substr(0, w.size() - 100);
}
// Has a well-formed data chunk but no format before it, so the samples cannot be interpreted.
std::string withoutFmt() {
    std::string s = "WAVEdata";
    put32(s, 2);
    s += "ab";
    std::string out = "RIFF";
    put32(out, static_cast<uint32_t>(s.size()));
    return out + s;
}
}  // namespace

TEST_P(MalformedWav, IsLeftOutWithAClearErrorAndTheOthersLoad) {
    TempDir dir;
    // A good file lies beside the bad one to show that a failure costs only its own clip and does
    // not end the folder scan.
    writeFile(dir.file("good.wav"), makeWav({}));
    writeFile(dir.file("bad.wav"), GetParam().bytes);
    WorldFixture f;
    log::Capture capture;
    auto report = f.world->service<AudioClips>().loadFolder(dir.path());
    EXPECT_EQ(report.loaded, 1);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find(dir.file("bad.wav")), std::string::npos) << report.errors[0];
    EXPECT_NE(report.errors[0].find(GetParam().message), std::string::npos) << report.errors[0];
    EXPECT_TRUE(capture.contains("bad.wav"));
    EXPECT_EQ(f.world->service<AudioClips>().names(), std::vector<std::string>{"good"});
}

// Each message is a fragment that must occur in the error. NotRiff is 64 bytes long so that it
// gets past the length check and fails on its contents.
INSTANTIATE_TEST_SUITE_P(AudioClips, MalformedWav,
                         ::testing::Values(BadWav{"Empty", "", "too short"},
                                           BadWav{"NotRiff", std::string(64, 'x'), "not a WAV file"},
                                           BadWav{"Truncated", truncated(), "only"},
                                           BadWav{"NoFmt", withoutFmt(), "before the fmt"},
                                           BadWav{"Compressed", makeWav({.format = 2, .bits = 4}), "not supported"},
                                           BadWav{"ZeroRate", makeWav({.rate = 0}), "sample rate of 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClips, LoadsTheContentSoundsFolderOnFirstUseAndMissesQuietly) {
    TempDir content;
    std::filesystem::create_directory(content.file("sounds"));
    // The capital extension must still be recognised, and the clip's name is the file name without
    // it. Nothing here calls loadFolder: the first find has to trigger the load.
    writeFile(content.file("sounds/Button.WAV"), makeWav({}));
    writeFile(content.file("sounds/notes.txt"), "not a sound");
    WorldFixture f;
    f.world->service<Content>().setRoot(content.path());
    auto& clips = f.world->service<AudioClips>();
    ASSERT_NE(clips.find("Button"), nullptr);
    EXPECT_EQ(clips.size(), 1u);
    log::Capture capture;
    EXPECT_EQ(clips.find("win"), nullptr);
    EXPECT_EQ(clips.find("win"), nullptr);
    // Logged once, not on every play.
    EXPECT_EQ(capture.text().find("'win'"), capture.text().rfind("'win'"));

    WorldFixture g;
    // A content root that does not exist gives an empty roster rather than a failure.
    g.world->service<Content>().setRoot(content.file("nothing-here"));
    EXPECT_EQ(g.world->service<AudioClips>().find("Button"), nullptr);
}
