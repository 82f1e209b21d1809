/*
 * Moves floats, angles, vectors, rotations and colours toward a target by a step limited by speed.
 * The moving functions measure the remaining distance, let SpeedToPortion turn it into a fraction
 * for the current frame time, and apply that fraction to the value. No progress is stored here, so
 * the caller passes the moved value back in on the next frame, and a second call in the same frame
 * moves it further.
 */
#include "util/lerp/mb_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util::MbMath {

namespace {
constexpr float kSmallestPositive = std::numeric_limits<float>::denorm_min();
// A cosine of half the angle: 2 x acos(0.999999) is about 0.16 degrees, so rotations closer than
// that count as equal and the next step lands on the target.
constexpr float kSameRotation = 0.999999f;  // 0.99999899 in single precision
constexpr float kRadToDegrees = 57.29578f;
using detail::step;
}  // namespace

bool IsLerpingBySpeed(float* from, float to, float speed) {
    assert(from);
    // Exact comparison is enough because step returns `to` itself once the portion reaches 1.
    if (*from == to) return false;
    *from = step(*from, to, SpeedToPortion(speed, *from - to));
    return true;
}

bool LerpBySpeed(float* from, float to, float speed, float& portion) {
    assert(from);
    if (*from == to) {
        portion = 1;
        return false;
    }
    portion = SpeedToPortion(speed, *from - to);
    *from = step(*from, to, portion);
    return true;
}

float LerpBySpeed(float from, float to, float speed) { return step(from, to, SpeedToPortion(speed, from - to)); }

float LerpBySpeed(float from, float to, float speed, float& portion) {
    portion = SpeedToPortion(speed, from - to);
    return MoveBy(from, to, portion);
}

float ShortestAngle(float from, float to) {
    float d = to - from;
    // Wraps the difference into 0..360: from 350 to 10, d = -340 becomes 20; from 10 to 350, 340
    // becomes -20 below. The clamp absorbs rounding at the ends.
    float delta = std::clamp(d - std::floor(d / 360.0f) * 360.0f, 0.0f, 360.0f);
    return delta > 180 ? delta - 360 : delta;
}

// Adds to the angle instead of assigning `to`: 350 turning toward 10 ends near 370, which
// ShortestAngle then sees as no difference.
bool LerpAngle_bySpeed(float* from, float to, float speed) {
    assert(from);
    float delta = ShortestAngle(*from, to);
    if (std::fabs(delta) <= kSmallestPositive) return false;
    *from += SpeedToPortion(speed, std::fabs(delta)) * delta;
    return true;
}

dw::Vec2 LerpBySpeed(dw::Vec2 from, float toX, float toY, float speed) { return LerpBySpeed(from, {toX, toY}, speed); }

dw::Vec2 LerpBySpeed(dw::Vec2 from, dw::Vec2 to, float speed) {
    float portion;
    return LerpBySpeed(from, to, speed, portion);
}

dw::Vec2 LerpBySpeed(dw::Vec2 from, dw::Vec2 to, float speed, float& portion) {
    // One portion from the full length serves both components, so the path is straight and they
    // arrive together.
    portion = SpeedToPortion(speed, (from - to).length());
    return MoveBy(from, to, portion);
}

dw::Vec3 LerpBySpeed(dw::Vec3 from, dw::Vec3 to, float speed) {
    float portion;
    return LerpBySpeed(from, to, speed, portion);
}

dw::Vec3 LerpBySpeed(dw::Vec3 from, dw::Vec3 to, float speed, float& portion) {
    portion = SpeedToPortion(speed, (from - to).length());
    return MoveBy(from, to, portion);
}

dw::Vec4 LerpBySpeed(dw::Vec4 from, dw::Vec4 to, float speed) {
    float portion;
    return LerpBySpeed(from, to, speed, portion);
}

dw::Vec4 LerpBySpeed(dw::Vec4 from, dw::Vec4 to, float speed, float& portion) {
    portion = SpeedToPortion(speed, (from - to).length());
    return MoveBy(from, to, portion);
}

float AngleBetween(const dw::Quat& a, const dw::Quat& b) {
    // For unit quaternions the dot is the cosine of half the angle, hence the doubling below:
    // 0.7071 gives 90 degrees.
    float c = std::min(std::fabs(dw::dot(a, b)), 1.0f);
    return c > kSameRotation ? 0.0f : 2.0f * std::acos(c) * kRadToDegrees;
}

dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed) {
    float portion;
    return LerpBySpeed(from, to, speed, portion);
}

dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed, float& portion) {
    portion = SpeedToPortion(speed, AngleBetween(from, to));
    // Returning `to` avoids the rounding or flipped sign nlerp could leave on arrival.
    return portion >= 1 ? to : dw::nlerp(from, to, portion);
}

dw::Color LerpBySpeed(dw::Color from, dw::Color to, float speed) {
    // Alpha follows the RGB portion: when r, g and b already match, the distance is 0 and alpha
    // takes its target at once.
    return MoveBy(from, to, SpeedToPortion(speed, DistanceRgb(from, to)));
}

dw::Color LerpRgb(dw::Color from, dw::Color to, float speed, float& portion) {
    portion = SpeedToPortion(speed, DistanceRgb(from, to));
    return {step(from.r, to.r, portion), step(from.g, to.g, portion), step(from.b, to.b, portion), from.a};
}

dw::Color LerpRgba(dw::Color from, dw::Color to, float speed, float& portion) {
    portion = SpeedToPortion(speed, DistanceRgba(from, to));
    return MoveBy(from, to, portion);
}

bool IsLerpingAlphaBySpeed(dw::Graphic* graphic, float alpha, float speed) {
    if (!graphic) return false;
    float moved = LerpBySpeed(graphic->color.a, alpha, speed);
    graphic->setAlpha(moved);
    // False already on the call that arrives, unlike the pointer form of IsLerpingBySpeed.
    return moved != alpha;
}

bool IsLerpingRgbBySpeed(dw::Graphic* graphic, dw::Color target, float speed) {
    if (!graphic) return false;
    float portion;
    graphic->color = LerpRgb(graphic->color, target, speed, portion);
    return portion < 1;
}

}  // namespace util::MbMath
