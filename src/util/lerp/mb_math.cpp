#include "util/lerp/mb_math.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/time_source.hpp"

namespace util::MbMath {

namespace {
constexpr float kSmallestPositive = std::numeric_limits<float>::denorm_min();
constexpr float kRgbWeight = 0.33f;
constexpr float kSameRotation = 0.999999f;  // 0.99999899 in single precision
constexpr float kRadToDegrees = 57.29578f;

// p already in 0..1 (or NaN, which leaves the value as the sum gives it).
float step(float from, float to, float p) { return p >= 1 ? to : from + (to - from) * p; }
}  // namespace

float MoveBy(float from, float to, float p) { return step(from, to, dw::clamp01(p)); }
dw::Vec2 MoveBy(dw::Vec2 from, dw::Vec2 to, float p) {
    p = dw::clamp01(p);
    return {step(from.x, to.x, p), step(from.y, to.y, p)};
}
dw::Vec3 MoveBy(dw::Vec3 from, dw::Vec3 to, float p) {
    p = dw::clamp01(p);
    return {step(from.x, to.x, p), step(from.y, to.y, p), step(from.z, to.z, p)};
}
dw::Vec4 MoveBy(dw::Vec4 from, dw::Vec4 to, float p) {
    p = dw::clamp01(p);
    return {step(from.x, to.x, p), step(from.y, to.y, p), step(from.z, to.z, p), step(from.w, to.w, p)};
}
dw::Color MoveBy(dw::Color from, dw::Color to, float p) {
    p = dw::clamp01(p);
    return {step(from.r, to.r, p), step(from.g, to.g, p), step(from.b, to.b, p), step(from.a, to.a, p)};
}

float SpeedToPortion(float speed, float dist) {
    if (dist == 0) return 1;
    float p = dw::timeSource().deltaTime() * speed / std::fabs(dist);
    if (!(p >= 0)) return 0;  // negative, or NaN
    return p > 1 ? 1 : p;
}

bool SpeedToMinPortion(float speed, float dist, float& portion) {
    float p = SpeedToPortion(speed, dist);
    if (p < portion) {
        portion = p;
        return true;
    }
    return 1 - portion < kSmallestPositive && dist > 0;
}

bool IsLerpingBySpeed(float* from, float to, float speed) {
    assert(from);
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
    float delta = std::clamp(d - std::floor(d / 360.0f) * 360.0f, 0.0f, 360.0f);
    return delta > 180 ? delta - 360 : delta;
}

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
    float c = std::min(std::fabs(dw::dot(a, b)), 1.0f);
    return c > kSameRotation ? 0.0f : 2.0f * std::acos(c) * kRadToDegrees;
}

dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed) {
    float portion;
    return LerpBySpeed(from, to, speed, portion);
}

dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed, float& portion) {
    portion = SpeedToPortion(speed, AngleBetween(from, to));
    return portion >= 1 ? to : dw::nlerp(from, to, portion);
}

float DistanceRgb(dw::Color a, dw::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

float DistanceRgba(dw::Color a, dw::Color b) { return DistanceRgb(a, b) * kRgbWeight + std::fabs(a.a - b.a); }

dw::Color LerpBySpeed(dw::Color from, dw::Color to, float speed) {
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
    return moved != alpha;
}

bool IsLerpingRgbBySpeed(dw::Graphic* graphic, dw::Color target, float speed) {
    if (!graphic) return false;
    float portion;
    graphic->color = LerpRgb(graphic->color, target, speed, portion);
    return portion < 1;
}

}  // namespace util::MbMath
