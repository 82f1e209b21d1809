// The window's cost per frame with the first level fully built (every pad bought, from a save): the scene gathered
// from the world, and the whole frame drawn off screen at a phone's 1080 × 1920, waiting for the GL to finish.
// Without a GPU (CI) the GL is Mesa's software renderer on SDL's off-screen driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "game_components.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/ui/button.hpp"
#include "windowed/host.hpp"
#include "windowed/scene_view.hpp"

namespace {

namespace fs = std::filesystem;

struct BuiltLevel {
    fs::path data;
    std::unique_ptr<dw::World> world;
    std::unique_ptr<windowed::OffscreenDrawer> drawer;

    BuiltLevel() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        game::registerGameComponents(dw::ComponentRegistry::instance());
        data = fs::temp_directory_path() / ("deskwork_bench_render_" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        for (auto& f : fs::directory_iterator(DESKWORK_SOURCE_DIR "/bench/data/built_level1"))
            fs::copy_file(f.path(), data / f.path().filename());
        dw::WorldConfig config;
        config.dataDir = data.string();
        world = std::make_unique<dw::World>(std::move(config));
        const std::string content = DESKWORK_SOURCE_DIR "/content";
        world->service<dw::Content>().setRoot(content);
        world->service<dw::Content>().open(content);
        drawer = std::make_unique<windowed::OffscreenDrawer>(*world, 1080, 1920, DESKWORK_FONT_DIR);
        world->loadSceneNow("Level_0");
        // Past the launch into the level; the offline earnings are claimed so that nothing covers the office.
        run(6);
        for (dw::Object* o : world->objects())
            if (o->name() == "claim")
                if (auto* b = o->getComponent<dw::Button>()) b->click();
        run(4);
    }
    ~BuiltLevel() {
        drawer.reset();
        world.reset();
        fs::remove_all(data);
    }
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) world->frame(0.02f);
    }
};

BuiltLevel& level() {
    static BuiltLevel l;
    return l;
}

void BM_DrawFrame(benchmark::State& state) {
    BuiltLevel& l = level();
    if (!l.drawer->error().empty()) {
        state.SkipWithError(l.drawer->error().c_str());
        return;
    }
    double gather = 0;
    for (auto _ : state) {
        l.world->frame(0.02f);
        auto t = l.drawer->frame();
        gather += t.gather;
        state.SetIterationTime(t.gather + t.draw);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gather_ms"] = 1000 * gather / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_GatherScene(benchmark::State& state) {
    BuiltLevel& l = level();
    windowed::WorldView world;
    windowed::UiView ui;
    for (auto _ : state) {
        windowed::gatherWorld(*l.world, world);
        windowed::gatherScreen(*l.world, ui);
        benchmark::DoNotOptimize(world.items.data());
    }
    state.counters["items"] = static_cast<double>(world.items.size());
    state.counters["canvases"] = static_cast<double>(world.canvases.size());
}
BENCHMARK(BM_GatherScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
