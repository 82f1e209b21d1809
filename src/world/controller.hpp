// The player's character: walked by the joystick, carrying one stack of documents or folders.
#pragma once

#include "platform/reflect.hpp"

namespace game {

class Controller : public dw::Component {
    DW_COMPONENT(Controller)
public:
};

}  // namespace game
