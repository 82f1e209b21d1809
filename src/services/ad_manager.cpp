/*
 * Carries a rewarded advertisement from the start of the network to the granted reward. A
 * successful start requests the first advertisement and connects the remaining events; after that,
 * each closing or failed opening requests the next. ShowRewarded only asks for the show: the
 * reward arrives later, through the earned event, in Rewards, which reads the flags on this object
 * and calls the matching methods of the level's interface. The flags are the only link between a
 * request and its reward, so they must be set before the show is asked for.
 */
#include "services/ad_manager.hpp"

#include <climits>

#include "interface/ui_manager.hpp"
#include "platform/core/single_instance.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/system/log.hpp"
#include "progress/global_control.hpp"

namespace game {

// The registered names are strings of their own, so renaming a C++ member does not change them. A
// new flag also needs an entry in the kOrder table, without which Rewards neither grants nor
// clears it.
void AdManager::describe(dw::Fields<AdManager>& f) {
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
    f.op("ShowRewarded", &AdManager::ShowRewarded);
}

void AdManager::onCreate() { dw::keepSingleInstance(*this, instance); }

void AdManager::onStart() {
    // Started once per run: this object survives every scene load.
    auto& ads = world().service<dw::Ads>();
    ads.configure(dw::AdsConfiguration{.privacyDialog = true});
    ads.setRetryOnLoadFailure(true);
    // Connected before initialize(), so the outcome is heard even if it is reported at once.
    ads.initialized.connect(*this, [this](bool success, const dw::AdError& error) { OnInitialized(success, error); });
    ads.initialize();
}

void AdManager::OnInitialized(bool success, const dw::AdError& error) {
    dw::log::info("ads: initialisation {} {}", success ? "succeeded" : "failed", error.message);
    // Leaving here skips both the first load and the connections below, so no earned event reaches
    // Rewards. ShowRewarded can still be called and still counts its requests.
    if (!success) {
        dw::log::warn("ads: the network did not start; no rewarded advertisement in this run");
        return;
    }
    dw::log::info("ads: set-up continues with the rewarded advertisement");
    auto& ads = world().service<dw::Ads>();
    ads.load();
    ads.loaded.connect(*this, [this](const dw::AdInfo& ad) { OnRewardAdLoadedEvent(ad); });
    ads.loadFailed.connect(*this,
                           [this](const dw::AdInfo& ad, const dw::AdError& e) { OnRewardAdLoadFailedEvent(ad, e); });
    ads.opened.connect(*this, [this](const dw::AdInfo& ad) { OnRewardAdOpenedEvent(ad); });
    ads.openFailed.connect(*this,
                           [this](const dw::AdInfo& ad, const dw::AdError& e) { OnRewardAdOpenFailedEvent(ad, e); });
    ads.closed.connect(*this, [this](const dw::AdInfo& ad) { OnRewardAdClosedEvent(ad); });
    ads.earned.connect(*this, [this](const dw::AdInfo& ad) { OnRewardAdEarnedEvent(ad); });
}

void AdManager::OnRewardAdLoadedEvent(const dw::AdInfo& ad) {
    dw::log::info("ads: rewarded advertisement loaded ({})", ad.networkName);
}

void AdManager::OnRewardAdLoadFailedEvent(const dw::AdInfo&, const dw::AdError& adError) {
    // The network's own retry takes over.
    dw::log::info("ads: rewarded advertisement failed to load: {}", adError.message);
}

void AdManager::OnRewardAdOpenedEvent(const dw::AdInfo&) { dw::log::info("ads: rewarded advertisement opened"); }

void AdManager::OnRewardAdOpenFailedEvent(const dw::AdInfo&, const dw::AdError& adError) {
    dw::log::info("ads: rewarded advertisement failed to open: {}", adError.message);
    // The retry switched on in onStart concerns failed loads, so a failed opening has to request a
    // replacement itself.
    world().service<dw::Ads>().load();
}

void AdManager::OnRewardAdClosedEvent(const dw::AdInfo&) {
    dw::log::info("ads: rewarded advertisement closed");
    // The next one is on its way, so at most one is loaded or loading at a time.
    world().service<dw::Ads>().load();
}

// Granting hangs on this event and not on the closing one, so closing an advertisement does not by
// itself give a reward.
void AdManager::OnRewardAdEarnedEvent(const dw::AdInfo&) {
    dw::log::info("ads: rewarded advertisement earned its reward");
    Rewards();
}

void AdManager::ShowRewarded() {
    dw::log::info("rewarded Ad");
    auto& ads = world().service<dw::Ads>();
    // With nothing loaded the request passes without a show, and the pending flags are left as
    // they are.
    if (ads.isLoaded()) ads.show();
    // Every request counts, shown or not.
    if (GlobalControl* gc = GlobalControl::instance.get(); gc && gc->watchedAds < INT_MAX) ++gc->watchedAds;
}

void AdManager::Rewards() {
    // Looked up afresh for each reward, because this object outlives the level scenes and a kept
    // pointer could belong to a level already left.
    UI_Manager* ui = UI_Manager::instance.get();
    if (!ui) {
        // No level interface (a level switch is under way): the flags wait for the next earned reward.
        dw::log::info("ads: a reward arrived with no level open; its flags stay pending");
        return;
    }
    // The granting order, which is not the order of the flags' declaration.
    struct Grant {
        // Pairs a flag of this class with the interface method that pays it out, both as member
        // pointers, so one loop serves every kind of reward.
        bool AdManager::*flag;
        void (UI_Manager::*reward)();
    };
    static constexpr Grant kOrder[] = {
        {&AdManager::bonus, &UI_Manager::GetBonusReward},
        {&AdManager::wheelBonus, &UI_Manager::GetWheelBonusReward},
        {&AdManager::capacityBonus, &UI_Manager::GetCapacityBonusReward},
        {&AdManager::profitsBonus, &UI_Manager::GetProfitsBonusReward},
        {&AdManager::doubleReward, &UI_Manager::GetDoubleOfflineReward},
        {&AdManager::newHelper, &UI_Manager::HireStaffResult},
        {&AdManager::profitsLevelUp, &UI_Manager::UpgradeProfitsResult},
        {&AdManager::playerCapacityLevelUp, &UI_Manager::UpgradePlayerCapacityResult},
        {&AdManager::helperCapacityLevelUp, &UI_Manager::UpgradeStaffCapacityResult},
        {&AdManager::helperSpeedLevelUp, &UI_Manager::UpgradeStaffSpeedResult},
        {&AdManager::playerSpeedLevelUp, &UI_Manager::UpgradePlayerSpeedResult},
    };
    // One earned reward settles every flag that is set. With bonus and newHelper both pending,
    // GetBonusReward runs first, then HireStaffResult, and both flags end up false.
    for (const Grant& g : kOrder) {
        if (!(this->*g.flag)) continue;
        (ui->*g.reward)();
        // Cleared after the reward method returns, so that method still sees its flag set, and
        // setting the same flag again from inside it has no lasting effect.
        this->*g.flag = false;
    }
}

}  // namespace game
