// One physics step of a busy level: 50 station volumes, 20 walking bodies among walls and desks, and flying items
// (300 in the level's busiest moments; 0 to 3,000 to show the growth) steered by continuous forces, with trigger
// reports delivered to a component on every volume. Items share a collision group, as the game's items do, so they
// do not meet each other; a second run lets them meet, to show what the group spares.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "ratios.hpp"

namespace {

using namespace dw;

class Counter : public Component {
    DW_COMPONENT(Counter)
public:
    int enters = 0, exits = 0;

protected:
    void onTriggerEnter(Collider&) override { ++enters; }
    void onTriggerExit(Collider&) override { ++exits; }
};

struct Level {
    World world;
    Physics& physics = world.service<Physics>();
    std::vector<Rigidbody*> walkers, items;
    std::vector<Vec3> targets;
    std::vector<size_t> itemTarget;
    Random& random = world.random();

    // itemsMeet: the items left out of the flying items' collision group, so that every two near each other make a
    // pair on each side (what the group spares the game).
    explicit Level(int itemCount, bool itemsMeet = false) {
        // Walls round a 40 x 40 office and a row of desks.
        auto solid = [&](Vec3 at, Vec3 size) {
            Object& o = world.createObject("solid");
            o.transform().setPosition(at);
            o.addComponent<BoxCollider>().size = size;
        };
        solid({0, 1, 20}, {40, 2, 0.4f});
        solid({0, 1, -20}, {40, 2, 0.4f});
        solid({20, 1, 0}, {0.4f, 2, 40});
        solid({-20, 1, 0}, {0.4f, 2, 40});
        for (int i = 0; i < 10; ++i) solid({-15.0f + 3.5f * i, 0.5f, 5}, {2, 1, 1});
        // 50 station volumes on a grid.
        for (int i = 0; i < 50; ++i) {
            Object& o = world.createObject("station");
            Vec3 at{-17.5f + 5.0f * (i % 8), 0.5f, -17.5f + 5.0f * static_cast<float>(i / 8)};
            o.transform().setPosition(at);
            auto& box = o.addComponent<BoxCollider>();
            box.isTrigger = true;
            box.size = {2, 1, 2};
            o.addComponent<Counter>();
            targets.push_back(at);
        }
        // 20 walking bodies.
        for (int i = 0; i < 20; ++i) {
            Object& o = world.createObject("walker");
            o.setTag(i == 0 ? "Player" : "Helper_NPC");
            o.transform().setPosition({random.range(-18.0f, 18.0f), 1, random.range(-18.0f, 18.0f)});
            auto& rb = o.addComponent<Rigidbody>();
            rb.useGravity = false;
            o.addComponent<CapsuleCollider>().radius = 0.4f;
            walkers.push_back(&rb);
        }
        // 300 flying items: a trigger sphere on a body with gravity and drag, homing on a station at about 9 units
        // per second and turning to another one on arrival.
        for (int i = 0; i < itemCount; ++i) {
            Object& o = world.createObject("item");
            o.transform().setPosition(
                {random.range(-18.0f, 18.0f), random.range(0.5f, 3.0f), random.range(-18.0f, 18.0f)});
            auto& rb = o.addComponent<Rigidbody>();
            rb.drag = 15;
            auto& s = o.addComponent<SphereCollider>();
            s.isTrigger = true;
            s.radius = 0.2f;
            s.collisionGroup = itemsMeet ? 0 : 1;  // as the items' templates have it
            items.push_back(&rb);
            itemTarget.push_back(static_cast<size_t>(random.range(0, 50)));
        }
    }

    void step() {
        constexpr float dt = 0.02f;
        for (Rigidbody* w : walkers) {
            // The character's way of moving: its root is translated, physics pushes it out of walls.
            Vec3 p = w->transform().position();
            Vec3 d = Vec3{-p.z, 0, p.x}.normalized() * (3 * dt);
            w->transform().setPosition(p + d);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            Rigidbody* rb = items[i];
            Vec3 to = targets[itemTarget[i]] - rb->transform().position();
            if (to.sqrLength() < 0.25f) itemTarget[i] = (itemTarget[i] + 7) % targets.size();
            rb->addForce(to.normalized() * 200 + Vec3{0, 9.81f, 0});
        }
        physics.stepBodies(dt);
        physics.reportTriggers();
    }
};

void run(benchmark::State& state, bool itemsMeet) {
    Level level(static_cast<int>(state.range(0)), itemsMeet);
    for (int i = 0; i < 200; ++i) level.step();  // settle, and let every buffer reach its size

    size_t before = g_allocations;
    int64_t steps = 0;
    for (auto _ : state) {
        level.step();
        ++steps;
    }
    size_t made = g_allocations - before;  // before the counters below allocate
    state.counters["allocations_per_step"] = benchmark::Counter(static_cast<double>(made) / static_cast<double>(steps));
    state.counters["colliders"] = static_cast<double>(level.physics.colliders().size());
    int reports = 0;
    for (Counter* c : level.world.findObjectsOfType<Counter>()) reports += c->enters + c->exits;
    state.counters["volume_reports_per_step"] = static_cast<double>(reports) / static_cast<double>(steps + 200);
}

void BM_PhysicsStep(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PhysicsStep)
    ->ArgName("items")
    ->Arg(0)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepItemsMeeting(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PhysicsStepItemsMeeting)->ArgName("items")->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    auto at = [&](int items) { return keeper.time("BM_PhysicsStep/items:" + std::to_string(items)); };
    std::printf("\nPhysics step, CPU time:\n");
    if (at(300) > 0) std::printf("  300 items: %.1f us, %.2fx the goal of 50 us\n", at(300), at(300) / 50);
    if (at(300) > 0 && at(3000) > 0)
        std::printf("  3,000 items / 300 items: %.1fx (linear growth would be 10x)\n", at(3000) / at(300));
    benchmark::Shutdown();
    return 0;
}
