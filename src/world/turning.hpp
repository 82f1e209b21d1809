// Turning shared by the character and the helpers.
#pragma once

#include "platform/math/math.hpp"

namespace game {

// The turn about the vertical axis of the orientation looking along `direction` (pitch 0, roll kept).
inline dw::Quat yawAlong(dw::Vec3 direction) {
    dw::Vec3 e = dw::Quat::lookRotation(direction).eulerAngles();
    return dw::Quat::euler(0, e.y, e.z);
}

}  // namespace game
