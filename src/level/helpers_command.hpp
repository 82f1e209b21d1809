// The headless script's "helpers" command: one JSON line with every helper of the level coordinator, in the order
// they were registered, each with its position and the fields a dump shows of its controller. Helpers share one
// object name, so a plain dump can reach only the first.
//
//   helpers
#pragma once

namespace dw {
class ScriptRunner;
}

namespace game {

void addHelpersCommand(dw::ScriptRunner& runner);

}  // namespace game
