// The headless script's "ads" commands, which play the part of the player and of the network's fill:
//
//   ads fill on|off   whether loads succeed (off: they fail with "no fill")
//   ads watch         the advertisement on screen is watched to the end now: earned, then closed
//   ads close         the player leaves the advertisement on screen early: closed, without earned
//   ads fail-open     the next show fails to open
//   ads status        one JSON line: the network's state and the latest events delivered to the game
// `watch` and `close` with no advertisement on screen print a JSON line saying so and are otherwise ignored. The
// commands work on the simulated network; with another network plugged in they stop the run with an error.
#pragma once

namespace dw {

class ScriptRunner;

void addAdsCommands(ScriptRunner& runner);

}  // namespace dw
