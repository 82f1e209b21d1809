// Linked lerping: the shared pace, the speed modes, the arrival tests, the driven objects, the texture queue and
// the encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/random.hpp"
#include "platform/system/time_source.hpp"
#include "support/recorder.hpp"
#include "util/cfg/cfg.hpp"
#include "util/cfg_fixtures.hpp"
#include "util/lerp/linked_lerp.hpp"

using namespace util;
using namespace util::LinkedLerp;
using dw::Color;
using dw::Vec2;
using dw::Vec3;

namespace {
// The text form of a value. Tests compare it literally or hand it back to Decode, so a change in
// the encoding shows up both in the worked examples and in the round trips.
std::string text(const ICfg& cfg) { return cfg.Encode().ToString(); }

// A world and a clock at 0.1 s per frame, playing.
struct Scene : testing_support::WorldFixture {
    // Declared before `scope`, whose initialiser takes it. Members go in reverse order, so the
    // scope ends while the clock still exists.
    dw::ManualTimeSource time;
    dw::ScopedTimeSource scope{time};
    // With 0.1 s per frame a speed limit of 5 allows a step of 0.5 per frame. The portions worked
    // out in the tests rest on this number.
    Scene() { time.frameTime = 0.1f; }

    // Makes a new object on each call, so two values built from two calls do not share a target.
    dw::Transform& transform(Vec3 at = {}) {
        dw::Transform& t = world->createObject("moved").transform();
        t.setLocalPosition(at);
        return t;
    }
    dw::LayoutRect& rect(Vec2 at = {}) {
        auto& r = world->createObject("panel").addComponent<dw::LayoutRect>();
        r.anchoredPosition = at;
        return r;
    }
    dw::Image& image() { return world->createObject("picture").addComponent<dw::Image>(); }

    // One frame of a group, in the calling order of the frame loop.
    static void frame(LerpData& ld, const std::vector<BaseAnyValue*>& values, bool canTeleport = false,
                      float teleportPortion = 0) {
        // Reset comes first because the pace only goes down within a frame: without it the lowest
        // portion of the last frame would still hold. The teleport portion is set after it.
        // Portion then runs over the whole group before the first Lerp, since a value late in the
        // list may still lower the pace for those ahead of it.
        ld.Reset();
        ld.teleportPortion = teleportPortion;
        LinkedLerpingExtensions::Portion(values, ld);
        LinkedLerpingExtensions::Lerp(values, ld, canTeleport);
    }
};
}  // namespace

// An entry is a tag, the length of its content, the content and a closing bar. In the first text
// the three entries ch, lm and sp take 7 characters each, hence b|21|. The outer b holds the 5
// characters of that header, the 21 and one closing bar, hence b|27|.
TEST(LinkedLerpEncoding, WorkedExamplesAreWrittenAsStored) {
    Scene s;
    FloatValue f;
    f.targetValue = 0.5f;
    EXPECT_EQ(text(f), "b|27|b|21|ch|1|y|lm|1|0|sp|1|1|||trgf|3|0.5|rng|1|n|");

    // A fresh rectangle value is in mode 2, disabled, so no sp entry is written. The t entry holds
    // the rectangle's own position, as no target was set: x|2|10| is 7 characters and y|4|-2.5| is
    // 9, together 16.
    RectangleTransformAnchoredPositionValue position(&s.rect({10, -2.5f}), 1);
    EXPECT_EQ(text(position), "b|22|ch|1|y|eio|1|n|lm|1|2||t|16|x|2|10|y|4|-2.5||");
}

TEST(LinkedLerpEncoding, ValuesComeBackWithTheirModeSpeedAndTarget) {
    Scene s;
    // The arguments after the name are the start value, the speed limit and the range. Giving a
    // range turns minMax on, which has to survive the round trip along with both limits.
    FloatValue f("volume", 0, 3, -1, 2);
    f.targetValue = 1.5f;
    f.lerpMode = LerpSpeedMode::UnlinkedSpeed;  // writes no speed
    std::string stored = text(f);
    EXPECT_EQ(stored.find("sp|"), std::string::npos);
    auto back = DecodeExtensions::DecodeInto<FloatValue>(stored);
    EXPECT_EQ(back.lerpMode, LerpSpeedMode::UnlinkedSpeed);
    EXPECT_EQ(back.targetValue, 1.5f);
    EXPECT_TRUE(back.minMax);
    EXPECT_EQ(back.min, -1.0f);
    EXPECT_EQ(back.max, 2.0f);
    EXPECT_EQ(back.speedLimit, 1.0f);  // not stored in this mode

    RectangleTransformAnchoredPositionValue position(&s.rect({10, -2.5f}), 4);
    // A rectangle value starts disabled and would then store no speed. The speed of 4 is in the
    // text because of this mode, and `restored`, built with speed 1, can show that it was read.
    position.lerpMode = LerpSpeedMode::SpeedThreshold;
    position.easeInOut = true;
    RectangleTransformAnchoredPositionValue restored(&s.rect(), 1);
    restored.Decode(text(position));
    EXPECT_EQ(restored.targetValue, (Vec2{10, -2.5f}));  // the stored current value becomes the target
    EXPECT_TRUE(restored.easeInOut);
    EXPECT_EQ(restored.speedLimit, 4.0f);

    ColorValue c;
    c.targetValue = {0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(DecodeExtensions::DecodeInto<ColorValue>(text(c)).targetValue, c.targetValue);

    GraphicAlpha alpha;
    alpha.setZeroOnStart = false;
    alpha.speedLimit = 2;
    std::string alphaText = text(alpha);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the bb entry.
    EXPECT_EQ(alphaText.rfind("bb|", 0), 0u);
    auto alphaBack = DecodeExtensions::DecodeInto<GraphicAlpha>(alphaText);
    EXPECT_FALSE(alphaBack.setZeroOnStart);
    EXPECT_EQ(alphaBack.speedLimit, 2.0f);

    // A locked value stores nothing but the lock; transforms add nothing to the base run.
    TransformLocalPosition locked(&s.transform(), 3);
    locked.allowChangeParameters = false;
    EXPECT_EQ(text(locked), "ch|1|n|");
    // In contrast to the locked value, an unlocked transform value writes its mode and speed. Its
    // target is not part of the text.
    TransformLocalScale scale(&s.transform(), 3);
    EXPECT_EQ(text(scale), "ch|1|y|lm|1|0|sp|1|3|");
}

TEST(LinkedLerpEncoding, AnUnknownModeBehavesAsDisabledAndIsWrittenBack) {
    Scene s;
    // Mode 7 matches none of the modes. The text carries a speed, which is read but dropped on
    // writing, so the lengths shrink by the 7 characters of sp|1|1|: from 21 to 14 inside and from
    // 27 to 20 outside.
    std::string stored = "b|27|b|21|ch|1|y|lm|1|7|sp|1|1|||trgf|2|10|rng|1|n|";
    auto f = DecodeExtensions::DecodeInto<FloatValue>(stored);
    EXPECT_FALSE(f.Enabled());
    LerpData ld;
    Scene::frame(ld, {&f});
    EXPECT_EQ(f.value, 0.0f);
    // A value that takes no part leaves the linked portion at the 1 it has after Reset.
    EXPECT_EQ(ld.linkedPortion, 1.0f);
    EXPECT_EQ(text(f), "b|20|b|14|ch|1|y|lm|1|7|||trgf|2|10|rng|1|n|");  // no speed outside SpeedThreshold
}

TEST(LinkedLerpPace, TheSlowestValueSetsThePaceAndAllArriveTogether) {
    Scene s;
    FloatValue f("fade", 0, 5);
    f.targetValue = 10;
    TransformLocalPosition p(&s.transform(), 1);
    p.targetValue = {0, 3, 4};
    LerpData ld;

    // The first frame is done by hand to watch the pace fall. The float may go 5 * 0.1 = 0.5 of
    // its 10, a portion of 0.05. The position may go 0.1 of its distance 5 (a 3-4-5 triangle), a
    // portion of 0.02, which is lower and takes over as dominant.
    ld.Reset();
    f.Portion(ld);
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.05f);
    EXPECT_EQ(ld.dominantParameter, "fade");
    p.Portion(ld);
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.02f);
    EXPECT_EQ(ld.dominantParameter, "Local Position");
    // Both values now use 0.02, whatever their own portion was: the float moves 10 * 0.02 = 0.2,
    // and the position moves 3 * 0.02 = 0.06 in y and 4 * 0.02 = 0.08 in z.
    f.Lerp(ld, false);
    p.Lerp(ld, false);
    EXPECT_FLOAT_EQ(f.value, 0.2f);
    EXPECT_FLOAT_EQ(p.transform->localPosition().y, 0.06f);
    EXPECT_FLOAT_EQ(p.transform->localPosition().z, 0.08f);

    // Arrived: within the 3-vector's arrival distance (a squared distance of 1e-10), where it stops writing.
    auto floatArrived = [&] { return std::fabs(10 - f.value) < 1e-5f; };
    auto positionArrived = [&] { return (p.targetValue - p.transform->localPosition()).length() < 1e-5f; };
    // Starts at 1 because the frame above already counts. A 0 in floatFrame or positionFrame means
    // not yet arrived.
    int frames = 1, floatFrame = 0, positionFrame = 0;
    // The limit of 100 frames ends the loop if a value never arrives. Its frame number then stays
    // 0; should both stay 0, they would still be equal, and it is the check against 50 that fails.
    while ((!floatFrame || !positionFrame) && frames < 100) {
        Vec3 before = p.transform->localPosition();
        float remaining = (p.targetValue - before).length();
        Scene::frame(ld, {&f, &p});
        ++frames;
        // The position moves at exactly its speed limit until the last step.
        if (remaining > 0.1001f) {
            EXPECT_NEAR((p.transform->localPosition() - before).length(), 0.1f, 1e-4f);
        }
        // The two keep the same ratio of remaining distances.
        EXPECT_NEAR((10 - f.value) / 10, (p.targetValue - p.transform->localPosition()).length() / 5, 1e-5f);
        // Keeps the first frame of arrival, since the test stays true in later frames while the
        // other value is still on its way.
        if (!floatFrame && floatArrived()) floatFrame = frames;
        if (!positionFrame && positionArrived()) positionFrame = frames;
    }
    EXPECT_EQ(floatFrame, positionFrame);
    // Distance 5 at 0.1 per frame takes 50 frames. One frame of slack covers the rounding that
    // adds up over the steps.
    EXPECT_NEAR(floatFrame, 50, 1);  // 5 seconds
}

TEST(LinkedLerpPace, ZeroDistancesNegativeSpeedsAndTeleports) {
    Scene s;
    // Without a target of its own a FloatValue starts at its target, so the distance here is 0 and
    // there is no meaningful portion to work out from it.
    FloatValue arrived("arrived", 3, 5);  // value and target 3
    FloatValue moving("moving", 0, 5);
    moving.targetValue = 10;
    LerpData ld;

    // A value at its target neither lowers the linked portion nor becomes dominant.
    ld.Reset();
    arrived.Portion(ld);
    EXPECT_EQ(ld.linkedPortion, 1.0f);
    EXPECT_EQ(ld.dominantParameter, "None");

    // A negative speed gives that value a portion of 0, which freezes every linked value.
    FloatValue frozen("frozen", 0, -1);
    frozen.targetValue = 1;
    // `moving` alone would allow a portion of 0.05, but the 0 from `frozen` is lower and applies
    // to both.
    Scene::frame(ld, {&moving, &frozen});
    EXPECT_EQ(ld.linkedPortion, 0.0f);
    EXPECT_EQ(moving.value, 0.0f);

    // With teleporting allowed and a teleport portion of 1 everything lands at once.
    Scene::frame(ld, {&moving, &frozen}, true, 1);
    EXPECT_EQ(moving.value, 10.0f);
    EXPECT_EQ(frozen.value, 1.0f);
}

TEST(LinkedLerpModes, EachModeTakesPartAndMovesAsItSays) {
    Scene s;
    // Each value starts at 0 with 10 to go, so its own portion is speed * 0.1 / 10, that is speed
    // / 100: 5 gives 0.05 and 20 gives 0.2.
    auto floatTo10 = [](const char* name, LerpSpeedMode mode, float speed) {
        auto v = std::make_unique<FloatValue>(name, 0, speed);
        v->targetValue = 10;
        v->lerpMode = mode;
        return v;
    };
    LerpData ld;

    // Disabled: neither contributes nor moves.
    auto pace = floatTo10("pace", LerpSpeedMode::SpeedThreshold, 5);
    auto disabled = floatTo10("disabled", LerpSpeedMode::LerpDisabled, 1);
    // If the disabled value took part, its speed of 1 would bring the pace down to 0.01 instead of
    // 0.05.
    Scene::frame(ld, {pace.get(), disabled.get()});
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.05f);
    EXPECT_EQ(disabled->value, 0.0f);

    // Unlimited: follows the linked portion of the others without limiting it.
    auto follower = floatTo10("follower", LerpSpeedMode::Unlimited, 0.001f);
    // The pace value is a temporary. It lives until the end of this whole statement, so the raw
    // pointer in the list stays valid throughout the frame. The follower's own speed would give a
    // portion of 0.00001, which must not show in the result; it moves 10 * 0.05 = 0.5.
    Scene::frame(ld, {floatTo10("pace", LerpSpeedMode::SpeedThreshold, 5).get(), follower.get()});
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.05f);
    EXPECT_FLOAT_EQ(follower->value, 0.5f);
    // ... and alone in a group it jumps to its target.
    auto alone = floatTo10("alone", LerpSpeedMode::Unlimited, 0.001f);
    // Nobody lowers the linked portion here, so it stays at 1 and the value covers its whole
    // distance in one frame.
    Scene::frame(ld, {alone.get()});
    EXPECT_EQ(alone->value, 10.0f);

    // UnlinkedSpeed: moves at its own speed and lowers MinPortion, not the linked portion.
    auto own = floatTo10("own", LerpSpeedMode::UnlinkedSpeed, 20);    // p = 0.2
    auto slow = floatTo10("slow", LerpSpeedMode::SpeedThreshold, 5);  // p = 0.05
    Scene::frame(ld, {own.get(), slow.get()});
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.05f);
    // The unlinked portion of 0.2 is kept apart in _minPortion. MinPortion() returns the lower of
    // it and the linked portion, here 0.05, so the slowest value of either sort decides it.
    EXPECT_FLOAT_EQ(ld._minPortion, 0.2f);
    EXPECT_FLOAT_EQ(ld.MinPortion(), 0.05f);
    EXPECT_FLOAT_EQ(own->value, 2.0f);
    EXPECT_FLOAT_EQ(slow->value, 0.5f);
    EXPECT_EQ(ld.dominantParameter, "slow");
    // The same record went through the four frames of this test, one Reset each.
    EXPECT_EQ(ld._resets, 4);
}

TEST(LinkedLerpModes, OutsideARunningApplicationEveryValueJumpsToItsTarget) {
    Scene s;
    // With the clock running, a speed of 0.1 would allow just 0.01 per frame. Reaching the targets
    // in a single frame therefore shows that the speed limits are left out, for linked and
    // unlinked values alike.
    s.time.playing = false;
    FloatValue linked("linked", 0, 0.1f);
    linked.targetValue = 10;
    FloatValue own("own", 0, 0.1f);
    own.targetValue = -4;
    own.lerpMode = LerpSpeedMode::UnlinkedSpeed;
    LerpData ld;
    Scene::frame(ld, {&linked, &own});
    EXPECT_EQ(linked.value, 10.0f);
    EXPECT_EQ(own.value, -4.0f);
}

TEST(LinkedLerpVectors, AFreshRectangleValueWaitsForItsModeAndEasesInAndOut) {
    Scene s;
    dw::LayoutRect& r = s.rect({0, 0});
    RectangleTransformAnchoredPositionValue position(&r, 10);
    // The distance from (0, 0) to (30, 40) is 50. At speed 10 a frame covers 1 unit, a portion of
    // 0.02, once the mode allows it to move.
    position.targetValue = {30, 40};
    LerpData ld;
    Scene::frame(ld, {&position});
    EXPECT_EQ(r.anchoredPosition, (Vec2{0, 0}));  // starts disabled
    EXPECT_EQ(ld.linkedPortion, 1.0f);

    position.lerpMode = LerpSpeedMode::SpeedThreshold;
    Scene::frame(ld, {&position});
    EXPECT_FLOAT_EQ(r.anchoredPosition.x, 0.6f);  // 1 unit of 50 along (3, 4)
    EXPECT_FLOAT_EQ(r.anchoredPosition.y, 0.8f);

    // Easing: far away the speed factor climbs from 0.1 toward 1 (here by 20 % of the gap per frame).
    position.easeInOut = true;
    float p = 1;
    // This form lowers a plain float rather than a frame record, and does not move the rectangle.
    // It does advance the easing: the factor goes from 0.1 to 0.28, and with 49 units left the
    // portion is 0.28 / 49, about 0.0057, instead of 1 / 49.
    position.Portion(p);
    EXPECT_FLOAT_EQ(position._easePortion, 0.1f + 0.9f * 0.2f);
    EXPECT_FLOAT_EQ(p, 0.1f * 10 * position._easePortion / 49.0f);

    // The size value drives the rectangle's size; without a rectangle it is disabled and reads its target.
    RectangleTransformWidthHeight size(&r, 1000);
    size.lerpMode = LerpSpeedMode::SpeedThreshold;
    size.targetValue = {50, 60};
    Scene::frame(ld, {&size});
    EXPECT_EQ(r.sizeDelta, (Vec2{50, 60}));
    // Reading the target as the current value makes the distance 0, so code that asks for it needs
    // no rectangle. The mode is set to show that Enabled() depends on the rectangle too.
    RectangleTransformWidthHeight detached(nullptr, 1);
    detached.lerpMode = LerpSpeedMode::SpeedThreshold;
    detached.targetValue = {5, 6};
    EXPECT_FALSE(detached.Enabled());
    EXPECT_EQ(detached.CurrentValue(), (Vec2{5, 6}));
}

// LerpInternal returns whether the value is to be written. The kinds differ in when they skip a
// write, and the table pins down each kind separately, so that bringing them into line with one
// another by accident makes a row fail.
TEST(LinkedLerpArrival, EachKindSkipsTheWriteOnlyWhereItsArrivalTestSays) {
    Scene s;
    dw::Material material(nullptr, "tinted");
    // Makes a value of one kind at its target, or away from it and disabled.
    using Make = std::function<std::unique_ptr<BaseAnyValue>(bool awayAndDisabled)>;
    struct Case {
        const char* kind;
        Make make;
        // writesFresh: at its target but never applied. writesApplied: at its target with
        // defaultSet on. writesDisabled: away from its target, never applied, and in mode
        // LerpDisabled.
        bool writesFresh, writesApplied, writesDisabled;
    };
    const Case cases[] = {
        {"2-vector",
         [&](bool away) {
             // A rectangle value starts disabled, so the mode has to be set for the case at the
             // target as well, unlike for the other kinds. Away and disabled it still answers
             // true.
             auto v = std::make_unique<RectangleTransformAnchoredPositionValue>(&s.rect({1, 2}), 1);
             v->targetValue = away ? Vec2{5, 5} : Vec2{1, 2};
             v->lerpMode = away ? LerpSpeedMode::LerpDisabled : LerpSpeedMode::SpeedThreshold;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         true, false, true},
        {"float",
         [&](bool away) {
             // Start value and target are both 3, so the case at the target needs nothing more.
             // Away, the target moves to 7 and the answer is true although the mode is disabled.
             auto v = std::make_unique<FloatValue>("f", 3);
             if (away) v->targetValue = 7, v->lerpMode = LerpSpeedMode::LerpDisabled;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         true, false, true},
        {"colour",
         [&](bool away) {
             // Here the away case changes the current colour and leaves the target. Unlike the
             // float and the 2-vector, a disabled colour answers false.
             auto v = std::make_unique<ColorValue>();
             v->currentValue = v->targetValue;
             if (away) v->currentValue = Color::clear(), v->lerpMode = LerpSpeedMode::LerpDisabled;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         true, false, false},
        {"3-vector",
         [&](bool away) {
             // The one kind that answers false in the three cases: at its target it skips the
             // write even when it was never applied.
             auto v = std::make_unique<TransformLocalPosition>(&s.transform({1, 1, 1}), 1);
             v->targetValue = away ? Vec3{4, 4, 4} : Vec3{1, 1, 1};
             if (away) v->lerpMode = LerpSpeedMode::LerpDisabled;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         false, false, false},
        {"material float",
         [&](bool away) {
             // The renderer comes before the material in this constructor. The target starts at
             // the given value, 2, so the value is at its target until the away case sets 9.
             auto v = std::make_unique<MaterialFloat>("_LlGlow", 2, 1, nullptr, &material);
             if (away) v->targetValue = 9, v->lerpMode = LerpSpeedMode::LerpDisabled;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         true, false, false},
        {"material colour",
         [&](bool away) {
             // The material comes before the renderer here, the reverse of MaterialFloat. The
             // target starts at (0, 0, 0, 0) whatever the start colour, so the case at the target
             // has to start from clear.
             auto v = std::make_unique<MaterialColor>("_LlTint", Color::clear(), 1, &material, nullptr);
             if (away) v->targetValue = Color::white(), v->lerpMode = LerpSpeedMode::LerpDisabled;
             return std::unique_ptr<BaseAnyValue>(std::move(v));
         },
         true, false, true},
    };
    for (const auto& c : cases) {
        auto fresh = c.make(false);
        EXPECT_EQ(fresh->LerpInternal(0.5f), c.writesFresh) << c.kind << ", fresh at its target";
        // Stands in for a first application. The same object is asked again, so this flag is what
        // separates the two answers.
        fresh->defaultSet = true;
        EXPECT_EQ(fresh->LerpInternal(0.5f), c.writesApplied) << c.kind << ", applied at its target";
        // A new object is made for this case, because the one above already has defaultSet on and
        // an answer of false could come from that.
        EXPECT_EQ(c.make(true)->LerpInternal(0.5f), c.writesDisabled) << c.kind << ", disabled away from its target";
    }
}

TEST(LinkedLerpDriven, GraphicValuesDriveTheGraphicAndReadTheirTargetWithoutOne) {
    Scene s;
    dw::Image& picture = s.image();
    picture.color = {1, 0, 0, 1};

    GraphicAlpha alpha(&picture);  // zero on start: the picture starts invisible
    EXPECT_EQ(picture.color.a, 0.0f);
    EXPECT_TRUE(alpha.defaultSet);
    alpha.targetValue = 1;
    alpha.speedLimit = 5;
    GraphicColor color(&picture);
    color.targetValue = {0, 0, 1, 1};
    // Unlinked, so the alpha value's pace does not hold the colour back. The alpha may move 0.5 of
    // its distance 1 in this frame, a portion of 0.5, which would leave a linked colour halfway.
    color.lerpMode = LerpSpeedMode::UnlinkedSpeed;
    color.speedLimit = 100;
    LerpData ld;
    Scene::frame(ld, {&alpha, &color});
    // The colour value writes the whole colour, alpha included, after the alpha value moved it.
    EXPECT_EQ(picture.color, (Color{0, 0, 1, 1}));

    GraphicAlpha loose;
    loose.targetValue = 0.3f;
    EXPECT_EQ(loose.Value(), 0.3f);
    GraphicColor looseColor;
    EXPECT_EQ(looseColor.Value(), Color::white());
    Scene::frame(ld, {&loose, &looseColor});  // nothing to write to, and no harm

    // Reading a whole text zeroes a graphic's alpha when the value was never applied.
    GraphicAlpha later;
    dw::Image& other = s.image();
    later.Decode(text(later));
    EXPECT_EQ(other.color.a, 1.0f);  // no graphic yet
    // Off while the graphic is attached, so that attaching does not zero its alpha. It is on again
    // before the text is made, since the flag is stored in the text; the alpha of 0 that follows
    // therefore comes from Decode.
    later.setZeroOnStart = false;
    later.Graphic(&other);
    later.setZeroOnStart = true;
    later.Decode(text(later));
    EXPECT_EQ(other.color.a, 0.0f);
    EXPECT_FALSE(later.defaultSet);  // only the graphic setter marks the value applied
}

TEST(LinkedLerpDriven, TransformValuesDriveTheirSpaceAndStopWhenTheTransformIsGone) {
    Scene s;
    dw::Transform& parent = s.transform({10, 0, 0});
    dw::Transform& child = s.transform();
    // With the parent at (10, 0, 0) the world target (10, 5, 0) is (0, 5, 0) in the parent's
    // space. A value that wrote the local position by mistake would put the child at (10, 5, 0)
    // there.
    child.setParent(&parent, false);
    TransformPosition world(&child, 1000);
    world.targetValue = {10, 5, 0};
    TransformLocalScale scale(&child, 1000);
    scale.targetValue = {2, 2, 2};
    LerpData ld;
    Scene::frame(ld, {&world, &scale});
    EXPECT_LT((child.localPosition() - Vec3{0, 5, 0}).length(), 1e-5f);
    EXPECT_EQ(child.localScale(), (Vec3{2, 2, 2}));

    FloatValue f("f", 0, 1);
    f.targetValue = 10;
    // If this value still counted, its portion would be 0.0001 / 100, far below the float's 0.1 /
    // 10 = 0.01, and it would nearly stop the group.
    TransformLocalPosition gone(&s.transform(), 0.001f);
    gone.targetValue = {100, 0, 0};
    s.world->destroy(gone.transform->object());
    // Destroying only marks the object. It is removed at the end of a frame, so one has to pass
    // before the reference reads as absent.
    s.frames(1);
    EXPECT_FALSE(gone.transform);
    EXPECT_FALSE(gone.Enabled());
    Scene::frame(ld, {&f, &gone});
    EXPECT_FLOAT_EQ(ld.linkedPortion, 0.01f);  // the float's own pace: the gone transform took no part
}

TEST(LinkedLerpDriven, MaterialValuesWriteTheirMaterialTheRenderersOwnCopyOrAGlobal) {
    Scene s;
    dw::Material shared(nullptr, "shared");
    auto& r = s.world->createObject("desk").addComponent<dw::MeshRenderer>();
    r.setSharedMaterial(&shared);

    // A fresh colour fades toward (0, 0, 0, 0) unless its target is set.
    MaterialColor tint("_LlTint", Color::white(), 1, nullptr, &r);
    LerpData ld;
    Scene::frame(ld, {&tint});
    ASSERT_TRUE(r.hasOwnMaterial());  // the renderer's own copy while playing
    Color after = r.ownMaterial()->getColor("_LlTint");
    EXPECT_LT(after.a, 1.0f);
    EXPECT_LT(after.r, 1.0f);
    // The shared material still reads as it does for a colour nobody has set, so other users of it
    // do not see the fade.
    EXPECT_EQ(shared.getColor("_LlTint"), Color::clear());

    // Not playing: the shared material. Setting the value directly writes it again even at its target.
    s.time.playing = false;
    MaterialFloat glow("_LlGlow", 0.5f, 1, &r, nullptr);
    Scene::frame(ld, {&glow});
    EXPECT_EQ(shared.getFloat("_LlGlow"), 0.5f);
    // Changed behind the value's back. If the 9 survives the next frame, no write took place; if
    // it turns back into 0.5, one did.
    shared.setFloat("_LlGlow", 9);
    Scene::frame(ld, {&glow});
    EXPECT_EQ(shared.getFloat("_LlGlow"), 9.0f);  // applied and at its target: no write
    glow.Value(0.5f);
    Scene::frame(ld, {&glow});
    EXPECT_EQ(shared.getFloat("_LlGlow"), 0.5f);

    // Without a material or renderer the parameter is a global shader value.
    s.time.playing = true;
    // Speed 1000 is enough to arrive in one frame. The record then names the value by its display
    // name and not by the shader parameter.
    MaterialFloat sun("_LlSun", 1, 1000, nullptr, nullptr);
    sun.targetValue = 0.7f;
    sun.DisplayName("Sun");
    Scene::frame(ld, {&sun});
    EXPECT_EQ(dw::shaderGlobals().getFloat("_LlSun"), 0.7f);
    EXPECT_EQ(ld.dominantParameter, "Sun");
}

namespace {
// A graphic whose own material shows the cross-fade, with three textures to queue.
struct Fade : Scene {
    // The textures come before `fade` and so outlive it, as its queue refers to them.
    dw::Texture a{"A", 8, 8}, b{"B", 8, 8}, c{"C", 8, 8};
    dw::Image& picture = image();
    GraphicMaterialTextureTransition fade{1};
    dw::Material* material = nullptr;

    Fade() {
        // The material is read back after the graphic is attached, because it is the material the
        // transition works on that the tests look at.
        fade.Graphic(&picture);
        material = picture.currentMaterial();
    }
    dw::Texture* named(char n) { return n == 'A' ? &a : n == 'B' ? &b : n == 'C' ? &c : nullptr; }
    static std::string name(const dw::Texture* t) { return t ? t->name : "-"; }
    // One letter per entry, front first, with a dash for an empty entry: "-A" is a fade from
    // nothing to A, and "AB" one from A to B.
    std::string queue() const {
        std::string q;
        for (const auto& t : fade._targetTextures) q += name(t.get());
        return q;
    }
    // The texture faded from. The one faded to is in _Next_MainTex, and _Transition holds the
    // position between the two.
    std::string shown() const { return name(material->getTexture("_MainTex_Current")); }
    std::string next() const { return name(material->getTexture("_Next_MainTex")); }
    // Queues A, B and C with A shown.
    void queueThree() {
        fade.TargetTexture(&a);
        // Completes the fade from nothing, which drops the empty entry and leaves "A" at position
        // 0. Without it the queue would already be full with "-AB", and C would take the place of
        // B instead of joining behind it.
        fade.Value(1);
        fade.TargetTexture(&b);
        fade.TargetTexture(&c);
    }
};
}  // namespace

TEST(LinkedLerpTextureQueue, StepsThroughTheQueueAsTexturesAreSetAndThePositionMoves) {
    Fade f;
    ASSERT_NE(f.material, nullptr);
    struct Step {
        const char* what;
        char texture;    // set this target texture, or
        float position;  // (texture 0) set this position
        const char *queue, *shown, *next;
        float positionAfter;
    };
    // Each row goes on from the state the row before left, so the order matters. Passing 1 drops
    // the front entry and keeps the rest: 1.25 over "-AC" gives "AC" at 0.25. Asking for the
    // texture now shown swaps the two and mirrors the position, 1 - 0.25 = 0.75, so the picture
    // does not jump. A lone texture fills both material slots.
    const Step steps[] = {
        {"the first texture is faded to from nothing", 'A', 0, "-A", "-", "A", 0},
        {"the same texture again changes nothing", 'A', 0, "-A", "-", "A", 0},
        {"the position is written to the material", 0, 0.4f, "-A", "-", "A", 0.4f},
        {"a third texture waits in the queue", 'B', 0, "-AB", "-", "A", 0.4f},
        {"and is replaced by a later one", 'C', 0, "-AC", "-", "A", 0.4f},
        {"passing 1 moves the queue on", 0, 1.25f, "AC", "A", "C", 0.25f},
        {"the texture shown reverses the fade", 'A', 0, "CA", "C", "A", 0.75f},
        {"the texture faded to keeps it", 'A', 0, "CA", "C", "A", 0.75f},
        {"reversing again", 'C', 0, "AC", "A", "C", 0.25f},
        {"queued after the fade", 'B', 0, "ACB", "A", "C", 0.25f},
        {"2.5 over three textures moves on twice and leaves 0.5", 0, 2.5f, "B", "B", "B", 0.5f},
        {"the texture shown alone is no fade", 'B', 0, "B", "B", "B", 0.5f},
        {"a second texture is faded to", 'A', 0, "BA", "B", "A", 0.5f},
    };
    for (const auto& step : steps) {
        // The character 0 counts as false, which sends the position rows to the setter below.
        if (step.texture) f.fade.TargetTexture(f.named(step.texture));
        else f.fade.Value(step.position);
        EXPECT_EQ(f.queue(), step.queue) << step.what;
        EXPECT_EQ(f.shown(), step.shown) << step.what;
        EXPECT_EQ(f.next(), step.next) << step.what;
        EXPECT_FLOAT_EQ(f.fade.Value(), step.positionAfter) << step.what;
    }
    EXPECT_FLOAT_EQ(f.material->getFloat("_Transition"), 0.5f);
    EXPECT_EQ(f.fade.TargetTexture(), &f.a);
    // With two textures in the queue the fade aims for position 1. Once a single one is left, the
    // target is 0.
    EXPECT_EQ(f.fade.TargetValue(), 1.0f);
}

TEST(LinkedLerpTextureQueue, AnyPositionEndsTheQueueLoopAndKeepsTheFractionalPart) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float position;
        const char* queue;
        float positionAfter;  // NaN: stays NaN
    };
    // The queue starts as "ABC", which allows two moves before C is left alone. From then on the
    // whole part of the position is dropped: 3.25 loses 2 through the moves and 1 more after them,
    // leaving 0.25. At 2^25 subtracting 1 rounds back to the same float, so a loop that counted
    // down that way would not end. Negative positions and NaN move nothing and are kept as given.
    const Case cases[] = {
        {"+infinity", kInf, "C", 0},
        {"2^24", 16777216.0f, "C", 0},
        {"2^25, where x - 1 == x", 33554432.0f, "C", 0},
        {"far beyond", 1e30f, "C", 0},
        {"one step past the last texture", 3.25f, "C", 0.25f},
        {"inside the fade", 0.75f, "ABC", 0.75f},
        {"negative", -0.5f, "ABC", -0.5f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), "ABC", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        Fade f;
        f.queueThree();
        f.fade.Value(c.position);
        EXPECT_EQ(f.queue(), c.queue) << c.what;
        // NaN is equal to nothing, itself included, so it needs its own check.
        if (std::isnan(c.positionAfter)) EXPECT_TRUE(std::isnan(f.fade.Value())) << c.what;
        else EXPECT_FLOAT_EQ(f.fade.Value(), c.positionAfter) << c.what;
    }
    Fade single;
    single.fade.TargetTexture(&single.a);
    // The same with the shortest queue that can still move, "-A": one move, then A alone at 0.
    single.fade.Value(kInf);
    EXPECT_EQ(single.queue(), "A");
    EXPECT_EQ(single.shown(), "A");
    EXPECT_EQ(single.fade.Value(), 0.0f);
}

TEST(LinkedLerpTextureQueue, ACrossFadeRunsToItsTextureAtItsSpeed) {
    Fade f;
    f.fade.TargetTexture(&f.a);
    LerpData ld;
    // Speed 1 gives 0.1 per frame, so five frames reach the middle.
    for (int i = 0; i < 5; ++i) Scene::frame(ld, {&f.fade});
    EXPECT_NEAR(f.material->getFloat("_Transition"), 0.5f, 1e-5f);
    EXPECT_EQ(f.queue(), "-A");
    // Ten frames make up the full fade. The eleventh allows for ten rounded steps of 0.1 ending
    // just short of 1; after the arrival nothing is left to move, so it does no harm.
    for (int i = 0; i < 6; ++i) Scene::frame(ld, {&f.fade});
    EXPECT_EQ(f.queue(), "A");
    EXPECT_EQ(f.shown(), "A");
    EXPECT_EQ(f.fade.Value(), 0.0f);
    EXPECT_EQ(f.fade.TargetValue(), 0.0f);
}

TEST(LinkedLerpTextureQueue, WithoutAMaterialTargetTexturesAreIgnored) {
    Scene s;
    dw::Texture a("A", 1, 1);
    GraphicMaterialTextureTransition noGraphic(1);
    noGraphic.TargetTexture(&a);
    EXPECT_TRUE(noGraphic._targetTextures.empty());
    // The position is kept in the value itself and reads back without a material, while the queue
    // stays empty because textures are refused.
    noGraphic.Value(0.5f);  // no material to write to
    EXPECT_EQ(noGraphic.Value(), 0.5f);

    // A renderer is present here but no material was given to it, which has the same effect as
    // having no graphic.
    RendererMaterialTextureTransition emptyRenderer(&s.world->createObject("r").addComponent<dw::MeshRenderer>(), 1);
    emptyRenderer.TargetTexture(&a);
    EXPECT_EQ(emptyRenderer.TargetTexture(), nullptr);
}

TEST(LinkedLerpTextureQueue, TheStoredTextureComesBackThroughTheKeeperAndClearEmptiesTheQueue) {
    Fade f;
    f.fade._onStart = BaseMaterialTextureTransition::OnStart::LoadCurrent;
    f.fade.TargetTexture(&f.b);
    cfg_fixtures::TableKeeper keeper;
    std::string stored;
    {
        // The texture is not in the text: the s entry holds just 0, which the keeper turns back
        // into the texture. The same keeper must therefore be in scope for writing and for
        // reading.
        CfgKeeperScope scope(&keeper);
        stored = text(f.fade);
    }
    EXPECT_EQ(stored, "b|27|b|21|ch|1|y|lm|1|0|sp|1|1|||onStart|1|2|s|1|0|");

    dw::Material shared(nullptr, "quad");
    auto& r = f.world->createObject("quad").addComponent<dw::MeshRenderer>();
    r.setSharedMaterial(&shared);
    RendererMaterialTextureTransition restored(&r, 1);
    {
        CfgKeeperScope scope(&keeper);
        restored.Decode(stored);
    }
    EXPECT_EQ(restored._onStart, BaseMaterialTextureTransition::OnStart::LoadCurrent);
    EXPECT_EQ(restored.TargetTexture(), &f.b);
    EXPECT_EQ(r.ownMaterial()->getTexture("_Next_MainTex"), &f.b);
    EXPECT_EQ(shared.getTexture("_Next_MainTex"), nullptr);  // the copy is faded, not the shared material

    // The clear entry has an empty content. It empties the queue and also takes the texture out of
    // the renderer's material, so no half-finished fade stays visible.
    restored.Decode("clear|0||");
    EXPECT_EQ(restored._onStart, BaseMaterialTextureTransition::OnStart::ClearTexture);
    EXPECT_TRUE(restored._targetTextures.empty());
    EXPECT_EQ(r.ownMaterial()->getTexture("_Next_MainTex"), nullptr);
    restored.Decode("");  // a whole text starts from Nothing
    EXPECT_EQ(restored._onStart, BaseMaterialTextureTransition::OnStart::Nothing);
}

namespace {
// A component that takes part in lerping and fading and records what it was asked.
class Fader : public dw::Component, public ILinkedLerping, public IManageFading {
    DW_COMPONENT(Fader)
public:
    Fader(testing_support::Log* log, std::string label, bool fadesIn)
        : log_(log), label_(std::move(label)), fadesIn_(fadesIn) {}
    // Leaves the frame record untouched, so the log is the sole effect of the call.
    void Portion(LerpData&) override { log_->push_back(label_ + ":portion"); }
    void Lerp(LerpData&, bool) override { log_->push_back(label_ + ":lerp"); }
    void FadeAway() override { log_->push_back(label_ + ":away"); }
    bool TryFadeIn() override {
        log_->push_back(label_ + ":in");
        return fadesIn_;
    }

private:
    // Not owned. It is used during the four recorded calls and not on destruction, so the log may
    // go before the component does.
    testing_support::Log* log_;
    std::string label_;
    bool fadesIn_;
};
}  // namespace

TEST(LinkedLerpingExtensions, CallEveryPresentElementInOrderAndSkipAbsentOrDestroyedOnes) {
    Scene s;
    testing_support::Log log;
    auto& a = s.world->createObject("a").addComponent<Fader>(&log, "a", true);
    auto& b = s.world->createObject("b").addComponent<Fader>(&log, "b", false);
    auto& gone = s.world->createObject("gone").addComponent<Fader>(&log, "gone", true);
    // Holds a null and a component about to be destroyed between the two live ones, so skipping
    // must not end the loop early.
    std::vector<Fader*> list{&a, nullptr, &gone, &b};
    std::vector<dw::Ref<Fader>> refs{dw::Ref<Fader>(a), dw::Ref<Fader>(gone)};
    s.world->destroy(gone);  // marked now, removed at the end of the frame
    LerpData ld;

    // `gone` is still in memory until the frame ends, so the raw pointer in the list can be
    // followed and the component is passed over because of its mark.
    LinkedLerpingExtensions::Portion(list, ld);
    LinkedLerpingExtensions::Lerp(list, ld, false);
    EXPECT_EQ(log, (testing_support::Log{"a:portion", "b:portion", "a:lerp", "b:lerp"}));

    // TryFadeIn asks every element, also after one said yes.
    log.clear();
    // `a` answers yes first, yet `b` must still be asked: its fade in would not start if the loop
    // stopped at the first yes.
    EXPECT_TRUE(LinkedLerpingExtensions::TryFadeIn(list));
    EXPECT_EQ(log, (testing_support::Log{"a:in", "b:in"}));
    log.clear();
    LinkedLerpingExtensions::FadeAway(list);
    EXPECT_EQ(log, (testing_support::Log{"a:away", "b:away"}));

    s.frames(1);  // `gone` is removed: its reference reads as absent
    log.clear();
    // The list of raw pointers is not used for this check: its entry for `gone` no longer points
    // to an object. A Ref notices the removal by itself.
    LinkedLerpingExtensions::Lerp(refs, ld, false);
    EXPECT_EQ(log, (testing_support::Log{"a:lerp"}));

    std::vector<Fader*>* absent = nullptr;
    // A missing list counts as an empty one: nothing is called, and TryFadeIn answers false.
    LinkedLerpingExtensions::Portion(absent, ld);
    EXPECT_FALSE(LinkedLerpingExtensions::TryFadeIn(absent));
    std::vector<Fader*> noneFadeIn{&b};
    EXPECT_FALSE(LinkedLerpingExtensions::TryFadeIn(noneFadeIn));

    // Plain arrays of values work the same way.
    FloatValue values[2] = {FloatValue("x", 0, 1000), FloatValue("y", 0, 1000)};
    values[0].targetValue = 1;
    values[1].targetValue = 2;
    LerpData group;
    group.Reset();
    LinkedLerpingExtensions::Portion(values, group);
    LinkedLerpingExtensions::Lerp(values, group, false);
    EXPECT_EQ(values[1].value, 2.0f);
}

TEST(LinkedLerpEncoding, DamagedTextsFailWithAFormatErrorOrReadTolerantlyButNeverCrash) {
    Fade f;
    f.fade._onStart = BaseMaterialTextureTransition::OnStart::LoadCurrent;
    f.fade.TargetTexture(&f.a);
    cfg_fixtures::TableKeeper keeper;
    // Stays in scope for the whole test, because the fade's text refers to its texture through the
    // keeper both when it is written and when it is read.
    CfgKeeperScope scope(&keeper);
    FloatValue number("n", 1, 2, 0, 5);
    RectangleTransformAnchoredPositionValue position(&f.rect({3, 4}), 2);
    ColorValue color;
    GraphicAlpha alpha(&f.picture);
    ShaderProperty::TextureValue texture("_LlDamaged", "mask");
    // Each subject reads a text into a fresh object of its class.
    struct Subject {
        std::string stored;
        std::function<void(std::string_view)> read;
    };
    // The stored texts are made here, before the first read. This matters for the fade, which is
    // read into f.fade itself and so changes with each text.
    const Subject subjects[] = {
        {text(number), [](std::string_view t) { DecodeExtensions::DecodeInto<FloatValue>(t); }},
        {text(position), [&](std::string_view t) { RectangleTransformAnchoredPositionValue(&f.rect(), 1).Decode(t); }},
        {text(color), [](std::string_view t) { DecodeExtensions::DecodeInto<ColorValue>(t); }},
        {text(alpha), [&](std::string_view t) { GraphicAlpha(&f.picture).Decode(t); }},
        {text(f.fade), [&](std::string_view t) { f.fade.Decode(t); }},
        {text(texture), [](std::string_view t) { DecodeExtensions::DecodeInto<ShaderProperty::TextureValue>(t); }},
    };
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    dw::Random random(7);
    for (const auto& s : subjects) {
        // The intact text has to read without an exception, otherwise the damaged ones would prove
        // nothing.
        ASSERT_NO_THROW(s.read(s.stored)) << s.stored;
        std::vector<std::string> damaged;
        // Cuts the text at each length, from empty up to one character short.
        for (size_t cut = 0; cut < s.stored.size(); ++cut) damaged.push_back(s.stored.substr(0, cut));
        for (int i = 0; i < 200; ++i) {
            std::string t = s.stored;
            // Overwrites one character with one of seven: a bar breaks the framing, digits and the
            // minus sign change lengths and numbers, and the others spoil tags and flags. The new
            // character may equal the old one, which leaves the text intact.
            t[static_cast<size_t>(random.range(0, static_cast<int>(t.size())))] = "|0a9-y\x01"[random.range(0, 7)];
            damaged.push_back(t);
        }
        for (const std::string& t : damaged) {
            try {
                // The one exception that is accepted. Any other type leaves the loop and fails the
                // test.
                s.read(t);
            } catch (const CfgFormatError&) {
                // broken framing is reported; the entries before it stay applied
            }
        }
    }
}

// The engine-driven values reach their target once in Portion; whatever the mode, the clock and whether the target
// is still there, the frame record must come out as the generic path leaves it.
TEST(LinkedLerpDriven, ShortcutPortionsAgreeWithTheGenericOne) {
    Scene s;
    dw::LayoutRect& rect = s.rect({1, 2});
    dw::LayoutRect& goneRect = s.rect({1, 2});
    dw::Transform& t = s.transform({1, 2, 3});
    dw::Transform& goneT = s.transform({1, 2, 3});
    dw::Image& image = s.image();
    dw::Image& goneImage = s.image();
    image.color = goneImage.color = {0, 0, 0, 1};

    // The rectangle, position and colour values come in pairs, one whose target stays and one
    // whose target is destroyed below, so the shortcut is tried with and without it.
    RectangleTransformAnchoredPositionValue r(&rect, 3), rGone(&goneRect, 3);
    RectangleTransformWidthHeight size(&rect, 2);
    TransformLocalPosition p(&t, 4), pGone(&goneT, 4);
    TransformLocalScale scale(&t, 0.5f);
    GraphicColor c(&image), cGone(&goneImage);
    // The elements of a braced list in a loop must have one type, so the size value is cast to the
    // class it derives from. The scale value below needs the same.
    for (BaseVector2Lerp* v : {&r, &rGone, static_cast<RectangleTransformAnchoredPositionValue*>(&size)})
        v->targetValue = {20, -5};
    for (TransformLocalPosition* v : {&p, &pGone, static_cast<TransformLocalPosition*>(&scale)})
        v->targetValue = {9, 9, 9};
    for (auto* v : {&c, &cGone}) v->targetValue = {1, 1, 1, 0};
    s.world->destroy(goneRect.object());
    s.world->destroy(goneT.object());
    s.world->destroy(goneImage.object());
    // The removal takes effect here, before the first Portion, so the `Gone` values have no target
    // in the whole comparison.
    s.frames(1);

    BaseAnyValue* values[] = {&r, &rGone, &size, &p, &pGone, &scale, &c, &cGone};
    const LerpSpeedMode modes[] = {LerpSpeedMode::SpeedThreshold, LerpSpeedMode::Unlimited, LerpSpeedMode::LerpDisabled,
                                   LerpSpeedMode::UnlinkedSpeed};
    for (bool playing : {true, false})
        for (LerpSpeedMode mode : modes)
            for (bool ease : {false, true})
                for (BaseAnyValue* v : values) {
                    SCOPED_TRACE(std::string(v->Name()) + " mode " + std::to_string(static_cast<int>(mode)) +
                                 (playing ? " playing" : " stopped") + (ease ? " easing" : ""));
                    s.time.playing = playing;
                    v->lerpMode = mode;
                    v->easeInOut = ease;
                    auto* vec = dynamic_cast<BaseVector2Lerp*>(v);
                    // Portion advances the easing of a 2-vector value. The factor is put back
                    // before the second call, otherwise the two would start from different factors
                    // and give different portions.
                    float ease0 = vec ? vec->_easePortion : 0;
                    LerpData shortcut, generic;
                    // Starts below 1 so that a shortcut that wrote 1 for a value taking no part
                    // would differ from one that leaves the record alone.
                    shortcut.linkedPortion = generic.linkedPortion = 0.9f;
                    v->Portion(shortcut);
                    if (vec) vec->_easePortion = ease0;
                    // Naming the base class skips the override and runs the generic path on the
                    // same object. Nothing is lerped in between, so both see the same distance and
                    // the results are compared exactly.
                    v->BaseAnyValue::Portion(generic);
                    EXPECT_EQ(shortcut.linkedPortion, generic.linkedPortion);
                    EXPECT_EQ(shortcut.MinPortion(), generic.MinPortion());
                    EXPECT_EQ(shortcut.dominantParameter, generic.dominantParameter);
                }
}

TEST(LinkedLerpDriven, ValuesThatHaveMovedTheirTargetNoticeWhenItIsGone) {
    // The targets are reached every frame without a lookup while nothing is removed; once one goes, the values
    // must stop driving it, and must not take up whatever object is made next in its place.
    Scene s;
    // Held by pointer so that it can be freed in the middle of the test while the value that
    // refers to it lives on.
    auto material = std::make_unique<dw::Material>(nullptr, "glow");
    const int glow = dw::shaderPropertyId("_LlGoneGlow");
    dw::Transform& t = s.transform();
    dw::LayoutRect& rect = s.rect();
    dw::Image& image = s.image();
    TransformLocalPosition p(&t, 1);
    p.targetValue = {5, 0, 0};
    RectangleTransformAnchoredPositionValue r(&rect, 1);
    r.lerpMode = LerpSpeedMode::SpeedThreshold;
    r.targetValue = {5, 0};
    GraphicColor c(&image);
    c.targetValue = {1, 1, 1, 1};
    MaterialFloat m("_LlGoneGlow", 0, 1, nullptr, material.get());
    m.targetValue = 5;
    LerpData ld;
    // The values have to reach their targets once while these exist. Only then can a target kept
    // from this frame wrongly be used after the removal.
    Scene::frame(ld, {&p, &r, &c, &m});
    EXPECT_GT(t.localPosition().x, 0);
    EXPECT_GT(material->getFloat(glow), 0);

    s.world->destroy(t.object());
    s.world->destroy(rect.object());
    s.world->destroy(image.object());
    // The material does not belong to the world, so it goes at once, while the three objects wait
    // for the end of the frame.
    material.reset();
    s.frames(1);
    EXPECT_FALSE(p.transform);
    EXPECT_FALSE(r.rectTransform);
    EXPECT_FALSE(c.graphic);
    EXPECT_FALSE(m.material);
    // New objects, likely in the freed places; the values leave them alone (and the gone ones are not reached).
    dw::Transform& next = s.transform();
    dw::LayoutRect& nextRect = s.rect();
    dw::Image& nextImage = s.image();
    // Differs from the white target of the colour value, so a stray write would be seen.
    nextImage.color = {0, 0, 0, 0};
    Scene::frame(ld, {&p, &r, &c, &m});
    EXPECT_EQ(next.localPosition(), Vec3());
    EXPECT_EQ(nextRect.anchoredPosition, Vec2());
    EXPECT_EQ(nextImage.color, (Color{0, 0, 0, 0}));

    // A value pointed at another target follows it at once.
    p.transform = &next;
    Scene::frame(ld, {&p});
    EXPECT_GT(next.localPosition().x, 0);
}
