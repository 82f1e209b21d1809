// The level's price tables for hiring and upgrades.
#pragma once

#include "platform/content/reflect.hpp"

namespace game {

class BalanceManager : public dw::Component {
    DW_COMPONENT(BalanceManager)
public:
    static inline dw::Ref<BalanceManager> instance;

protected:
    void onCreate() override {
        if (!instance) instance = this;
    }
};

}  // namespace game
