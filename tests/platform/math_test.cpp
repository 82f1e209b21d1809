/*
 * Checks vector, quaternion, matrix, smoothing, rounding and number-text functions against values
 * worked out by hand. The cases fix the conventions too: angles in degrees, forward along +z,
 * positive pitch turning it down, Euler angles read back from 0 up to but not including 360. Zero
 * vectors, a singular matrix, NaN and a zero time step have defined results as well. The tests
 * share no state, only a component-wise comparison.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/math/math.hpp"

using namespace dw;

namespace {
// EXPECT rather than ASSERT lets one call report all three components. A failure shows these
// lines, not the caller's.
void expectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerRotationsTurnForwardTowardRightAboutY) {
    expectVec(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    expectVec(Quat::euler(90, 0, 0) * Vec3::forward(), Vec3{0, -1, 0});  // pitch down
    expectVec(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Math, EulerAnglesReadBackInZeroTo360) {
    expectVec(Quat::euler(30, 45, 60).eulerAngles(), {30, 45, 60}, 1e-3f);
    expectVec(Quat::euler(-10, 0, 0).eulerAngles(), {350, 0, 0}, 1e-3f);
    expectVec(Quat::euler(0, -90, 0).eulerAngles(), {0, 270, 0}, 1e-3f);
    expectVec(Quat::lookRotation({1, 0, 0}).eulerAngles(), {0, 90, 0}, 1e-3f);
    expectVec(Quat::lookRotation({0, 0, -1}).eulerAngles(), {0, 180, 0}, 1e-3f);
    // No negative zero and no 360 from angles just below zero.
    for (Vec3 e : {Quat::identity().eulerAngles(), Quat::euler(-1e-6f, -1e-6f, -1e-6f).eulerAngles()})
        for (float a : {e.x, e.y, e.z}) {
            // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
            EXPECT_FALSE(std::signbit(a));
            // Adding 360 to -0.000001 gives exactly 360.0f, as floats near 360 lie about 0.00003
            // apart; wrapping alone does not keep the result below 360.
            EXPECT_LT(a, 360.0f);
        }
}

TEST(Math, SlerpHalfwayBetweenIdentityAndQuarterTurn) {
    // Halfway is a 45 degree turn, and a unit quaternion holds the sine and cosine of half its
    // angle, hence 22.5 below.
    Quat q = slerp(Quat::identity(), Quat::euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.y, 0.3826834f, 1e-5f);  // sin 22.5 degrees
    EXPECT_NEAR(q.z, 0, 1e-6f);
    EXPECT_NEAR(q.w, 0.9238795f, 1e-5f);  // cos 22.5 degrees
    // Clamped outside 0..1.
    EXPECT_EQ(slerp(Quat::identity(), Quat::euler(0, 90, 0), 2.0f).y,
              slerp(Quat::identity(), Quat::euler(0, 90, 0), 1.0f).y);
}

TEST(Math, AnglesBetweenVectorsAndRotations) {
    EXPECT_NEAR(angle(Vec3{1, 0, 0}, Vec3{0, 1, 0}), 90.0f, 1e-4f);
    EXPECT_NEAR(angle(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), 180.0f, 1e-4f);
    EXPECT_EQ(angle(Vec3{}, Vec3{1, 0, 0}), 0.0f);
    EXPECT_EQ(angle(Vec3{1e-8f, 0, 0}, Vec3{1, 0, 0}), 0.0f);  // squared-length product below 1e-15
    EXPECT_NEAR(angle(Quat::identity(), Quat::euler(0, 90, 0)), 90.0f, 1e-3f);
    // Exactly zero: a dot product one float step under 1, put through twice the arc cosine, would
    // already read as about 0.04 degrees.
    EXPECT_EQ(angle(Quat::euler(0, 10, 0), Quat::euler(0, 10, 0)), 0.0f);
}

TEST(Math, TurnTowardMovesAtMostRateTimesStep) {
    Quat target = Quat::euler(0, 90, 0);
    // 1400 degrees a second over a 0.02 s step: 28 degrees.
    EXPECT_NEAR(turnToward(Quat::identity(), target, 1400, 0.02f).eulerAngles().y, 28.0f, 1e-2f);
    // 250 degrees a second: 5 degrees.
    EXPECT_NEAR(turnToward(Quat::identity(), target, 250, 0.02f).eulerAngles().y, 5.0f, 1e-2f);
    // Never past the target; equal rotations give the target itself.
    EXPECT_EQ(turnToward(Quat::euler(0, 89, 0), target, 1400, 0.02f), target);
    EXPECT_EQ(turnToward(target, target, 10, 0.02f), target);
    EXPECT_NEAR(rotateTowards(Quat::identity(), target, 30).eulerAngles().y, 30.0f, 1e-2f);
}

TEST(Math, SmoothDampMatchesHandComputedStep) {
    // omega = 2, x = 0.2, e = 1 / (1 + 0.2 + 0.0192 + 0.00188) = 0.818947
    float v = 0;
    // The offset from the target is -10 and (0 + 2 * -10) * 0.1 = -2, so out is 10 + (-10 - 2) *
    // e, about 0.173, and v is (0 - 2 * -2) * e, about 3.276.
    float out = smoothDamp(0.0f, 10.0f, v, 1.0f, INFINITY, 0.1f);
    EXPECT_NEAR(out, 10.0f - 12.0f * 0.818947f, 1e-4f);
    EXPECT_NEAR(v, 4.0f * 0.818947f, 1e-4f);

    Vec3 vel;
    Vec3 p = smoothDamp(Vec3{}, Vec3{10, 0, 0}, vel, 1.0f, INFINITY, 0.1f);
    EXPECT_NEAR(p.x, out, 1e-4f);
    EXPECT_NEAR(vel.x, v, 1e-4f);
}

TEST(Math, SmoothDampSettlesWithoutOvershootAndSurvivesZeroStep) {
    Vec3 vel, p;
    for (int i = 0; i < 400; ++i) {
        p = smoothDamp(p, Vec3{3, 0, -4}, vel, 0.3f, INFINITY, 0.02f);
        ASSERT_LE(p.x, 3.0f + 1e-5f);
        ASSERT_GE(p.z, -4.0f - 1e-5f);
    }
    expectVec(p, {3, 0, -4}, 1e-3f);
    // The target has jumped, but no time passes, so the position must stay; a NaN from dividing by
    // the step would fail here.
    Vec3 still = smoothDamp(p, Vec3{100, 0, 0}, vel, 0.3f, INFINITY, 0.0f);
    EXPECT_EQ(still, p);
}

TEST(Math, RoundingGoesHalfToEven) {
    struct Case {
        float in;
        int32_t out;
    };
    for (Case c : {Case{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2}, {2.4999f, 2}, {-0.6f, -1}})
        EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(roundToInt(NAN), INT_MIN);
    EXPECT_EQ(roundToInt(3e9f), INT_MIN);
    EXPECT_EQ(roundToInt(INFINITY), INT_MIN);
}

TEST(Math, NumberPatternsUseSevenDigitsThenHalfAwayFromZero) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // 1.05f is stored slightly below 1.05, so rounding it directly to one decimal would give 1.0;
    // seven digits first make it 1.050000, which then goes up to 1.1. Trailing zeros are dropped,
    // and a negative value that rounds to zero loses its sign.
    const Case cases[] = {
        {1.05f, 1, "1.1"},     {1.234f, 1, "1.2"},    {1.05f, 2, "1.05"},
        {2.25f, 2, "2.25"},    {12.345f, 2, "12.35"}, {12.345f, 1, "12.3"},
        {1.0f, 1, "1"},        {1.99f, 1, "2"},       {0.0f, 2, "0"},
        {999.999f, 2, "1000"}, {-1.25f, 1, "-1.3"},   {-0.04f, 1, "0"},
        {0.001f, 2, "0"},      {0.005f, 2, "0.01"},   {123456789.0f, 1, "123456800"},
        {999.999f, 1, "1000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDecimals(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    EXPECT_EQ(formatDecimals(NAN, 1), "NaN");
    EXPECT_EQ(formatDecimals(-INFINITY, 1), "-Infinity");
}

TEST(Math, MatrixInverseUndoesTransform) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
    Vec3 p{0.5f, -1, 4};
    expectVec(m.inverse().transformPoint(m.transformPoint(p)), p, 1e-4f);
    // A zero determinant has no inverse; the zero matrix comes back instead of infinities or NaN.
    EXPECT_EQ(Mat4::zero().inverse(), Mat4::zero());
}

TEST(Math, NormalisingTinyVectorsGivesZero) {
    EXPECT_EQ(Vec3(1e-6f, 0, 0).normalized(), Vec3::zero());
    expectVec(Vec3(3, 0, 4).normalized(), {0.6f, 0, 0.8f});
}
