// The headless script's "walk-to" command, which moves the character the way a player does:
//
//   walk-to X Z        steer the joystick toward the floor point (X, Z)
//   walk-to OBJECT     steer toward an object (content id, name or path) as it stands when the walk starts
//
// The stick is held at full tilt along the straight line to the point, relative to the camera as the character
// reads it, and released once the character is within 0.3 units on the floor plane or after 20 seconds of game time.
// Walls are not steered round: a blocked walk ends by its time-out. One JSON line reports whether it arrived.
#pragma once

#include "platform/math/math.hpp"

namespace dw {
class ScriptRunner;
}

namespace game {

void addWalkCommand(dw::ScriptRunner& runner);

// The stick position (horizontal, vertical) whose move, forward × vertical + right × horizontal, points along
// `direction` on the floor plane; unit length (full tilt). False when the camera's axes give no way to move there.
bool stickToward(dw::Vec3 direction, dw::Vec3 forward, dw::Vec3 right, float& h, float& v);

}  // namespace game
