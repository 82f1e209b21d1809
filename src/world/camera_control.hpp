// The camera rig that frames the character and, for a while, other objects.
#pragma once

#include "platform/reflect.hpp"

namespace game {

class CameraControl : public dw::Component {
    DW_COMPONENT(CameraControl)
public:
};

}  // namespace game
