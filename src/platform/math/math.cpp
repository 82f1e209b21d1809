/*
 * Carries out the arithmetic behind the engine's vectors, quaternions, matrices, smoothing steps
 * and number text, in functions that keep no state between calls; the smoothing velocity belongs
 * to the caller. Vec3::normalized turns a very short vector into an exact zero, and the rotation
 * builders test for that zero to fall back to identity. Products of quaternions and of matrices
 * act right operand first, so euler and trs depend on the order of their factors. Angles enter and
 * leave as degrees and become radians only around the trigonometric calls.
 */
#include "platform/math/math.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/math/float_text.hpp"

namespace dw {

// The zero result is exact, so angleAxis, lookRotation and fromToRotation can detect a degenerate
// direction with sqrLength() == 0.
Vec3 Vec3::normalized() const {
    float len = length();
    if (len > 1e-5f) return *this / len;
    return zero();
}

// --- quaternions ---

Quat operator*(const Quat& a, const Quat& b) {
    // Hamilton product: rotating by a * b turns by b first and then by a. It is not commutative.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expands q into its rotation matrix and multiplies v by it. The formula holds for unit
// quaternions; another length would distort the result.
Vec3 rotateTurned(const Quat& q, Vec3 v) {
    float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

// A quaternion stores half the turn: 90 degrees about up gives about (0, 0.707, 0, 0.707), which
// takes forward to right. The axis may have any length, but one too short to normalise gives
// identity.
Quat Quat::angleAxis(float deg, Vec3 axis) {
    Vec3 n = axis.normalized();
    if (n.sqrLength() == 0) return identity();
    float half = deg * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    Quat qx = angleAxis(xDeg, Vec3::right());
    Quat qy = angleAxis(yDeg, Vec3::up());
    Quat qz = angleAxis(zDeg, Vec3::forward());
    // The rightmost factor acts first, giving Z, X, Y. eulerAngles decomposes this same order, so
    // the two must change together.
    return qy * qx * qz;
}

Quat Quat::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    // Dividing by a length this close to zero would give huge or non-finite components, so
    // identity stands in.
    if (len < 1e-12f) return identity();
    return {x / len, y / len, z / len, w / len};
}

Vec3 Quat::forward() const { return *this * Vec3::forward(); }
Vec3 Quat::right() const { return *this * Vec3::right(); }
Vec3 Quat::up() const { return *this * Vec3::up(); }

// Converts three perpendicular unit axes to a quaternion. One component comes from a square root
// and the others are divided by it, so the branches pick a component that is not near zero.
static Quat fromBasis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns of the rotation matrix are the rotated right, up and forward axes.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        // Here s is 4w. For the identity basis the trace is 3, so s = 4 and w = 1.
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // Here s is 4x. A half turn about X has diagonal (1, -1, -1), so s = 4 and x = 1, while w,
        // which the first branch would divide by, is 0.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    // Removes the rounding error left by axes that are only nearly perpendicular or unit length.
    return q.normalized();
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0) return identity();
    // The operand order fixes the handedness: up × forward gives +X right, and forward × right
    // below gives up again. Swapping either pair would mirror the basis.
    Vec3 r = cross(up, f);
    if (r.sqrLength() < 1e-12f) {
        // Up is parallel to forward: any perpendicular right axis will do.
        r = cross(std::fabs(f.y) < 0.9f ? Vec3::up() : Vec3::forward(), f);
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    return fromBasis(r, u, f);
}

// Shortest rotation between two directions; their lengths do not matter. Forward to right has d =
// 0 and cross product (0, 1, 0), so (0, 1, 0, 1) normalises to 90 degrees about Y.
Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    if (a.sqrLength() == 0 || b.sqrLength() == 0) return identity();
    float d = dot(a, b);
    if (d > 1 - 1e-6f) return identity();
    // For opposite directions both the cross product and 1 + d vanish, so an axis perpendicular to
    // a is chosen instead. Crossing with right fails when a lies along X, hence the second try
    // with up.
    if (d < -1 + 1e-6f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (axis.sqrLength() < 1e-6f) axis = cross(Vec3::up(), a);
        return angleAxis(180, axis);
    }
    Vec3 c = cross(a, b);
    // The cross product has length sin θ and d is cos θ; sin θ / (1 + cos θ) = tan(θ / 2), so
    // normalising yields the half-angle form without trigonometric calls.
    return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which has to become 0 to
    // stay inside the range.
    if (r >= 360.0f) r -= 360.0f;
    return r == 0 ? 0.0f : r;  // -0 reads back as 0, so dumps and comparisons see [0, 360)
}

Vec3 Quat::eulerAngles() const {
    // The matrix formulas below hold only for a unit quaternion.
    Quat q = normalized();
    // Entries of the rotation matrix R = Ry * Rx * Rz that the decomposition needs.
    float r12 = 2 * (q.y * q.z - q.w * q.x);
    float r02 = 2 * (q.x * q.z + q.w * q.y);
    float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float r10 = 2 * (q.x * q.y + q.w * q.z);
    float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float r20 = 2 * (q.x * q.z - q.w * q.y);
    // r12 equals -sin(x). Rounding can push it slightly past 1, where asin would return NaN.
    float sx = clamp(-r12, -1.0f, 1.0f);
    float ex = std::asin(sx);
    float ey, ez;
    // The limit corresponds to a pitch of about 89.7 degrees. Beyond it cos(x) is nearly 0, and it
    // scales all four entries used here, so atan2 would work on little more than rounding noise.
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        // Gimbal lock: put the whole turn on Y.
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    // asin yields -90..90, so a negative pitch comes out wrapped: -30 reads as 330.
    return {wrap360(ex * kRadToDeg), wrap360(ey * kRadToDeg), wrap360(ez * kRadToDeg)};
}

float angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. The cap keeps
    // acos in its domain.
    float d = std::min(std::fabs(dot(a, b)), 1.0f);
    // Turns below roughly 0.16 degrees count as 0, which makes rotateTowards and turnToward finish
    // on the target itself.
    if (d > 1 - 1e-6f) return 0;
    return std::acos(d) * 2 * kRadToDeg;
}

Quat slerpUnclamped(const Quat& a, const Quat& b0, float t) {
    Quat b = b0;
    float c = dot(a, b);
    // Negating b keeps its rotation but puts it on the near side of a, so the path takes the
    // shorter arc.
    if (c < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    float wa, wb;
    // Below about 3.6 degrees of turn sin(theta) gets small and the division loses accuracy;
    // linear weights are practically the same there.
    if (c > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(std::min(c, 1.0f));
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// The ends return the inputs unchanged, without the renormalising that slerpUnclamped does.
Quat slerp(const Quat& a, const Quat& b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    return slerpUnclamped(a, b, t);
}

// Blends components linearly and renormalises, which avoids trigonometry but makes the turning
// speed uneven along the arc.
Quat nlerp(const Quat& a, const Quat& b0, float t) {
    t = clamp01(t);
    Quat b = b0;
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float a = angle(from, to);
    if (a == 0) return to;
    // With 90 degrees to go and maxDegrees 30 the fraction is 1/3. Only the upper end is capped: a
    // negative maxDegrees extrapolates away from the target.
    return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / a));
}

Quat turnToward(const Quat& current, const Quat& target, float degreesPerSecond, float dt) {
    if (std::fabs(dot(current, target)) > 1 - 1e-6f) return target;
    float a = angle(current, target);
    if (a == 0) return target;
    // At 180 degrees per second and dt 0.1, a gap of 90 degrees gives 18 / 90 = 0.2. A zero or
    // negative fraction makes slerp return current.
    float fraction = degreesPerSecond * dt / a;
    if (fraction >= 1) return target;
    return slerp(current, target, fraction);
}

// --- matrices ---

bool Mat4::operator==(const Mat4& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

Mat4 Mat4::zero() {
    // A default Mat4 is the identity, so every element has to be overwritten.
    Mat4 r;
    std::fill(std::begin(r.m), std::end(r.m), 0.0f);
    return r;
}

Mat4 Mat4::translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::scaling(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// Each column is the image of one axis under q, which is how a matrix acting on column vectors
// encodes a rotation.
Mat4 Mat4::rotation(const Quat& q) {
    Mat4 r;
    Vec3 c0 = q * Vec3::right(), c1 = q * Vec3::up(), c2 = q * Vec3::forward();
    r.at(0, 0) = c0.x;
    r.at(1, 0) = c0.y;
    r.at(2, 0) = c0.z;
    r.at(0, 1) = c1.x;
    r.at(1, 1) = c1.y;
    r.at(2, 1) = c1.z;
    r.at(0, 2) = c2.x;
    r.at(1, 2) = c2.y;
    r.at(2, 2) = c2.z;
    return r;
}

// On column vectors the rightmost factor acts first: scale, then rotate, then translate.
Mat4 Mat4::trs(Vec3 t, const Quat& q, Vec3 s) { return translation(t) * rotation(q) * scaling(s); }

// The -1 in the last row makes w = -z, so the view looks down -Z, unlike Quat::forward. With near
// 1 and far 3 the depth terms are -2 and -3: z = -1 maps to -1 / 1 = -1 and z = -3 to 3 / 3 = 1.
// Zero aspect or equal planes use fallback values instead of dividing by zero.
Mat4 Mat4::perspective(float fovDeg, float aspect, float nearZ, float farZ) {
    Mat4 r = zero();
    float f = 1.0f / std::tan(fovDeg * kDegToRad * 0.5f);
    float depth = nearZ - farZ;
    r.at(0, 0) = aspect != 0 ? f / aspect : f;
    r.at(1, 1) = f;
    r.at(2, 2) = depth != 0 ? (farZ + nearZ) / depth : -1;
    r.at(2, 3) = depth != 0 ? 2 * farZ * nearZ / depth : 0;
    r.at(3, 2) = -1;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r = Mat4::zero();
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    // Affine matrices leave w at 1 and skip the divide; a w of 0 has no finite point, so the
    // undivided coordinates are returned.
    if (r.w != 0 && r.w != 1) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::transformVector(Vec3 v) const {
    // With w = 0 the translation column contributes nothing. No perspective divide follows.
    Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Mat4 Mat4::transposed() const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) r.at(row, c) = at(c, row);
    return r;
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan elimination with partial pivoting, in double for accuracy.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = at(r, c);
            // The right half starts as the identity; the row operations that reduce the left half
            // to identity turn it into the inverse.
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The threshold is absolute, so an invertible matrix with extremely small scales also
        // counts as singular.
        if (std::fabs(a[pivot][col]) < 1e-12) return zero();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        // Clearing the column above as well as below the pivot removes the need for back
        // substitution.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Copied first because the loop below overwrites a[r][col] while the factor is still
            // needed.
            double f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    Mat4 res;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) res.at(r, c) = static_cast<float>(a[r][c + 4]);
    return res;
}

// --- scalars ---

float inverseLerp(float a, float b, float v) {
    if (a == b) return 0;
    // Also works for a descending range: from 10 to 0, v = 7.5 gives -2.5 / -10 = 0.25.
    return clamp01((v - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
    // Landing on the target once it is within one step prevents overshoot and jitter around it.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float repeat(float t, float length) {
    if (length == 0) return 0;
    // floor rather than truncation brings negatives into range: -90 with length 360 gives 270. The
    // clamp absorbs rounding, so the result can equal length itself.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
// Exactly 180 stays positive.
float deltaAngle(float currentDeg, float targetDeg) {
    float d = repeat(targetDeg - currentDeg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

bool approximately(float a, float b) {
    // The tolerance is relative to the larger magnitude, with a tiny floor near zero, so 0 and
    // 1e-30 still differ. Two equal infinities compare false, since their difference is NaN.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8);
}

// nearbyint follows the current floating-point rounding mode; halves go to even under the default
// one.
float roundHalfEven(float v) { return std::nearbyint(v); }

int32_t roundToInt(double v) {
    double r = std::nearbyint(v);
    // Written as a negated range test so that NaN, which fails both comparisons, also takes this
    // exit. Casting such values to int32_t would be undefined.
    if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX))) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Widening to double is exact and lets the upper limit be compared precisely, since float cannot
// represent INT32_MAX.
int32_t roundToInt(float v) { return roundToInt(static_cast<double>(v)); }

// --- vectors ---

Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
Vec2 lerp(Vec2 a, Vec2 b, float t) {
    t = clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
Vec4 lerp(Vec4 a, Vec4 b, float t) {
    t = clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float len = d.length();
    // The zero-length test protects the division below when maxDistance is negative.
    if (len <= maxDistance || len == 0) return target;
    return current + d / len * maxDistance;
}

Vec3 clampLength(Vec3 v, float maxLength) {
    float sq = v.sqrLength();
    // Squared lengths avoid a square root for vectors already short enough. (3, 4, 0) limited to
    // 2.5 is scaled by 2.5 / 5 = 0.5.
    if (sq > maxLength * maxLength && sq > 0) return v * (maxLength / std::sqrt(sq));
    return v;
}

float angle(Vec3 a, Vec3 b) {
    float prod = a.sqrLength() * b.sqrLength();
    if (prod < 1e-15f) return 0;
    // Rounding can take the cosine of parallel vectors just past 1, where acos gives NaN.
    float c = clamp(dot(a, b) / std::sqrt(prod), -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

Vec3 projectOnPlane(Vec3 v, Vec3 normal) {
    float sq = normal.sqrLength();
    if (sq < 1e-12f) return v;
    // Dividing by the squared length lets normal have any length: (1, 2, 3) against (0, 2, 0)
    // gives (1, 0, 3).
    return v - normal * (dot(v, normal) / sq);
}

// --- smoothing ---

float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    // Leaves velocity untouched too, and keeps the later division by dt valid.
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A rational approximation of exp(-x). It stays between 0 and 1 for positive x, so long steps
    // still decay.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by limiting the distance considered. With maxSpeed 10 and smoothTime 0.5, a gap
    // of 100 is treated as 5 and the working target moves to 5 from current.
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    // temp must be computed from the old velocity before this line replaces it.
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((originalTo - current > 0.0f) == (out > originalTo)) {
        out = originalTo;
        // out was just set to originalTo, so this makes velocity 0 and the next step starts from
        // rest.
        velocity = (out - originalTo) / dt;
    }
    return out;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float dt) {
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTo = target;
    // Shortens the whole vector rather than each axis, so the direction of travel is kept.
    change = clampLength(change, maxSpeed * smoothTime);
    target = current - change;
    Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec3 out = target + (change + temp) * e;
    // Positive when out lies beyond the target along the direction from current, the vector
    // counterpart of the scalar sign comparison.
    if (dot(originalTo - current, out - originalTo) > 0) {
        out = originalTo;
        velocity = (out - originalTo) / dt;
    }
    return out;
}

// --- number text ---

std::string formatDecimals(float value, int decimals) {
    // Non-finite values leave early because the parsing below relies on an exponent in the text.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    decimals = std::clamp(decimals, 0, 15);
    char buf[64];
    // Seven significant digits, correctly rounded from the float's exact value: d.dddddde+XX.
    auto res = float_text::toChars(buf, buf + sizeof buf, value, std::chars_format::scientific, 6);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::string digits;
    size_t ePos = text.find('e');
    for (size_t i = 0; i < ePos; ++i)
        if (text[i] != '.') digits += text[i];
    int exponent = 0;
    std::string_view expText = text.substr(ePos + 1);
    // std::from_chars accepts a leading minus but not a plus.
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    // digits[0..point) is the integer part.
    int point = exponent + 1;
    // Values below 1 get leading zeros so that one integer digit exists: 0.05 has digits 5000000
    // and point -1, becoming 005000000 with point 1.
    if (point <= 0) {
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    if (point > static_cast<int>(digits.size())) digits.append(static_cast<size_t>(point) - digits.size(), '0');
    size_t keep = static_cast<size_t>(point + decimals);
    if (keep < digits.size()) {
        // Rounds the seven-digit text, not the binary value: 1.05f is slightly under 1.05 but
        // reads 1050000, so one decimal gives 1.1.
        bool up = digits[keep] >= '5';  // half away from zero on the magnitude
        digits.resize(keep);
        if (up) {
            int i = static_cast<int>(keep) - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                // The carry ran through all the digits: 9.96 at one decimal turns 99 into 00, then
                // 100, and the point moves right to give 10.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    std::string intPart = digits.substr(0, static_cast<size_t>(point));
    std::string frac = digits.substr(static_cast<size_t>(point));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    // Checked after rounding, so -0.04 at one decimal prints 0 without a minus sign.
    bool isZero = intPart == "0" && frac.empty();
    std::string out = (negative && !isZero) ? "-" : "";
    out += intPart;
    if (!frac.empty()) out += "." + frac;
    return out;
}

}  // namespace dw
