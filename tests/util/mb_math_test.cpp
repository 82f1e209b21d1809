// Speed-limited interpolation: the portion rule, every value kind and the UI graphic helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/system/time_source.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "util/lerp/mb_math.hpp"

using namespace util;
using dw::Color;
using dw::Quat;
using dw::Vec2;
using dw::Vec3;
using dw::Vec4;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every test runs at a frame time of 0.1 s unless it says otherwise.
struct Clock {
    // The time source must be declared before the scope that refers to it. Members are destroyed
    // in reverse order, so the scope ends while the source still exists.
    dw::ManualTimeSource time;
    dw::ScopedTimeSource scope{time};
    explicit Clock(float frameTime = 0.1f) { time.frameTime = frameTime; }
};

// The expected portion is frame time times speed over the absolute distance, held between 0 and 1:
// 0.1 * 5 / 10 = 0.05. The special rows need rules of their own, since infinity times a zero frame
// time is not a number and a zero distance cannot be divided by.
struct PortionCase {
    const char* what;
    float frameTime, speed, dist, portion;
};
}  // namespace

TEST(MbMathPortion, FollowsTheSpeedOverTheDistanceClampedToZeroAndOne) {
    const PortionCase cases[] = {
        {"speed 5 over 10", 0.1f, 5, 10, 0.05f},
        {"the sign of the distance does not matter", 0.1f, 5, -10, 0.05f},
        {"a zero distance is arrived", 0.1f, 5, 0, 1},
        {"a zero distance is arrived even at a negative speed", 0.1f, -5, 0, 1},
        {"capped at 1", 0.1f, 200, 10, 1},
        {"a negative speed does not move", 0.1f, -5, 10, 0},
        {"an infinite speed arrives", 0.1f, kInf, 10, 1},
        {"an infinite speed over a zero frame time does not move", 0, kInf, 10, 0},
        {"an infinite distance is never covered", 0.1f, 5, kInf, 0},
    };
    for (const auto& c : cases) {
        // A clock for each row, because one row needs a frame time of 0.
        Clock clock(c.frameTime);
        EXPECT_FLOAT_EQ(MbMath::SpeedToPortion(c.speed, c.dist), c.portion) << c.what;
    }
}

TEST(MbMathPortion, MinPortionKeepsTheSmallerAndConfirmsAnUntouchedOne) {
    Clock clock;
    float portion = 1;
    // The portion is only ever lowered, and true means that this value set the limit. Several
    // values can thus share the portion of the slowest.
    EXPECT_TRUE(MbMath::SpeedToMinPortion(5, 10, portion));  // lowers to 0.05
    EXPECT_FLOAT_EQ(portion, 0.05f);
    EXPECT_FALSE(MbMath::SpeedToMinPortion(5, 1, portion));  // wants 0.5: not smaller
    EXPECT_FLOAT_EQ(portion, 0.05f);

    float untouched = 1;
    // 0.1 * 200 / 10 = 2 is capped at 1, which lowers nothing but still counts as setting the
    // limit.
    EXPECT_TRUE(MbMath::SpeedToMinPortion(200, 10, untouched));    // p = 1 confirms a portion of 1
    EXPECT_FALSE(MbMath::SpeedToMinPortion(200, -10, untouched));  // ... only for a positive distance
    EXPECT_FALSE(MbMath::SpeedToMinPortion(5, 0, untouched));      // arrived: takes no part
    EXPECT_EQ(untouched, 1.0f);
}

TEST(MbMathFloat, MovesByTheSpeedAndNeverOvershoots) {
    Clock clock;
    EXPECT_FLOAT_EQ(MbMath::LerpBySpeed(0.0f, 10.0f, 5.0f), 0.5f);
    EXPECT_EQ(MbMath::LerpBySpeed(0.0f, 10.0f, 200.0f), 10.0f);
    // The starting value is overwritten, not used as a limit, unlike in SpeedToMinPortion.
    float portion = -1;
    EXPECT_FLOAT_EQ(MbMath::LerpBySpeed(0.0f, 10.0f, 5.0f, portion), 0.5f);
    EXPECT_FLOAT_EQ(portion, 0.05f);
    EXPECT_EQ(MbMath::LerpBySpeed(3.0f, 10.0f, -1.0f), 3.0f);  // negative speed: no movement
    // Arriving gives the target itself, even where from + (to - from) would not.
    EXPECT_EQ(MbMath::LerpBySpeed(-1e30f, 1.0f, kInf), 1.0f);
}

TEST(MbMathFloat, InPlaceFormsReportWhetherTheyMoved) {
    Clock clock;
    float v = 0;
    // 100 * 0.1 = 10 covers the whole way. The step that arrives still reports movement, and only
    // the next call returns false.
    EXPECT_TRUE(MbMath::IsLerpingBySpeed(&v, 10, 100));  // covers the distance in one frame
    EXPECT_EQ(v, 10.0f);
    EXPECT_FALSE(MbMath::IsLerpingBySpeed(&v, 10, 100));

    float w = 0, portion = 0;
    EXPECT_TRUE(MbMath::LerpBySpeed(&w, 10, 5, portion));
    EXPECT_FLOAT_EQ(w, 0.5f);
    EXPECT_FLOAT_EQ(portion, 0.05f);
    w = 10;
    EXPECT_FALSE(MbMath::LerpBySpeed(&w, 10, 5, portion));
    // Having arrived counts as a full portion, although nothing moved.
    EXPECT_EQ(portion, 1.0f);
}

TEST(MbMathAngle, TurnsTheShortestWay) {
    // The flag is the expected return value, and the angle is changed in place. In the first row
    // 100 * 0.1 = 10 degrees of the 20 are covered, so 350 becomes 360.
    struct Case {
        float from, to, speed, expected;
        bool moves;
    };
    const Case cases[] = {
        {350, 10, 100, 360, true},   // delta 20, p = 0.5: through 360, not back through 180
        {0, 180, 1800, 180, true},   // delta +180 (p = 1)
        {0, 181, 1790, -179, true},  // delta -179 (p = 1)
        {10, 370, 100, 10, false},   // the same angle: no change
        {720, 30, 3000, 750, true},  // from is not wrapped before or after
    };
    for (const auto& c : cases) {
        Clock clock;
        float from = c.from;
        EXPECT_EQ(MbMath::LerpAngle_bySpeed(&from, c.to, c.speed), c.moves) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(from, c.expected) << c.from << " -> " << c.to;
    }
    // The shortest turn lies above -180 and up to 180 inclusive, so a half turn goes the positive
    // way and one degree more flips the sign.
    EXPECT_FLOAT_EQ(MbMath::ShortestAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(MbMath::ShortestAngle(0, 181), -179);
}

TEST(MbMathVectors, MoveAlongTheStraightLineAtTheSpeed) {
    Clock clock;
    float portion = 0;
    Vec3 v3 = MbMath::LerpBySpeed(Vec3{0, 0, 0}, Vec3{0, 3, 4}, 10, portion);  // length 5, p = 0.2
    EXPECT_FLOAT_EQ(portion, 0.2f);
    EXPECT_FLOAT_EQ(v3.y, 0.6f);
    EXPECT_FLOAT_EQ(v3.z, 0.8f);
    // This form takes the target as two separate numbers. The length is 5 again, so the portion is
    // 0.2 and 3 becomes 0.6.
    Vec2 v2 = MbMath::LerpBySpeed(Vec2{0, 0}, 3, 4, 10);
    EXPECT_FLOAT_EQ(v2.x, 0.6f);
    EXPECT_FLOAT_EQ(v2.y, 0.8f);
    Vec4 v4 = MbMath::LerpBySpeed(Vec4{0, 0, 0, 0}, Vec4{1, 1, 1, 1}, 10);  // length 2, p = 0.5
    EXPECT_EQ(v4, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
    // A negative speed would normally give portion 0, but the zero distance is tested first and
    // counts as arrived.
    EXPECT_EQ(MbMath::LerpBySpeed(Vec3{1, 2, 3}, Vec3{1, 2, 3}, -1), (Vec3{1, 2, 3}));  // zero distance: the target
}

TEST(MbMathRotations, OppositeSignsAreTheSameRotationAndArriveAtOnce) {
    Clock clock;
    Quat to = Quat::euler(0, 90, 0);
    // Negating all four components leaves the rotation the same, so the angle must be 0 even
    // though the components differ.
    Quat negated{-to.x, -to.y, -to.z, -to.w};  // dot with `to` is -1
    EXPECT_EQ(MbMath::AngleBetween(negated, to), 0.0f);
    float portion = 0;
    // The result is the target with its own signs, not the negated start.
    EXPECT_EQ(MbMath::LerpBySpeed(negated, to, 1, portion), to);
    EXPECT_EQ(portion, 1.0f);

    // 90 degrees at 450 degrees per second: half way.
    Quat half = MbMath::LerpBySpeed(Quat::identity(), to, 450, portion);
    EXPECT_FLOAT_EQ(portion, 0.5f);
    // Compared by angle with a small tolerance, which leaves room for rounding in the single
    // components.
    EXPECT_NEAR(dw::angle(half, Quat::euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST(MbMathColors, DistancesAndWhichComponentsMove) {
    Clock clock;
    Color from{0, 0, 0, 0.3f}, to{1, 1, 1, 1};
    // The channel differences are added up, 1 + 1 + 1 = 3, and not taken as a straight-line
    // length, which would be about 1.73.
    EXPECT_FLOAT_EQ(MbMath::DistanceRgb(from, to), 3);
    // The colour sum is weighted by 0.33 and the alpha difference added in full: 0.99 + 0.7 =
    // 1.69.
    EXPECT_FLOAT_EQ(MbMath::DistanceRgba(from, to), 3 * 0.33f + 0.7f);

    float portion = 0;
    Color rgb = MbMath::LerpRgb(from, to, 15, portion);  // distance 3: p = 0.5
    EXPECT_FLOAT_EQ(portion, 0.5f);
    EXPECT_EQ(rgb, (Color{0.5f, 0.5f, 0.5f, 0.3f}));  // alpha stays
    // Alpha moves here too, but the portion still comes from the colour distance of 3: 1.5 / 3 =
    // 0.5, so alpha becomes 0.65. With the distance of 1.69 it would be about 0.92.
    Color all = MbMath::LerpBySpeed(from, to, 15);
    EXPECT_FLOAT_EQ(all.a, 0.3f + 0.7f * 0.5f);
    Color rgba = MbMath::LerpRgba(from, to, 100, portion);  // p capped at 1
    EXPECT_EQ(rgba, to);
}

TEST(MbMathGraphics, AlphaAndColourOfUiGraphicsMoveAndSkipAbsentOnes) {
    Clock clock;
    testing_support::WorldFixture w;
    auto& a = w.world->createObject("a").addComponent<dw::Image>();
    auto& b = w.world->createObject("b").addComponent<dw::Image>();
    a.color = {0.2f, 0.4f, 0.6f, 0};
    b.color = {1, 1, 1, 1};  // already there

    // The cast picks the overload, as a bare nullptr would also fit the vector form.
    EXPECT_FALSE(MbMath::IsLerpingAlphaBySpeed(static_cast<dw::Graphic*>(nullptr), 1, 1));
    std::vector<dw::Graphic*> graphics{&a, nullptr, &b};
    // One graphic still on its way is enough for true, even with a null entry and one that has
    // already arrived.
    EXPECT_TRUE(MbMath::IsLerpingAlphaBySpeed(graphics, 1, 5));  // a moves 0.5 of the way
    EXPECT_FLOAT_EQ(a.color.a, 0.5f);
    EXPECT_EQ(a.color.r, 0.2f);
    // Unlike the float form above, this one returns false on the very step that arrives, so the
    // value changes although the answer is false.
    EXPECT_FALSE(MbMath::IsLerpingAlphaBySpeed(graphics, 1, 5));  // a arrives on this step
    EXPECT_EQ(a.color.a, 1.0f);
    std::vector<dw::Graphic*> empty;
    EXPECT_FALSE(MbMath::IsLerpingAlphaBySpeed(empty, 1, 5));
    EXPECT_FALSE(MbMath::IsLerpingAlphaBySpeed(static_cast<std::vector<dw::Graphic*>*>(nullptr), 1, 5));
    std::vector<dw::Ref<dw::Graphic>> refs{dw::Ref<dw::Graphic>(a)};
    EXPECT_FALSE(MbMath::IsLerpingAlphaBySpeed(refs, 1, 5));

    EXPECT_FALSE(MbMath::IsLerpingRgbBySpeed(nullptr, Color::black(), 1));
    b.color = {1, 1, 1, 0.25f};
    // The target alpha of 1 is ignored and 0.25 stays. The step is 15 * 0.1 = 1.5 of a distance of
    // 3.
    EXPECT_TRUE(MbMath::IsLerpingRgbBySpeed(&b, Color{0, 0, 0, 1}, 15));  // distance 3, p = 0.5
    EXPECT_EQ(b.color, (Color{0.5f, 0.5f, 0.5f, 0.25f}));
    EXPECT_FALSE(MbMath::IsLerpingRgbBySpeed(&b, Color{0, 0, 0, 1}, 100));  // arrives: p = 1
    EXPECT_EQ(b.color, (Color{0, 0, 0, 0.25f}));
}
