// A bonus pickup that appears now and then and offers a reward.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class Bonus : public dw::Component {
    DW_COMPONENT(Bonus)
public:
};

}  // namespace game
