// Exact tests between world shapes (physics.hpp): overlap, the push that separates two shapes, ray entry.
// Used by the physics world and by navigation's obstacle footprints; total for any finite input.
#pragma once

#include "platform/physics/physics.hpp"

namespace dw::collision {

// Whether the shapes overlap by more than touching.
bool overlap(const WorldShape& a, const WorldShape& b);

// The shortest move of `a` that separates it from `b` (returned in `push`), or false when they do not overlap.
bool penetration(const WorldShape& a, const WorldShape& b, Vec3& push);

// Where the ray origin + t × dir (dir of unit length) enters the shape, for 0 <= t <= maxT. False when it misses or
// starts inside.
bool raycast(const WorldShape& s, Vec3 origin, Vec3 dir, float maxT, float& t, Vec3& normal);

// Whether the point lies inside the shape.
bool contains(const WorldShape& s, Vec3 p);

}  // namespace dw::collision
