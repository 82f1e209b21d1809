// The rewarded-advertising coordinator: the pending-reward flags that buttons set before an advertisement, and the
// requests to show one.
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/core/single_instance.hpp"

namespace game {

class AdManager : public dw::Component {
    DW_COMPONENT(AdManager)
public:
    static inline dw::Ref<AdManager> instance;

    // Pending-reward flags, in memory only.
    bool bonus = false;
    bool doubleReward = false;
    bool profitsLevelUp = false;
    bool playerCapacityLevelUp = false;
    bool helperCapacityLevelUp = false;
    bool helperSpeedLevelUp = false;
    bool playerSpeedLevelUp = false;
    bool newHelper = false;
    bool wheelBonus = false;
    bool capacityBonus = false;
    bool profitsBonus = false;

    // Showing advertisements and granting their rewards come with the advertising coordinator itself; until then a
    // request shows nothing and grants nothing.
    void ShowRewarded() {}
    void Rewards() {}

    static void describe(dw::Fields<AdManager>& f) {
        f.state("bonus", &AdManager::bonus);
        f.state("doubleReward", &AdManager::doubleReward);
        f.state("profitsLevelUp", &AdManager::profitsLevelUp);
        f.state("playerCapacityLevelUp", &AdManager::playerCapacityLevelUp);
        f.state("helperCapacityLevelUp", &AdManager::helperCapacityLevelUp);
        f.state("helperSpeedLevelUp", &AdManager::helperSpeedLevelUp);
        f.state("playerSpeedLevelUp", &AdManager::playerSpeedLevelUp);
        f.state("newHelper", &AdManager::newHelper);
        f.state("wheelBonus", &AdManager::wheelBonus);
        f.state("capacityBonus", &AdManager::capacityBonus);
        f.state("profitsBonus", &AdManager::profitsBonus);
    }

protected:
    void onCreate() override { dw::keepSingleInstance(*this, instance); }
};

}  // namespace game
