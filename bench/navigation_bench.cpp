// The crowd update of a level's helpers (per step and per agent), a full rebuild of the walkable mesh, and the step
// in which an obstacle appears or disappears (an unlock) on a floor the size of the first level's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/core/world.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/physics.hpp"

namespace {

using namespace dw;

// A 30 x 30 office: outer walls, an inner wall with two doorways, and two rows of desks.
struct Office {
    World world;
    Navigation& nav = world.service<Navigation>();
    std::vector<NavAgent*> agents;
    std::vector<Vec3> spots;

    Office() {
        world.createObject("floor").addComponent<NavSurface>().size = {30, 30};
        auto solid = [&](Vec3 at, Vec3 size) {
            Object& o = world.createObject("solid");
            o.transform().setPosition(at);
            o.addComponent<BoxCollider>().size = size;
        };
        solid({0, 1, 15}, {30, 2, 0.3f});
        solid({0, 1, -15}, {30, 2, 0.3f});
        solid({15, 1, 0}, {0.3f, 2, 30});
        solid({-15, 1, 0}, {0.3f, 2, 30});
        solid({-9, 1, 0}, {12, 2, 0.3f});  // doorways at x in (-15, -3)... (-3, 3) and (9, 15)
        solid({6, 1, 0}, {6, 2, 0.3f});
        for (int i = 0; i < 6; ++i) {
            solid({-10.0f + 4 * i, 0.5f, 7}, {2, 1, 1});
            solid({-10.0f + 4 * i, 0.5f, -7}, {2, 1, 1});
            spots.push_back({-10.0f + 4 * i, 0, 8.5f});
            spots.push_back({-10.0f + 4 * i, 0, -8.5f});
        }
    }
    // Drawn from the spots that exist: the office has one per desk side.
    Vec3 anySpot() { return spots[static_cast<size_t>(world.random().range(0, static_cast<int>(spots.size())))]; }
    void addAgents(int n) {
        Random& r = world.random();
        for (int i = 0; i < n; ++i) {
            Object& o = world.createObject("helper");
            o.transform().setPosition({r.range(-13.0f, 13.0f), 0, r.range(-13.0f, 13.0f)});
            auto& a = o.addComponent<NavAgent>();
            a.radius = 0.4f;
            a.speed = 3;
            a.avoidancePriority = r.range(1, 90);
            agents.push_back(&a);
        }
        nav.stepBodies(0.02f);  // builds the mesh and places the agents
        for (NavAgent* a : agents) a->setDestination(anySpot());
    }
    void step() {
        for (NavAgent* a : agents)
            if (a->distanceToDestination() < 1.2f) a->setDestination(anySpot());
        nav.stepBodies(0.02f);
    }
};

void BM_CrowdUpdate(benchmark::State& state) {
    Office office;
    int n = static_cast<int>(state.range(0));
    office.addAgents(n);
    for (int i = 0; i < 300; ++i) office.step();
    size_t before = g_allocations;
    int64_t steps = 0;
    for (auto _ : state) {
        office.step();
        ++steps;
    }
    size_t made = g_allocations - before;  // before the counters below allocate
    state.counters["per_agent"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_step"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(steps));
}
BENCHMARK(BM_CrowdUpdate)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_MeshRebuild(benchmark::State& state) {
    Office office;
    office.addAgents(20);
    for (auto _ : state) office.nav.rebuildNow();
}
BENCHMARK(BM_MeshRebuild)->Unit(benchmark::kMillisecond);

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A desk appears in one corner of a 36 x 20 floor with helpers walking, and goes again: each iteration is the steps
// that follow each change until the mesh is up to date (its tiles are rebuilt one a step); the longest step is the
// figure that matters.
void BM_ObstacleAppearsAndGoes(benchmark::State& state) {
    World world;
    Navigation& nav = world.service<Navigation>();
    world.createObject("floor").addComponent<NavSurface>().size = {36, 20};
    auto solid = [&](Vec3 at, Vec3 size) -> Object& {
        Object& o = world.createObject("solid");
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>().size = size;
        return o;
    };
    for (int i = 0; i < 6; ++i)
        solid({-10.0f + 4 * i, 0.5f, 4}, {2, 1, 1}), solid({-10.0f + 4 * i, 0.5f, -4}, {2, 1, 1});
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 5; ++i) {
        Object& o = world.createObject("helper");
        o.transform().setPosition({-14.0f + 6 * i, 0, 0});
        agents.push_back(&o.addComponent<NavAgent>());
    }
    nav.stepBodies(0.02f);
    auto walk = [&] {
        for (size_t i = 0; i < agents.size(); ++i)
            if (agents[i]->distanceToDestination() < 1) agents[i]->setDestination({(i % 2) ? 15.0f : -15.0f, 0, 8});
        double start = threadSeconds();
        nav.stepBodies(0.02f);
        return threadSeconds() - start;
    };
    for (int i = 0; i < 50; ++i) walk();
    double longest = 0;
    int builds = nav.buildCount();
    int64_t steps = 0;
    auto settle = [&] {
        do {
            longest = std::max(longest, walk());
            ++steps;
        } while (nav.tilesPending() > 0);
    };
    for (auto _ : state) {
        Object& desk = solid({15, 0.5f, -8}, {2, 1, 1});
        settle();
        world.destroy(desk);
        world.frame(0);  // the destroyed desk leaves the physics world
        settle();
    }
    state.counters["longest_step_us"] = longest * 1e6;
    state.counters["steps_per_change"] = static_cast<double>(steps) / (2.0 * static_cast<double>(state.iterations()));
    state.counters["rebuilds_per_iteration"] =
        static_cast<double>(nav.buildCount() - builds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ObstacleAppearsAndGoes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
