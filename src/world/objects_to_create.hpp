// An unlockable object: paid off coin by coin, then created.
#pragma once

#include "platform/reflect.hpp"

namespace game {

class ObjectsToCreate : public dw::Component {
    DW_COMPONENT(ObjectsToCreate)
public:
};

}  // namespace game
