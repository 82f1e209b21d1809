#include "game_components.hpp"

#include "platform/reflect.hpp"

namespace game {

// Explicit and ordered: content names these types, and the list is the one place that says which exist.
void registerGameComponents(dw::ComponentRegistry& registry) { (void)registry; }

}  // namespace game
