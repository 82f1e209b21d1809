// One frame of linked lerping over N values (an even mix of a material float, a layout rectangle's position, a UI
// graphic's colour and a transform's position, four per animated object, one frame record per object) beside a
// plain loop over arrays that does the same arithmetic on the same engine objects. "per_value" is the time per
// value per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/core/world.hpp"
#include "platform/render/material.hpp"
#include "platform/system/time_source.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "ratios.hpp"
#include "util/lerp/linked_lerp.hpp"

namespace {

using namespace util;
using namespace util::LinkedLerp;

// Times the same movement twice, once through the linked lerp's value objects and once through
// handwritten arithmetic, and prints the ratio of the two times. Both benchmarks install a fixed
// clock, build the same scene, run one untimed frame and count the allocations of the timed ones.
// The comparison means something only while the starting values, targets and speeds match in both
// functions, so a change to one belongs in the other too.
constexpr float kFrameTime = 0.016f;

// N / 4 animated objects, each with a material, a layout rectangle, an image and its transform, whose targets are
// far enough away that nothing arrives during a run.
struct Animated {
    // The raw pointers below lead to components of objects created in this world, so they are good
    // only while it lives. Being declared first, it is destroyed last.
    dw::World world;
    std::vector<std::unique_ptr<dw::Material>> materials;
    std::vector<dw::LayoutRect*> rects;
    std::vector<dw::Image*> images;
    std::vector<dw::Transform*> transforms;
    // Resolved once, before the constructor body uses it, so the plain loop can reach the property
    // by id in each frame.
    int glowId = dw::shaderPropertyId("_BenchGlow");

    explicit Animated(size_t objects) {
        for (size_t i = 0; i < objects; ++i) {
            dw::Object& o = world.createObject("animated");
            // Starting values repeat from 0 to 96: object 100 gets 3, so its position is (3, 0, 0)
            // and its anchored position (3, -3).
            float k = static_cast<float>(i % 97);
            o.transform().setLocalPosition({k, 0, 0});
            materials.push_back(std::make_unique<dw::Material>(nullptr, "m"));
            materials.back()->setFloat(glowId, k);
            auto& rect = o.addComponent<dw::LayoutRect>();
            rect.anchoredPosition = {k, -k};
            auto& image = o.addComponent<dw::Image>();
            image.color = {0, 0, 0, 1};
            rects.push_back(&rect);
            images.push_back(&image);
            transforms.push_back(&o.transform());
        }
    }
};

// Puts a manual time source in place for as long as the object lives, so every frame has the same
// length whatever the machine does. The order of the members matters: scope is built from time and
// has to end before it.
struct Clock {
    dw::ManualTimeSource time;
    dw::ScopedTimeSource scope{time};
    Clock() { time.frameTime = kFrameTime; }
};

void report(benchmark::State& state, size_t values, size_t allocations) {
    // The rate flag makes this values times iterations per second, and the inversion turns it into
    // seconds per value: 1000 values in a 10 us frame give 10 ns.
    state.counters["per_value"] = benchmark::Counter(
        static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The total over all timed frames, not a figure per frame.
    state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_LinkedLerp(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    // Four values make one object, so 8 values are 2 objects. A count that is not a multiple of 4
    // would be rounded down, which is why objects * 4 is what gets reported.
    const size_t objects = n / 4;
    Clock clock;
    Animated scene(objects);

    struct Group {
        LerpData ld;
        std::unique_ptr<MaterialFloat> glow;
        std::unique_ptr<RectangleTransformAnchoredPositionValue> anchored;
        std::unique_ptr<GraphicColor> color;
        std::unique_ptr<TransformLocalPosition> position;
        // Plain pointers to the four objects owned above, in the array form that Portion and Lerp
        // take. They stay good if a Group moves, since the objects themselves are on the heap.
        BaseAnyValue* values[4];
    };
    std::vector<Group> groups(objects);
    for (size_t i = 0; i < objects; ++i) {
        Group& g = groups[i];
        float k = static_cast<float>(i % 97);
        // Speeds run from 1 for object 0 to 1.96 for object 96; BM_PlainLoop fills glowSpeed by
        // the same formula.
        g.glow = std::make_unique<MaterialFloat>("_BenchGlow", k, 1 + k * 0.01f, nullptr, scene.materials[i].get());
        g.glow->targetValue = 1e6f;
        g.anchored = std::make_unique<RectangleTransformAnchoredPositionValue>(scene.rects[i], 2);
        g.anchored->lerpMode = LerpSpeedMode::SpeedThreshold;
        g.anchored->targetValue = {1e6f, 1e6f};
        g.color = std::make_unique<GraphicColor>(scene.images[i]);
        g.color->targetValue = {1e5f, 1e5f, 1e5f, 1};
        g.color->speedLimit = 0.5f;
        g.position = std::make_unique<TransformLocalPosition>(scene.transforms[i], 3);
        g.position->targetValue = {1e6f, 5, 5};
        g.values[0] = g.glow.get();
        g.values[1] = g.anchored.get();
        g.values[2] = g.color.get();
        g.values[3] = g.position.get();
    }
    // The record is reset first in every frame, then Portion sees all four values of an object
    // before Lerp moves them. The record is handed to both calls.
    auto frame = [&] {
        for (Group& g : groups) {
            g.ld.Reset();
            LinkedLerpingExtensions::Portion(g.values, g.ld);
            LinkedLerpingExtensions::Lerp(g.values, g.ld, false);
        }
    };
    frame();  // the first frame writes every value once
    size_t before = g_allocations;
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    // Read before report, because filling in the counters may allocate as well.
    size_t made = g_allocations - before;
    report(state, objects * 4, made);
}

// The same movement with the values in plain arrays and the engine objects reached directly.
void BM_PlainLoop(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const size_t objects = n / 4;
    Clock clock;
    Animated scene(objects);

    std::vector<float> glowTarget(objects, 1e6f), glowSpeed(objects);
    std::vector<dw::Vec2> anchoredTarget(objects, {1e6f, 1e6f});
    std::vector<dw::Color> colorTarget(objects, {1e5f, 1e5f, 1e5f, 1});
    std::vector<dw::Vec3> positionTarget(objects, {1e6f, 5, 5});
    for (size_t i = 0; i < objects; ++i) glowSpeed[i] = 1 + static_cast<float>(i % 97) * 0.01f;
    const float anchoredSpeed = 2, colorSpeed = 0.5f, positionSpeed = 3;
    // The share of the remaining distance to cover in this frame, from 0 to 1. At 0.016 s and
    // speed 2, a distance of 0.1 gives 0.32, and 0.01 gives 3.2, cut to 1. Zero distance returns 1
    // so that a value already at its target does not hold back the others; a negative or NaN
    // result becomes 0.
    auto portion = [](float speed, float dist) {
        if (dist == 0) return 1.0f;
        float p = dw::timeSource().deltaTime() * speed / std::fabs(dist);
        return p >= 0 ? std::min(p, 1.0f) : 0.0f;
    };

    auto frame = [&] {
        for (size_t i = 0; i < objects; ++i) {
            dw::Material& m = *scene.materials[i];
            dw::LayoutRect& rect = *scene.rects[i];
            dw::Image& image = *scene.images[i];
            dw::Transform& t = *scene.transforms[i];
            // All four values are read before any is written, because the shared portion needs
            // every distance first.
            float glow = m.getFloat(scene.glowId);
            dw::Vec2 anchored = rect.anchoredPosition;
            dw::Color color = image.color;
            dw::Vec3 position = t.localPosition();
            dw::Color dc = colorTarget[i] - color;
            // p ends up as the smallest of the four portions, so the slowest value sets the pace
            // and all would arrive together. For object 0 that is the glow, about 0.016 / 1e6 =
            // 1.6e-8; for object 96 the glow's 3.1e-8 is above the anchored position's 2.3e-8,
            // which wins.
            float p = portion(glowSpeed[i], glow - glowTarget[i]);
            p = std::min(p, portion(anchoredSpeed, (anchored - anchoredTarget[i]).length()));
            // Colour distance weighs the red, green and blue differences by 0.33 each and adds
            // alpha in full: three differences of 1e5 and equal alphas give 99000.
            p = std::min(p, portion(colorSpeed,
                                    (std::fabs(dc.r) + std::fabs(dc.g) + std::fabs(dc.b)) * 0.33f + std::fabs(dc.a)));
            p = std::min(p, portion(positionSpeed, (position - positionTarget[i]).length()));
            m.setFloat(scene.glowId, glow + (glowTarget[i] - glow) * p);
            rect.anchoredPosition = anchored + (anchoredTarget[i] - anchored) * p;
            image.color = color + dc * p;
            t.setLocalPosition(position + (positionTarget[i] - position) * p);
        }
    };
    frame();
    size_t before = g_allocations;
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    size_t made = g_allocations - before;
    report(state, objects * 4, made);
}

// The argument becomes part of the run name, as in "BM_LinkedLerp/1000", and main looks up exactly
// these three sizes.
BENCHMARK(BM_LinkedLerp)->Arg(8)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Arg(8)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    std::printf("\nLinked lerp / plain loop, CPU time:\n");
    for (int n : {8, 1000, 100000}) {
        double linked = keeper.time("BM_LinkedLerp/" + std::to_string(n));
        double plain = keeper.time("BM_PlainLoop/" + std::to_string(n));
        // Skips a size unless both times are positive, which also keeps the division away from
        // zero. A ratio of exactly 3 still meets the goal.
        if (linked > 0 && plain > 0)
            std::printf("  %6d values: %.2fx (goal: within 3x)%s\n", n, linked / plain,
                        linked / plain > 3 ? "  MISSED" : "");
    }
    benchmark::Shutdown();
    return 0;
}
