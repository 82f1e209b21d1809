// The deskwork executable with its window: screenshots of the game drawn off screen, options, and a short
// interactive run, all on SDL's off-screen video driver (Mesa's software renderer) and its silent sound driver.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"
#include "windowed/image_file.hpp"

using testing_support::runDeskwork;
using testing_support::TempDir;
using windowed::RgbaImage;

namespace {

class Windowed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No display here, and no sound card either.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    TempDir dir;

    RgbaImage shot(const std::string& args, const std::string& name = "shot.png", const std::string& script = {}) {
        std::string file = dir.file(name);
        auto r = runDeskwork("--data-dir '" + dir.file("data") + "' --screenshot '" + file + "' " + args, script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string error;
        RgbaImage image = windowed::readImage(file, error);
        EXPECT_GT(image.width, 0) << error;
        return image;
    }
};

int channelDistance(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// The colour most pixels have.
std::array<uint8_t, 4> modalColour(const RgbaImage& image) {
    std::map<uint32_t, int> counts;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        ++counts[uint32_t(image.pixels[i]) | uint32_t(image.pixels[i + 1]) << 8 | uint32_t(image.pixels[i + 2]) << 16];
    uint32_t best = 0;
    int bestCount = -1;
    for (auto& [c, n] : counts)
        if (n > bestCount) best = c, bestCount = n;
    return {uint8_t(best), uint8_t(best >> 8), uint8_t(best >> 16), 255};
}

// The share of pixels in rows [top, bottom) (fractions of the height, from the top) that differ from `colour`.
double differingShare(const RgbaImage& image, double top, double bottom, const uint8_t* colour) {
    int y0 = int(top * image.height), y1 = int(bottom * image.height), differing = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x, ++all) differing += channelDistance(image.at(x, y), colour) > 40 ? 1 : 0;
    return all ? double(differing) / all : 0;
}

// The share of pixels in rows [top, bottom) that differ between two shots of the same size.
double changedShare(const RgbaImage& a, const RgbaImage& b, double top, double bottom) {
    int y0 = int(top * a.height), y1 = int(bottom * a.height), changed = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x, ++all) changed += channelDistance(a.at(x, y), b.at(x, y)) > 30 ? 1 : 0;
    return all ? double(changed) / all : 0;
}

// A region of a shot in fractions of its size, from the top left.
struct Region {
    double left, top, right, bottom;
};

// The share of a region's pixels within `tolerance` of a colour in every channel.
double shareLike(const RgbaImage& image, Region r, std::array<int, 3> colour, int tolerance = 24) {
    int like = 0, all = 0;
    for (int y = int(r.top * image.height); y < int(r.bottom * image.height); ++y)
        for (int x = int(r.left * image.width); x < int(r.right * image.width); ++x, ++all) {
            const uint8_t* p = image.at(x, y);
            bool near = true;
            for (int i = 0; i < 3; ++i) near = near && std::abs(int(p[i]) - colour[i]) <= tolerance;
            like += near;
        }
    return all ? double(like) / all : 0;
}

// The colours the interface draws unlit, so a shot shows them exactly.
constexpr std::array<int, 3> kCoinGold{255, 204, 51}, kTitleBrown{59, 42, 26}, kBarGreen{107, 214, 92},
    kButtonGrey{82, 87, 107};

double meanBrightness(const RgbaImage& image, double top, double bottom) {
    int y0 = int(top * image.height), y1 = int(bottom * image.height);
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x, ++n) {
            const uint8_t* p = image.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return n ? sum / n : 0;
}

}  // namespace

TEST_F(Windowed, AScreenshotOfTheLevelShowsTheHudOverTheWorld) {
    RgbaImage image = shot("--seconds 8 --size 270x480");
    ASSERT_EQ(image.width, 270);
    ASSERT_EQ(image.height, 480);
    auto background = modalColour(image);
    EXPECT_GT(differingShare(image, 0, 1, background.data()), 0.01) << "the frame is one flat colour";
    // The HUD's strip at the top (coins, progress, buttons) stands out from the sky and the floor.
    EXPECT_GT(differingShare(image, 0.02, 0.1, background.data()), 0.3);
}

TEST_F(Windowed, TheLaunchScreenShowsTheTitleAndALoadingBarPartlyFilled) {
    RgbaImage image = shot("--seconds 2 --size 270x480 --language English", "title.png");
    EXPECT_GT(shareLike(image, {0.15, 0.18, 0.85, 0.27}, kTitleBrown), 0.08) << "no title";
    // Two seconds into the 3.4 s bar: filled on the left, not yet on the right.
    EXPECT_GT(shareLike(image, {0.22, 0.865, 0.45, 0.885}, kBarGreen), 0.6);
    EXPECT_LT(shareLike(image, {0.65, 0.865, 0.78, 0.885}, kBarGreen), 0.05);
}

TEST_F(Windowed, TheLevelAtStartShowsTheCoinCounterAndAfterTheFirstPurchaseTheProgress) {
    RgbaImage start = shot("--seconds 8 --size 540x960 --language English", "start.png");
    EXPECT_GT(shareLike(start, {0.04, 0.035, 0.11, 0.09}, kCoinGold), 0.2) << "no coin icon in the HUD";
    // Dark digits on the gold bar.
    EXPECT_GT(shareLike(start, {0.13, 0.04, 0.31, 0.09}, kTitleBrown, 40), 0.03);
    // The progress bar, right of the coins, is still empty.
    const Region progressStart{0.385, 0.055, 0.4, 0.08};
    EXPECT_LT(shareLike(start, progressStart, kBarGreen), 0.1);

    RgbaImage bought = shot("--size 540x960 --script -", "bought.png", "run 5\nwalk-to pad_docsPile1\nrun 0.5\n");
    EXPECT_GT(shareLike(bought, progressStart, kBarGreen), 0.5);
}

TEST_F(Windowed, APadPaidInPartShowsItsRingPartlyFilled) {
    // Two coins toward the first pad's five: the ring stops at two fifths, clockwise from the top.
    std::filesystem::create_directories(dir.file("data"));
    testing_support::writeFile(dir.file("data/PlayerData.json"), R"({"savedLevel":1,"coins":2,"playedGamesCount":1})");
    RgbaImage image =
        shot("--size 540x960 --language English --script -", "part_paid.png", "run 5\nwalk-to pad_docsPile1\nrun 1\n");
    constexpr std::array<int, 3> kRingFill{77, 199, 97};
    EXPECT_GT(shareLike(image, {0.54, 0.515, 0.57, 0.55}, kRingFill), 0.3) << "no fill on the ring's right";
    EXPECT_LT(shareLike(image, {0.39, 0.525, 0.41, 0.55}, kRingFill), 0.05) << "the ring's left is filled too";
}

TEST_F(Windowed, TheCharacterCarriesDocumentsInHand) {
    RgbaImage start = shot("--seconds 8 --size 540x960", "start.png");
    RgbaImage carrying =
        shot("--size 540x960 --script '" DESKWORK_SOURCE_DIR "/tests/data/carry_documents.script'", "carry.png");
    // White sheets in front of the character, at the middle of the screen.
    const Region hands{0.45, 0.48, 0.65, 0.58};
    EXPECT_LT(shareLike(start, hands, {235, 235, 230}, 25), 0.005);
    EXPECT_GT(shareLike(carrying, hands, {235, 235, 230}, 25), 0.04);
}

TEST_F(Windowed, ALandscapeWindowKeepsTheHudAtItsEdgesAndShowsPricesInTheWorld) {
    RgbaImage image = shot("--seconds 8 --size 960x540", "landscape.png");
    EXPECT_GT(shareLike(image, {0.01, 0.04, 0.09, 0.08}, kCoinGold), 0.3) << "coins not at the left edge";
    EXPECT_GT(shareLike(image, {0.93, 0.04, 0.99, 0.08}, kButtonGrey, 30), 0.3) << "buttons not at the right edge";
    EXPECT_LT(shareLike(image, {0.15, 0.02, 0.4, 0.1}, kCoinGold), 0.01);
    // A pad's price stands in the world with a coin before it.
    EXPECT_GT(shareLike(image, {0.1, 0.15, 0.35, 0.35}, kCoinGold), 0.003);
}

TEST_F(Windowed, AScriptedClickOpensAPanelInTheScreenshot) {
    RgbaImage before = shot("--seconds 8 --size 270x480", "before.png");
    RgbaImage after = shot("--size 270x480 --script -", "after.png", "run 8\nclick settingsButton\nrun 1\n");
    ASSERT_EQ(after.width, before.width);
    // The settings window covers the middle of the screen, and its backdrop darkens the rest.
    EXPECT_GT(changedShare(before, after, 0.3, 0.7), 0.5);
    EXPECT_LT(meanBrightness(after, 0, 0.1), meanBrightness(before, 0, 0.1) - 20);
}

TEST_F(Windowed, AMovedCharacterChangesTheWorldInTheScreenshot) {
    const std::string scene = "--content '" DESKWORK_SOURCE_DIR "/tests/data/windowed' --scene Shot --size 270x480";
    RgbaImage still = shot(scene + " --seconds 1", "still.png");
    RgbaImage moved = shot(scene + " --script -", "moved.png", "axis Horizontal 1\nrun 1\n");
    ASSERT_EQ(still.pixels.size(), moved.pixels.size());
    // The character walked: the world changed under a HUD that stayed.
    int hud = 0, world = 0;
    for (int y = 0; y < still.height; ++y)
        for (int x = 0; x < still.width; ++x)
            (y < 0.1 * still.height ? hud : world) += channelDistance(still.at(x, y), moved.at(x, y)) > 40;
    EXPECT_EQ(hud, 0);
    EXPECT_GT(world, 200);
}

TEST_F(Windowed, APpmNameWritesAPortablePixmap) {
    RgbaImage image = shot("--seconds 0.5 --size 100x200", "shot.ppm");
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(testing_support::readFile(dir.file("shot.ppm")).substr(0, 2), "P6");
}

TEST_F(Windowed, BadOptionsAreRefusedBeforeAWindowOpens) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--size huge", "--size wants WIDTHxHEIGHT"},
        {"--size 10x10", "--size wants WIDTHxHEIGHT"},
        {"--script x.txt", "--script runs with --headless or --screenshot"},
        {"--headless --screenshot x.png", "does not go with --headless"},
    };
    for (const Case& c : cases) {
        auto r = runDeskwork(std::string("--data-dir '") + dir.file("data") + "' " + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    auto bad = runDeskwork("--data-dir '" + dir.file("data") + "' --screenshot '" + dir.file("s.png") + "' --script -",
                           "jump 3\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("s.png")));
}

TEST_F(Windowed, APlayedSessionEndsByQuittingWhichSaves) {
    // The window for 6.5 s of real time, with the silent sound device: the level loads, then the app quits.
    auto r = runDeskwork("--data-dir '" + dir.file("data") + "' --seconds 6.5 --size 270x480");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/PlayerData.json"))) << r.err;
    EXPECT_EQ(r.err.find("muted"), std::string::npos) << r.err;
    // The window's size is kept for the next run.
    std::string prefs = testing_support::readFile(dir.file("data/prefs.json"));
    EXPECT_NE(prefs.find("\"window.width\":270"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"window.height\":480"), std::string::npos) << prefs;
}

TEST_F(Windowed, SoundIsMixedToTheDeviceAndWithoutOneTheGameRunsMuted) {
    // SDL's "disk" driver writes the mix to a file (float stereo), in real time.
    std::string mix = dir.file("mix.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
    auto r = runDeskwork("--data-dir '" + dir.file("data") + "' --seconds 2 --size 100x200");
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    auto muted = runDeskwork("--data-dir '" + dir.file("data2") + "' --seconds 0.5 --size 100x200");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = testing_support::readFile(mix);
    ASSERT_GT(bytes.size(), 48000u * 8) << "about a second of sound or more";
    float peak = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float s;
        std::memcpy(&s, &bytes[i], 4);
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.01f) << "the launch scene's music is heard";
    EXPECT_LE(peak, 1.0f);

    EXPECT_EQ(muted.exitCode, 0) << muted.err;
    EXPECT_NE(muted.err.find("the game runs muted"), std::string::npos) << muted.err;
}
