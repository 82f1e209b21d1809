// Value kinds of the engine: vectors, rotations, colours, matrices, rectangles.
//
// Conventions: Y is up, +Z is forward, +X is right (a left-handed frame seen from above: a positive turn about Y
// takes forward toward right). Angles in the public interface are degrees. Every helper is total: no division by
// zero, clamping where an interpolation fraction leaves 0..1, NaN never produced from finite inputs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace dw {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrLength() const { return x * x + y * y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    // Unit vector, or zero when the length is 1e-5 or less.
    Vec3 normalized() const;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vec4&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
};

// Rotation quaternion (x, y, z, w); identity is (0, 0, 0, 1).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    // Rotation by the Euler angles in degrees: about Z, then X, then Y.
    static Quat euler(float xDeg, float yDeg, float zDeg);
    static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
    static Quat angleAxis(float deg, Vec3 axis);
    // Rotation whose forward (+Z) looks along `forward` with its up as close to `up` as possible; identity for a
    // zero forward.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static Quat fromToRotation(Vec3 from, Vec3 to);

    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const;
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
};
Quat operator*(const Quat& a, const Quat& b);
// The general case of q * v, for a turn.
Vec3 rotateTurned(const Quat& q, Vec3 v);
// No turn (most objects, at every level of every transform walk): what the sums would give, without a call.
inline Vec3 operator*(const Quat& q, Vec3 v) { return q.x == 0 && q.y == 0 && q.z == 0 ? v : rotateTurned(q, v); }

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Axis-aligned rectangle: position of the lower-left corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// Skinning weights of one vertex: up to four bones.
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
    constexpr bool operator==(const BoneWeight&) const = default;
};

// 4x4 float matrix, column-major: m[column * 4 + row]. Points are column vectors.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    constexpr float& at(int row, int col) { return m[col * 4 + row]; }
    constexpr float at(int row, int col) const { return m[col * 4 + row]; }
    bool operator==(const Mat4&) const;

    static constexpr Mat4 identity() { return {}; }
    static Mat4 zero();
    static Mat4 translation(Vec3 t);
    static Mat4 scaling(Vec3 s);
    static Mat4 rotation(const Quat& q);
    static Mat4 trs(Vec3 t, const Quat& r, Vec3 s);
    // Perspective projection, vertical field of view in degrees, clip depth -1..1.
    static Mat4 perspective(float fovDeg, float aspect, float nearZ, float farZ);

    Mat4 inverse() const;  // zero matrix when singular
    Mat4 transposed() const;
    Vec3 transformPoint(Vec3 p) const;   // with the perspective divide
    Vec3 transformVector(Vec3 v) const;  // ignores translation
    Vec4 operator*(Vec4 v) const;
};
Mat4 operator*(const Mat4& a, const Mat4& b);

// --- scalar helpers ---
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Fraction of the way from a to b that v lies, clamped to 0..1; 0 when a == b.
float inverseLerp(float a, float b, float v);
float moveTowards(float current, float target, float maxDelta);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float currentDeg, float targetDeg);
float repeat(float t, float length);
bool approximately(float a, float b);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). NaN and values outside the 32-bit range give
// the smallest 32-bit integer.
int32_t roundToInt(float v);
int32_t roundToInt(double v);
// The same rule without the conversion.
float roundHalfEven(float v);

// --- vector helpers ---
constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
Vec3 lerp(Vec3 a, Vec3 b, float t);
Vec2 lerp(Vec2 a, Vec2 b, float t);
Vec4 lerp(Vec4 a, Vec4 b, float t);
Color lerp(Color a, Color b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
Vec3 clampLength(Vec3 v, float maxLength);
// Angle in degrees (0..180) between two vectors; 0 when the product of their squared lengths is below 1e-15.
float angle(Vec3 a, Vec3 b);
Vec3 projectOnPlane(Vec3 v, Vec3 normal);

// --- rotation helpers ---
// Angle in degrees between two rotations; 0 when they are equal up to |dot| > 1 - 1e-6.
float angle(const Quat& a, const Quat& b);
// Spherical interpolation along the shorter arc; t is clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
Quat slerpUnclamped(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation along the shorter arc; t is clamped to 0..1.
Quat nlerp(const Quat& a, const Quat& b, float t);
// Rotates from toward to by at most maxDegrees, never past it.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Turning toward a target at `degreesPerSecond` over `dt` seconds: spherical interpolation by the fraction
// min(1, rate * dt / angle), and the target itself when the two are already equal or the angle is 0.
Quat turnToward(const Quat& current, const Quat& target, float degreesPerSecond, float dt);

// Critically damped smoothing toward a target with a carried velocity. smoothTime is about the time to reach the
// target (at least 1e-4), maxSpeed caps the speed, dt is the step; never overshoots the target. A dt of 0 leaves
// the value where it is.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float dt);

// --- number text ---
// The patterns "0.#" (decimals 1) and "0.##" (decimals 2): the float's decimal form at 7 significant digits, rounded
// half away from zero to `decimals`, trailing zeros dropped, "." as separator. 1.05f -> "1.1" with 1 decimal.
std::string formatDecimals(float value, int decimals);

}  // namespace dw
