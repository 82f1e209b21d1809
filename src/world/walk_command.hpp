// The headless script's "walk-to" command, which moves the character the way a player does:
//
//   walk-to X Z        steer the joystick toward the floor point (X, Z)
//   walk-to OBJECT     steer toward an object (content id, name or path) as it stands when the walk starts
//
// The stick is held at full tilt along the straight line to the point, relative to the camera as the character
// reads it, and released once the character is within 0.3 units on the floor plane or after 20 seconds of game time.
// Walls are not steered round: a blocked walk ends by its time-out. One JSON line reports whether it arrived.
#pragma once

namespace dw {
class ScriptRunner;
}

namespace game {

void addWalkCommand(dw::ScriptRunner& runner);

}  // namespace game
