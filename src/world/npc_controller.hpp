// A hired helper that runs the production chain by itself.
#pragma once

#include "platform/reflect.hpp"

namespace game {

class NPCController : public dw::Component {
    DW_COMPONENT(NPCController)
public:
};

}  // namespace game
