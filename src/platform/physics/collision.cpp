/*
 * Tests pairs of shapes for contact, works out the push that separates them, and casts rays
 * against them. Shapes come in two families: rounded ones, a segment along axis[1] thickened by a
 * radius, and boxes. The pair functions reduce the problem to closest points or separating axes,
 * with boxes handled in their own frame, where they are aligned and centred. penetration picks the
 * routine for the pair, and overlap falls back on it when no shortcut applies. Nothing is stored
 * between calls. The axes must be unit length and perpendicular, since they serve directly as the
 * rotation and its inverse.
 */
#include "platform/physics/collision.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dw {

Aabb WorldShape::bounds() const {
    if (rounded()) {
        Vec3 a = center - axis[1] * halfSegment, b = center + axis[1] * halfSegment;
        Vec3 r{radius, radius, radius};
        return {Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)} - r,
                Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} + r};
    }
    // Each world extent adds up what the three half sizes contribute along that axis. A box with
    // half sizes (2, 1, 1) turned 45 degrees about y reaches 0.707 * 2 + 0.707 * 1 = 2.12 along x.
    Vec3 e{std::fabs(axis[0].x) * half.x + std::fabs(axis[1].x) * half.y + std::fabs(axis[2].x) * half.z,
           std::fabs(axis[0].y) * half.x + std::fabs(axis[1].y) * half.y + std::fabs(axis[2].y) * half.z,
           std::fabs(axis[0].z) * half.x + std::fabs(axis[1].z) * half.y + std::fabs(axis[2].z) * half.z};
    return {center - e, center + e};
}

namespace collision {
namespace {

// Used both as a length and as a squared length. In closestSegmentSegment it is compared with
// squares, so segments shorter than 0.001 count as points there.
constexpr float kTiny = 1e-6f;

float comp(const Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float& compRef(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

Vec3 toLocal(const WorldShape& box, Vec3 p) {
    Vec3 d = p - box.center;
    return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}
// For directions: unlike toLocal it leaves out the centre.
Vec3 dirToLocal(const WorldShape& box, Vec3 d) {
    return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}
Vec3 dirToWorld(const WorldShape& box, Vec3 l) { return box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z; }

// With halfSegment 0 both ends fall on the centre, so a sphere goes through the same code as a
// capsule.
Vec3 segStart(const WorldShape& s) { return s.center - s.axis[1] * s.halfSegment; }
Vec3 segEnd(const WorldShape& s) { return s.center + s.axis[1] * s.halfSegment; }

Vec3 closestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 ab = b - a;
    float len2 = ab.sqrLength();
    // A segment without length would divide by zero; either end will do as the answer.
    if (len2 < kTiny * kTiny) return a;
    return a + ab * clamp01(dot(p - a, ab) / len2);
}

// Closest points of segments p1q1 and p2q2 (the classic clamped solution).
void closestSegmentSegment(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.sqrLength(), e = d2.sqrLength(), f = dot(d2, r);
    float s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= kTiny) {
        t = clamp01(f / e);
    } else {
        float c = dot(d1, r);
        if (e <= kTiny) {
            s = clamp01(-c / a);
        } else {
            float b = dot(d1, d2);
            float denom = a * e - b * b;
            // For parallel segments denom is about 0 and many pairs are equally close. Taking s =
            // 0 is a valid start, as t is then worked out from it.
            s = denom > kTiny ? clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // t fell outside the second segment, so it is pinned to that end and s is solved again
            // for the pinned point. Keeping the old s would give a pair that isn't the closest.
            if (t < 0) {
                t = 0;
                s = clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = clamp01((b - c) / a);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Squared distance from point p (box-local) to the box [-h, h], and the closest box point.
float pointBoxSq(Vec3 p, Vec3 h, Vec3& closest) {
    // A point inside the box is its own closest point, which gives a distance of 0.
    closest = {clamp(p.x, -h.x, h.x), clamp(p.y, -h.y, h.y), clamp(p.z, -h.z, h.z)};
    return (p - closest).sqrLength();
}

// Closest approach of the local segment a + t d (t in 0..1) to the box [-h, h]: exact, by minimising the piecewise
// quadratic squared distance between the points where the segment crosses a face plane.
float segmentBoxSq(Vec3 a, Vec3 d, Vec3 h, float& bestT, Vec3& bestBox) {
    // Both ends plus at most two crossings for each of three axes. With a = (-2, 2, 0), d = (4, 0,
    // 0) and h = (1, 1, 1) the values are 0, 0.25, 0.75 and 1; the smallest square, 1, is first
    // met at 0.25.
    float ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int k = 0; k < 3; ++k) {
        float dk = comp(d, k);
        if (std::fabs(dk) < 1e-12f) continue;
        for (float bound : {-comp(h, k), comp(h, k)}) {
            float t = (bound - comp(a, k)) / dk;
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight values
        for (int k = i; k > 0 && ts[k - 1] > ts[k]; --k) std::swap(ts[k - 1], ts[k]);
    float best = std::numeric_limits<float>::infinity();
    auto consider = [&](float t) {
        Vec3 box;
        float sq = pointBoxSq(a + d * t, h, box);
        if (sq < best) {
            best = sq;
            bestT = t;
            bestBox = box;
        }
    };
    for (int i = 0; i < n; ++i) consider(ts[i]);
    for (int i = 0; i + 1 < n; ++i) {
        float t0 = ts[i], t1 = ts[i + 1];
        if (t1 - t0 < 1e-9f) continue;
        // No face plane is crossed inside an interval, so the midpoint tells which side of each
        // slab the whole interval lies on.
        float mid = 0.5f * (t0 + t1);
        float qa = 0, qb = 0;
        for (int k = 0; k < 3; ++k) {
            float x = comp(a, k) + comp(d, k) * mid, hk = comp(h, k);
            float c = x > hk ? hk : (x < -hk ? -hk : x);
            if (c == x) continue;  // inside this slab over the whole interval
            qa += comp(d, k) * comp(d, k);
            qb += (comp(a, k) - c) * comp(d, k);
        }
        // The lowest point of this interval's parabola, held to the interval. When qa is 0 the
        // distance is constant here and the ends have already covered it.
        if (qa > 0) consider(clamp(-qb / qa, t0, t1));
    }
    return best;
}

// A fallback direction perpendicular to `axis` when two shapes share a centre.
Vec3 fallbackNormal(Vec3 axis) {
    // An axis close to x would leave almost nothing of x after the projection, so another
    // direction is used then.
    return std::fabs(axis.x) < 0.9f ? projectOnPlane(Vec3::right(), axis).normalized()
                                    : projectOnPlane(Vec3::forward(), axis).normalized();
}

// push moves a out of b. Radii 0.5 and 0.3 at a distance of 0.6 give a depth of 0.2. Shapes that
// just touch don't count.
bool roundRound(const WorldShape& a, const WorldShape& b, Vec3& push) {
    Vec3 ca, cb;
    closestSegmentSegment(segStart(a), segEnd(a), segStart(b), segEnd(b), ca, cb);
    Vec3 diff = ca - cb;
    float dist = diff.length();
    float depth = a.radius + b.radius - dist;
    if (!(depth > 0)) return false;
    Vec3 n = dist > kTiny ? diff / dist : fallbackNormal(a.halfSegment > 0 ? a.axis[1] : Vec3::up());
    push = n * depth;
    return true;
}

// push moves the rounded shape out of the box. While its core segment is outside, the direction
// runs from the closest box point to the segment.
bool roundBox(const WorldShape& a, const WorldShape& box, Vec3& push) {
    Vec3 s0 = toLocal(box, segStart(a));
    Vec3 d = dirToLocal(box, segEnd(a) - segStart(a));
    float t = 0;
    Vec3 onBox;
    float sq = segmentBoxSq(s0, d, box.half, t, onBox);
    if (sq >= a.radius * a.radius) return false;
    if (sq > 1e-12f) {
        float dist = std::sqrt(sq);
        Vec3 n = (s0 + d * t - onBox) / dist;
        push = dirToWorld(box, n) * (a.radius - dist);
        return true;
    }
    // The core segment reaches into the box: leave through the nearest face.
    Vec3 s1 = s0 + d;
    float best = std::numeric_limits<float>::infinity();
    Vec3 local;
    for (int k = 0; k < 3; ++k) {
        float lo = std::min(comp(s0, k), comp(s1, k)) - a.radius;
        float hi = std::max(comp(s0, k), comp(s1, k)) + a.radius;
        float hk = comp(box.half, k);
        // The distance that brings the shape's lowest point up to the + face; down is the same for
        // the - face. A sphere of radius 0.5 at 0.8 in a box of half size 1 has lo = 0.3, so up =
        // 0.7 moves its centre to 1.5, just clear.
        float up = hk - lo, down = hi + hk;
        if (up < best) {
            best = up;
            local = {};
            compRef(local, k) = up;
        }
        if (down < best) {
            best = down;
            local = {};
            compRef(local, k) = -down;
        }
    }
    push = dirToWorld(box, local);
    return true;
}

// Separating axis test: 6 face directions and 9 edge pairs. One axis without overlap proves the
// boxes apart; otherwise the shallowest overlap gives the push for a.
bool boxBox(const WorldShape& a, const WorldShape& b, Vec3& push) {
    Vec3 t = b.center - a.center;
    float bestDepth = std::numeric_limits<float>::infinity();
    Vec3 bestAxis;
    float bestSign = 1;
    auto test = [&](Vec3 axis, float bias) {
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += comp(a.half, i) * std::fabs(dot(a.axis[i], axis));
            rb += comp(b.half, i) * std::fabs(dot(b.axis[i], axis));
        }
        float d = dot(t, axis);
        float depth = ra + rb - std::fabs(d);
        if (!(depth > 0)) return false;
        // The bias affects the choice alone, while the stored push keeps its true depth. An edge
        // depth of 0.097 counts as 0.102 and loses to a face depth of 0.1.
        if (depth * bias < bestDepth) {
            bestDepth = depth * bias;
            bestAxis = axis * depth;
            // a has to move away from b, so against the axis when b lies ahead along it.
            bestSign = d > 0 ? -1.0f : 1.0f;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!test(a.axis[i], 1) || !test(b.axis[i], 1)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Vec3 c = cross(a.axis[i], b.axis[j]);
            float len = c.length();
            if (len < 1e-5f) continue;  // parallel edges: the face axes decide
            // Edge axes only win when clearly shallower, so resting boxes leave through faces.
            if (!test(c / len, 1.05f)) return false;
        }
    push = bestAxis * bestSign;
    return true;
}

// d must be unit length. Radius 1 at the origin, seen from (0, 0, -3) along +z, gives b = -3, cc =
// 8, disc = 1 and t = 2. From inside, t comes out negative and there is no hit.
bool raySphere(Vec3 c, float r, Vec3 o, Vec3 d, float& t) {
    Vec3 m = o - c;
    float b = dot(m, d), cc = m.sqrLength() - r * r;
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

}  // namespace

// push moves a out of b and is written just when the result is true.
bool penetration(const WorldShape& a, const WorldShape& b, Vec3& push) {
    if (a.rounded() && b.rounded()) return roundRound(a, b, push);
    if (a.rounded()) return roundBox(a, b, push);
    if (b.rounded()) {
        if (!roundBox(b, a, push)) return false;
        // roundBox worked out how to move b, so the sign is turned to move a.
        push = -push;
        return true;
    }
    return boxBox(a, b, push);
}

bool overlap(const WorldShape& a, const WorldShape& b) {
    // A sphere against a box, the commonest pair (an item in a station's volume): only the distance matters, the
    // same one the push would be worked out from.
    auto sphereBox = [](const WorldShape& sphere, const WorldShape& box) {
        Vec3 onBox;
        return pointBoxSq(toLocal(box, sphere.center), box.half, onBox) < sphere.radius * sphere.radius;
    };
    if (a.kind == ColliderShape::sphere && b.kind == ColliderShape::box) return sphereBox(a, b);
    if (b.kind == ColliderShape::sphere && a.kind == ColliderShape::box) return sphereBox(b, a);
    Vec3 unused;
    return penetration(a, b, unused);
}

// Points on the surface count as inside, whereas penetration does not count touching shapes.
bool contains(const WorldShape& s, Vec3 p) {
    if (s.rounded()) return (closestOnSegment(segStart(s), segEnd(s), p) - p).sqrLength() <= s.radius * s.radius;
    Vec3 l = toLocal(s, p);
    return std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
}

// d must be unit length, so tOut is a distance. A ray that starts inside reports no hit, and on a
// miss tOut and normal are unchanged.
bool raycast(const WorldShape& s, Vec3 o, Vec3 d, float maxT, float& tOut, Vec3& normal) {
    if (contains(s, o)) return false;
    if (s.rounded()) {
        Vec3 p0 = segStart(s), p1 = segEnd(s);
        float best = std::numeric_limits<float>::infinity();
        Vec3 bestN;
        float t;
        if (raySphere(p0, s.radius, o, d, t) && t < best) best = t, bestN = (o + d * t - p0) / s.radius;
        if (s.halfSegment > 0) {
            if (raySphere(p1, s.radius, o, d, t) && t < best) best = t, bestN = (o + d * t - p1) / s.radius;
            Vec3 u = s.axis[1];
            float len = 2 * s.halfSegment;
            Vec3 m = o - p0;
            // Removing the part along the capsule's axis turns its side into a circle seen end on,
            // which leaves a plain quadratic.
            Vec3 md = m - u * dot(m, u), dd = d - u * dot(d, u);
            float qa = dd.sqrLength(), qb = dot(md, dd), qc = md.sqrLength() - s.radius * s.radius;
            float disc = qb * qb - qa * qc;
            if (qa > 1e-12f && disc >= 0) {
                t = (-qb - std::sqrt(disc)) / qa;
                float along = dot(m + d * t, u);
                // Beyond the ends of the segment the side doesn't exist; the two end spheres cover
                // that part.
                if (t >= 0 && along >= 0 && along <= len && t < best) best = t, bestN = (md + dd * t) / s.radius;
            }
        }
        // Also rejects the infinity left when nothing was hit.
        if (!(best <= maxT)) return false;
        tOut = best;
        normal = bestN.normalized();
        return true;
    }
    Vec3 lo = toLocal(s, o), ld = dirToLocal(s, d);
    // The ray is inside the box between the latest entry, tmin, and the earliest exit, tmax. Once
    // they cross, it misses.
    float tmin = 0, tmax = maxT;
    int enterAxis = -1;
    float enterSign = 0;
    for (int k = 0; k < 3; ++k) {
        float ok = comp(lo, k), dk = comp(ld, k), hk = comp(s.half, k);
        if (std::fabs(dk) < 1e-12f) {
            if (ok < -hk || ok > hk) return false;
            continue;
        }
        float t1 = (-hk - ok) / dk, t2 = (hk - ok) / dk;
        float sign = -1;  // entering through the -h face
        if (t1 > t2) std::swap(t1, t2), sign = 1;
        // The first axis that isn't parallel is taken even if its entry is not past 0, so there is
        // a face to take the normal from.
        if (t1 > tmin || enterAxis < 0) {
            if (t1 > tmin) tmin = t1;
            enterAxis = k;
            enterSign = sign;
        }
        if (t2 < tmax) tmax = t2;
        if (tmin > tmax) return false;
    }
    // Reached when d has no usable component on any axis.
    if (enterAxis < 0) return false;
    Vec3 ln;
    compRef(ln, enterAxis) = enterSign;
    tOut = tmin;
    normal = dirToWorld(s, ln);
    return true;
}

}  // namespace collision
}  // namespace dw
