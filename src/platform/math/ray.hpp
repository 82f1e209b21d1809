// A half-line in the world: where it starts and which way it goes.
#pragma once

#include "platform/math/math.hpp"

namespace dw {

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace dw
