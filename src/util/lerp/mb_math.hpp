// MbMath: moving values toward targets at a speed limit instead of by a fixed fraction.
//
// Each call covers at most (frame time x speed) of the remaining distance, measured in the value's own units
// (units, degrees, colour steps), and never overshoots: the portion p = frame time x speed / |distance| is clamped
// to 0..1, a zero distance gives p = 1 and a negative speed p = 0. The frame time is read from dw::timeSource() at
// the moment of the call (or once for a whole group of linked values, see FrameClock). Nothing here allocates.
//
// In-place forms take the value by pointer: C++ cannot tell `LerpBySpeed(float& from, ...)` from the
// value-returning `LerpBySpeed(float from, ...)` at the call site. A null pointer is a caller's mistake (asserted).
#pragma once

#include <cassert>
#include <concepts>
#include <iterator>

#include <cmath>
#include <limits>

#include "platform/math/math.hpp"
#include "platform/system/time_source.hpp"
#include "platform/ui/widgets.hpp"
#include "util/lerp/iterable.hpp"

namespace util::MbMath {

// The frame time and whether the application plays, as read at the moment; a FrameClock in scope holds them read
// once for every value of a group (they cannot change while one frame's group is lerped).
namespace detail {
struct HeldClock {
    float deltaTime = 0;
    bool playing = true;
    bool valid = false;
};
}  // namespace detail
class FrameClock {
public:
    FrameClock() : previous_(held_) {
        const dw::TimeSource& time = dw::timeSource();
        held_ = {time.deltaTime(), time.isPlaying(), true};
    }
    ~FrameClock() { held_ = previous_; }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    static float DeltaTime() { return held_.valid ? held_.deltaTime : dw::timeSource().deltaTime(); }
    static bool Playing() { return held_.valid ? held_.playing : dw::timeSource().isPlaying(); }

private:
    using Held = detail::HeldClock;
    static inline Held held_;
    Held previous_;
};

// The fraction of `dist` that `speed` covers in this frame: 1 when `dist` is 0, else frame time x speed / |dist|
// clamped to 0..1 (a NaN product, as from an infinite speed over a zero frame time, counts as no movement).
// Inline, like the other helpers the per-frame lerping calls for every value.
inline float SpeedToPortion(float speed, float dist) {
    if (dist == 0) return 1;
    float p = FrameClock::DeltaTime() * speed / std::fabs(dist);
    if (!(p >= 0)) return 0;  // negative, or NaN
    return p > 1 ? 1 : p;
}
// The same portion, kept in `portion` when smaller (true then). When it is not smaller the result is true only
// while `portion` is still 1 and `dist` > 0: the value confirms an untouched portion.
inline bool SpeedToMinPortion(float speed, float dist, float& portion) {
    float p = SpeedToPortion(speed, dist);
    if (p < portion) {
        portion = p;
        return true;
    }
    return 1 - portion < std::numeric_limits<float>::denorm_min() && dist > 0;
}

// from + (to - from) x p with p clamped to 0..1, component by component, and the target itself at p = 1 (the sum
// need not give it exactly in floating point, and arrival tests compare for equality).
namespace detail {
// p already in 0..1 (or NaN, which leaves the value as the sum gives it).
inline float step(float from, float to, float p) { return p >= 1 ? to : from + (to - from) * p; }
}  // namespace detail
inline float MoveBy(float from, float to, float p) { return detail::step(from, to, dw::clamp01(p)); }
inline dw::Vec2 MoveBy(dw::Vec2 from, dw::Vec2 to, float p) {
    p = dw::clamp01(p);
    return {detail::step(from.x, to.x, p), detail::step(from.y, to.y, p)};
}
inline dw::Vec3 MoveBy(dw::Vec3 from, dw::Vec3 to, float p) {
    p = dw::clamp01(p);
    return {detail::step(from.x, to.x, p), detail::step(from.y, to.y, p), detail::step(from.z, to.z, p)};
}
inline dw::Vec4 MoveBy(dw::Vec4 from, dw::Vec4 to, float p) {
    p = dw::clamp01(p);
    return {detail::step(from.x, to.x, p), detail::step(from.y, to.y, p), detail::step(from.z, to.z, p),
            detail::step(from.w, to.w, p)};
}
inline dw::Color MoveBy(dw::Color from, dw::Color to, float p) {
    p = dw::clamp01(p);
    return {detail::step(from.r, to.r, p), detail::step(from.g, to.g, p), detail::step(from.b, to.b, p),
            detail::step(from.a, to.a, p)};
}

// --- floats ---
// False and no change when *from == to; otherwise moves *from and returns true (also on the step that arrives).
bool IsLerpingBySpeed(float* from, float to, float speed);
// *from == to: portion = 1, false. Otherwise portion = p, *from moves, true.
bool LerpBySpeed(float* from, float to, float speed, float& portion);
float LerpBySpeed(float from, float to, float speed);
float LerpBySpeed(float from, float to, float speed, float& portion);
// Turns *from (degrees) toward `to` along the shorter way, speed in degrees per second; *from is not wrapped into
// 0..360 afterwards. False and no change when the shortest difference is (almost) zero.
bool LerpAngle_bySpeed(float* from, float to, float speed);
// The shortest signed difference from `from` to `to` in degrees, in (-180, 180].
float ShortestAngle(float from, float to);

// --- vectors and rotations (distance: Euclidean length; for rotations the angle between them in degrees) ---
dw::Vec2 LerpBySpeed(dw::Vec2 from, float toX, float toY, float speed);
dw::Vec2 LerpBySpeed(dw::Vec2 from, dw::Vec2 to, float speed);
dw::Vec2 LerpBySpeed(dw::Vec2 from, dw::Vec2 to, float speed, float& portion);
dw::Vec3 LerpBySpeed(dw::Vec3 from, dw::Vec3 to, float speed);
dw::Vec3 LerpBySpeed(dw::Vec3 from, dw::Vec3 to, float speed, float& portion);
dw::Vec4 LerpBySpeed(dw::Vec4 from, dw::Vec4 to, float speed);
dw::Vec4 LerpBySpeed(dw::Vec4 from, dw::Vec4 to, float speed, float& portion);
// Normalised linear interpolation along the shorter arc.
dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed);
dw::Quat LerpBySpeed(const dw::Quat& from, const dw::Quat& to, float speed, float& portion);
// Angle in degrees between two rotations: 0 when |dot| > 0.99999899 (so q and -q are at angle 0).
float AngleBetween(const dw::Quat& a, const dw::Quat& b);

// --- colours ---
// |dr| + |dg| + |db|.
inline float DistanceRgb(dw::Color a, dw::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}
// (|dr| + |dg| + |db|) x 0.33 + |da|.
inline float DistanceRgba(dw::Color a, dw::Color b) { return DistanceRgb(a, b) * 0.33f + std::fabs(a.a - b.a); }
// All four components move (distance: DistanceRgb).
dw::Color LerpBySpeed(dw::Color from, dw::Color to, float speed);
// r, g and b move; alpha stays that of `from` (distance: DistanceRgb).
dw::Color LerpRgb(dw::Color from, dw::Color to, float speed, float& portion);
// All four components move (distance: DistanceRgba).
dw::Color LerpRgba(dw::Color from, dw::Color to, float speed, float& portion);

// --- UI graphics (absent graphics are skipped) ---
// Moves the graphic's alpha toward `alpha` (r, g, b kept); true while the moved alpha still differs from it.
bool IsLerpingAlphaBySpeed(dw::Graphic* graphic, float alpha, float speed);
// Every graphic of the list (Graphic*, Ref<Graphic>...); true when any is still moving. False for an absent or
// empty list. Walks the list once.
template <Iterable L>
bool IsLerpingAlphaBySpeed(L& graphics, float alpha, float speed);
template <Iterable L>
bool IsLerpingAlphaBySpeed(L* graphics, float alpha, float speed) {
    return graphics && IsLerpingAlphaBySpeed(*graphics, alpha, speed);
}
// Moves the graphic's r, g, b toward `target`'s (LerpRgb); true while this step did not arrive (p < 1).
bool IsLerpingRgbBySpeed(dw::Graphic* graphic, dw::Color target, float speed);

// --- template definitions ---

template <Iterable L>
bool IsLerpingAlphaBySpeed(L& graphics, float alpha, float speed) {
    bool any = false;
    for (auto& g : graphics) {
        dw::Graphic* graphic = nullptr;
        if constexpr (std::convertible_to<decltype(g), dw::Graphic*>) graphic = g;
        else graphic = g.get();  // Ref<Graphic>, smart pointers
        if (IsLerpingAlphaBySpeed(graphic, alpha, speed)) any = true;
    }
    return any;
}

}  // namespace util::MbMath
