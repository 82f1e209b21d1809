// The level's price tables for hiring and upgrades (level content).
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"

namespace game {

class BalanceManager : public dw::Component {
    DW_COMPONENT(BalanceManager)
public:
    static inline dw::Ref<BalanceManager> instance;

    // Indexed by the row's level: staffPrices by helpersAmount + 1 (entries 0 and 1 unused), playerCapacityUpPrices
    // by playerCapacityLevel (entry 0 unused), the others by their level.
    std::vector<int> staffPrices;
    std::vector<int> staffSpeedUpPrices;
    std::vector<int> staffCapacityUpPrices;
    std::vector<int> playerSpeedUpPrices;
    std::vector<int> playerCapacityUpPrices;
    std::vector<int> playerProfitsUpPrices;

    static void describe(dw::Fields<BalanceManager>& f) {
        f.field("staffPrices", &BalanceManager::staffPrices);
        f.field("staffSpeedUpPrices", &BalanceManager::staffSpeedUpPrices);
        f.field("staffCapacityUpPrices", &BalanceManager::staffCapacityUpPrices);
        f.field("playerSpeedUpPrices", &BalanceManager::playerSpeedUpPrices);
        f.field("playerCapacityUpPrices", &BalanceManager::playerCapacityUpPrices);
        f.field("playerProfitsUpPrices", &BalanceManager::playerProfitsUpPrices);
    }

protected:
    void onCreate() override {
        if (!instance) instance = this;
    }
};

// Adds the content check of the price arrays (every step of every row has a price).
void registerUpgradeContentRules();

}  // namespace game
