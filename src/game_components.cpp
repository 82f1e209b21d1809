#include "game_components.hpp"

#include "platform/reflect.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"

namespace game {

// Explicit and ordered: content names these types, and the list is the one place that says which exist.
void registerGameComponents(dw::ComponentRegistry& registry) {
    registry.add<GlobalControl>();
    registry.add<DataToSave>();
}

}  // namespace game
