// One frame of the first level, headless as the executable runs it: just loaded, and with every unlockable paid
// for (stations built and upgraded as far as they go). Reported per frame, as game time per wall time at the 0.02 s
// step, with the longest frame seen; the build-out reports its longest frame (an unlock) apart. The fully built level
// is also run with 1, 5, 20 and 50 helpers walking the chain, printed as a table with the items in flight.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "game_components.hpp"
#include "platform/content/content.hpp"
#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "progress/global_control.hpp"
#include "ratios.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/projectile.hpp"
#include "world/staff_spawner.hpp"

namespace {

using namespace dw;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;

struct Game {
    fs::path dataDir;
    std::unique_ptr<World> world;
    double longestFrame = 0;     // seconds, since the last reset
    double longestFrameCpu = 0;  // the same in this thread's processor time, which other load on the machine spares
    int rounds = 0;              // of the build-out that paid something

    Game() {
        static bool registered = false;
        if (!registered) game::registerGameComponents(ComponentRegistry::instance()), registered = true;
        std::string pattern = (fs::temp_directory_path() / "deskwork-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dataDir = pattern;
        WorldConfig config;
        config.dataDir = dataDir.string();
        world = std::make_unique<World>(std::move(config));
        if (!world->service<Content>().open(DESKWORK_CONTENT_DIR).empty()) std::abort();
        world->loadSceneNow("Level_0");
        for (int i = 0; i < 1000 && world->sceneName() != "Level_1"; ++i) frame();
        if (world->sceneName() != "Level_1") std::abort();
        frames(100);  // past the delayed starts of the interface and the character
    }
    ~Game() {
        world.reset();
        std::error_code ignored;
        fs::remove_all(dataDir, ignored);
    }
    static double cpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    void frame() {
        auto start = Clock::now();
        double cpu = cpuSeconds();
        world->frame(kStep);
        longestFrameCpu = std::max(longestFrameCpu, cpuSeconds() - cpu);
        longestFrame = std::max(longestFrame, std::chrono::duration<double>(Clock::now() - start).count());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    Object& player() { return *world->findById("player"); }

    // Walks the character onto every unlockable in view, with coins enough, until nothing more gets paid.
    void buildEverything() {
        auto* gc = game::GlobalControl::instance.get();
        for (int round = 0; round < 60; ++round) {
            bool paid = false;
            for (game::ObjectsToCreate* pad : world->findObjectsOfType<game::ObjectsToCreate>()) {
                if (pad->locked) continue;
                gc->coins = 1'000'000'000;
                Vec3 at = pad->transform().position();
                player().transform().setPosition(at);
                frames(25);
                player().transform().setPosition({at.x, at.y, at.z - 40});
                frames(25);
                paid |= gc->coins != 1'000'000'000;
            }
            if (!paid) break;
            ++rounds;
        }
        frames(500);  // the chain settles into its steady running
    }

    int helpers() { return static_cast<int>(world->findObjectsOfType<game::NPCController>().size()); }

    // Hires until `n` helpers walk, as the hiring table would (one more on the spawner each), and lets them settle
    // into the chain.
    void hireUpTo(int n) {
        auto* gc = game::GlobalControl::instance.get();
        auto spawners = world->findObjectsOfType<game::StaffSpawner>();
        if (spawners.empty()) std::abort();
        int more = n - helpers();
        if (more <= 0) return;
        gc->helpersAmount += more;
        int had = gc->helpersAmount;
        gc->helpersAmount = more;  // DelayStart makes helpersAmount of them, one a second
        spawners[0]->DelayStart();
        gc->helpersAmount = had;
        frames(static_cast<int>((static_cast<float>(more) + 1) / kStep));
        if (helpers() < n) std::abort();
        frames(1000);
    }
};

void report(benchmark::State& state, Game& g) {
    state.counters["game_per_wall"] =
        benchmark::Counter(kStep, benchmark::Counter::kIsIterationInvariantRate);  // game seconds per wall second
    state.counters["longest_frame_us"] = g.longestFrame * 1e6;
    state.counters["longest_frame_cpu_us"] = g.longestFrameCpu * 1e6;
    state.counters["build_rounds"] = g.rounds;
    state.counters["components"] = static_cast<double>(g.world->findObjectsOfType<Component>(true).size());
    if (auto* p = g.world->findService<Physics>())
        state.counters["colliders"] = static_cast<double>(p->colliders().size());
}

void run(benchmark::State& state, Game& g) {
    g.longestFrame = g.longestFrameCpu = 0;
    size_t before = g_allocations;
    int64_t frames = 0;
    for (auto _ : state) g.frame(), ++frames;
    size_t made = g_allocations - before;  // before the counters below allocate
    state.counters["allocations_per_frame"] = static_cast<double>(made) / static_cast<double>(frames);
    report(state, g);
    // Items in flight and helpers, sampled after the timing (finding them allocates).
    int samples = 0, flying = 0;
    for (int i = 0; i < 20; ++i, ++samples) {
        g.frames(10);
        flying += static_cast<int>(g.world->findObjectsOfType<game::Projectile>().size());
    }
    state.counters["items_in_flight"] = static_cast<double>(flying) / samples;
    state.counters["helpers"] = g.helpers();
}

void BM_GameFrameFresh(benchmark::State& state) {
    Game g;
    g.frames(200);
    run(state, g);
}
BENCHMARK(BM_GameFrameFresh)->Unit(benchmark::kMicrosecond);

void BM_GameFrameFullyBuilt(benchmark::State& state) {
    Game g;
    g.buildEverything();
    run(state, g);
}
BENCHMARK(BM_GameFrameFullyBuilt)->Unit(benchmark::kMicrosecond);

// The fully built level with this many helpers walking the chain.
void BM_GameFrameHelpers(benchmark::State& state) {
    Game g;
    g.buildEverything();
    g.hireUpTo(static_cast<int>(state.range(0)));
    run(state, g);
}
BENCHMARK(BM_GameFrameHelpers)->ArgName("helpers")->Arg(1)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// The build-out itself: every unlock's frame included; the figure that matters is its longest frame.
void BM_BuildOutLongestFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Game>();
        g->longestFrame = g->longestFrameCpu = 0;
        state.ResumeTiming();
        g->buildEverything();
        state.PauseTiming();
        state.counters["longest_frame_us"] = g->longestFrame * 1e6;
        state.counters["longest_frame_cpu_us"] = g->longestFrameCpu * 1e6;
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildOutLongestFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps the counters the table prints besides the times.
class FrameKeeper : public TimeKeeper {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
                for (const auto& [name, c] : r.counters) counters[r.run_name.str()][name] = c.value;
        TimeKeeper::ReportRuns(runs);
    }
    double counter(const std::string& run, const std::string& name) const {
        auto it = counters.find(run);
        if (it == counters.end()) return 0;
        auto c = it->second.find(name);
        return c == it->second.end() ? 0 : c->second;
    }
    std::map<std::string, std::map<std::string, double>> counters;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FrameKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    std::printf("\nGame frame of the first level, CPU time (%.2f s of game time a frame):\n", kStep);
    for (const char* name : {"BM_GameFrameFresh", "BM_GameFrameFullyBuilt"}) {
        double us = keeper.time(name);
        if (us > 0)
            std::printf("  %-24s %.1f us, %.0fx real time, %.2fx the goal of 20 us\n", name, us, kStep * 1e6 / us,
                        us / 20);
    }
    std::printf("\nFully built, by helpers (CPU time; goal 20 us a frame with 5 helpers, no frame above 2 ms):\n");
    std::printf("  %7s %10s %10s %15s %17s\n", "helpers", "us/frame", "x real", "items in flight", "longest frame us");
    for (int n : {1, 5, 20, 50}) {
        std::string name = "BM_GameFrameHelpers/helpers:" + std::to_string(n);
        double us = keeper.time(name);
        if (us <= 0) continue;
        std::printf("  %7.0f %10.1f %10.0f %15.1f %17.0f\n", keeper.counter(name, "helpers"), us, kStep * 1e6 / us,
                    keeper.counter(name, "items_in_flight"), keeper.counter(name, "longest_frame_cpu_us"));
    }
    benchmark::Shutdown();
    return 0;
}
