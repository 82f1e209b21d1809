// Creates the hired helpers when a level starts and each time one is hired.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class StaffSpawner : public dw::Component {
    DW_COMPONENT(StaffSpawner)
public:
};

}  // namespace game
