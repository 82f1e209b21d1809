// Creates the hired helpers when a level starts and each time one is hired.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class StaffSpawner : public dw::Component {
    DW_COMPONENT(StaffSpawner)
public:
    // Creates helper number `number` after number + 0.5 s; a hire starts it with 0. Comes with the helpers.
    dw::Routine Spawn(int) { co_return; }
};

}  // namespace game
