// A frame of linked lerping allocates nothing once the values have been applied once.
#include <gtest/gtest.h>

#include <vector>

#include "alloc/counting_allocator.hpp"
#include "platform/core/world.hpp"
#include "platform/render/renderer.hpp"
#include "platform/system/time_source.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "util/lerp/linked_lerp.hpp"
#include "util/lerp/mb_math.hpp"

using namespace util;
using namespace util::LinkedLerp;

// Where the counter's own check shows its vector.
std::vector<int>* volatile lerpAllocSeen = nullptr;

TEST(LerpAllocations, ASteadyFrameOfEveryKindAllocatesNothing) {
    testing_support::WorldFixture w;
    dw::ManualTimeSource time;
    dw::ScopedTimeSource scope(time);
    time.frameTime = 0.016f;

    dw::Object& panel = w.world->createObject("panel");
    auto& rect = panel.addComponent<dw::LayoutRect>();
    auto& image = panel.addComponent<dw::Image>();
    auto& renderer = w.world->createObject("desk").addComponent<dw::MeshRenderer>();
    dw::Material shared(nullptr, "desk");
    renderer.setSharedMaterial(&shared);
    dw::Texture a("A", 4, 4), b("B", 4, 4);

    FloatValue f("a float value with a long name", 0, 2);
    f.targetValue = 100;
    TransformLocalPosition position(&panel.transform(), 3);
    position.targetValue = {100, 0, 0};
    TransformLocalScale scale(&panel.transform(), 0.5f);
    scale.targetValue = {4, 4, 4};
    scale.lerpMode = LerpSpeedMode::UnlinkedSpeed;
    RectangleTransformAnchoredPositionValue anchored(&rect, 4);
    anchored.lerpMode = LerpSpeedMode::SpeedThreshold;
    anchored.easeInOut = true;
    anchored.targetValue = {300, 200};
    GraphicColor color(&image);
    color.targetValue = {0, 0, 0, 1};
    GraphicAlpha alpha(&image);
    alpha.targetValue = 1;
    MaterialFloat glow("_AllocGlow", 0, 1, &renderer, nullptr);
    glow.targetValue = 50;
    MaterialColor tint("_AllocTint", dw::Color::white(), 1, nullptr, &renderer);
    RendererMaterialTextureTransition fade(&renderer, 1);
    fade.lerpMode = LerpSpeedMode::UnlinkedSpeed;  // 1 position per second: through both textures while counting
    fade.TargetTexture(&a);
    fade.TargetTexture(&b);
    std::vector<BaseAnyValue*> values{&f, &position, &scale, &anchored, &color, &alpha, &glow, &tint, &fade};
    LerpData ld;
    auto frame = [&] {
        ld.Reset();
        LinkedLerpingExtensions::Portion(values, ld);
        LinkedLerpingExtensions::Lerp(values, ld, false);
        MbMath::IsLerpingAlphaBySpeed(&image, 0.5f, 1);
    };

    // The first frames make the renderer's own material and the parameter entries.
    for (int i = 0; i < 3; ++i) frame();
    size_t before = alloc_testing::allocationsSoFar();
    ASSERT_EQ(fade._targetTextures.size(), 3u);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(alloc_testing::allocationsSoFar() - before, 0u);
    // The values did move meanwhile, and the fade moved its queue on.
    EXPECT_GT(f.value, 0.0f);
    EXPECT_GT(panel.transform().localPosition().x, 0.0f);
    EXPECT_EQ(fade._targetTextures.size(), 1u);  // faded through A to B
    EXPECT_EQ(fade.TargetTexture(), &b);

    // The counter does count. The vector escapes through a volatile pointer: clang removes an allocation nothing
    // can observe.
    before = alloc_testing::allocationsSoFar();
    std::vector<int> grows(10);
    lerpAllocSeen = &grows;
    EXPECT_GT(alloc_testing::allocationsSoFar(), before);
}
