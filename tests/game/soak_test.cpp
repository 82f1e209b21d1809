// A long run of the first level with the chain running: memory and the number of objects must stay flat. CI runs
// ten minutes of game time; DESKWORK_SOAK_SECONDS=36000 runs the ten hours (a few minutes of real time) and prints
// the same figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/host/script.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"
#include "world/walk_command.hpp"

using testing_support::GameFixture;

namespace {

// AddressSanitizer holds freed memory in quarantine (up to 256 MB), so resident memory only means something without.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

long residentKilobytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

TEST(Soak, TheChainRunsForHoursWithFlatMemoryAndObjectCount) {
    double gameSeconds = 600;
    if (const char* s = std::getenv("DESKWORK_SOAK_SECONDS")) gameSeconds = std::atof(s);
    GameFixture f;
    f.world->loadSceneNow("Level_0");
    std::ostringstream out;
    dw::ScriptRunner runner(*f.world, out, 0.02f);
    game::addWalkCommand(runner);
    auto play = [&](const std::string& script) {
        std::istringstream in(script);
        std::ostringstream errors;
        ASSERT_EQ(runner.run(in, "soak", errors), 0) << errors.str();
        out.str({});
    };
    play("run 4\nwalk-to pad_docsPile1\nwalk-to pad_desk1\n");
    const std::string cycle = "walk-to docsPile1\nwalk-to desk1\nrun 2\nwalk-to coinSpot1\npause\nresume\nrun 2\n";
    // Warm up: the first purchases, pools and caches filled.
    while (runner.elapsed() < 120) play(cycle);
    long startKb = residentKilobytes();
    size_t startObjects = f.world->objects().size();
    while (runner.elapsed() < gameSeconds) play(cycle);
    long endKb = residentKilobytes();
    size_t endObjects = f.world->objects().size();
    std::printf("soak: %.0f s of game time; resident memory %ld kB after warm-up, %ld kB at the end; %zu objects, "
                "then %zu; balance %d\n",
                runner.elapsed(), startKb, endKb, startObjects, endObjects, game::GlobalControl::instance->coins);
    if (kMemoryMeasured) {
        EXPECT_LE(endKb, startKb + 8 * 1024);
    }
    EXPECT_LE(endObjects, startObjects + 20);  // items in flight come and go
    EXPECT_GT(game::GlobalControl::instance->coins, 0);
}
