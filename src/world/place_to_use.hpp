// A station: a pile, desk, receiver, coin spot or table, with its stock and trigger volume.
#pragma once

#include "platform/reflect.hpp"

namespace game {

class PlaceToUse : public dw::Component {
    DW_COMPONENT(PlaceToUse)
public:
};

}  // namespace game
