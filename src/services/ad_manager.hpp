// The rewarded-advertising coordinator: starts the advertising network, keeps one advertisement loaded, shows it on
// request, and when the network reports a reward as earned, grants every reward whose pending flag a button set
// before asking. A singleton that survives scene loads; its flags live in memory only.
#pragma once

#include "platform/content/reflect.hpp"

namespace dw {
struct AdInfo;
struct AdError;
}  // namespace dw

namespace game {

class AdManager : public dw::Component {
    DW_COMPONENT(AdManager)
public:
    static inline dw::Ref<AdManager> instance;

    // Pending-reward flags: set by a button just before it asks for an advertisement, cleared when granted.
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

    // Shows the loaded advertisement if there is one; counts the request in `watchedAds` either way.
    void ShowRewarded();
    // Grants every pending reward through the level's interface, in a fixed order, clearing each flag.
    void Rewards();

    // The network's events.
    void OnInitialized(bool success, const dw::AdError& error);
    void OnRewardAdLoadedEvent(const dw::AdInfo& ad);
    void OnRewardAdLoadFailedEvent(const dw::AdInfo& ad, const dw::AdError& adError);
    void OnRewardAdOpenedEvent(const dw::AdInfo& ad);
    void OnRewardAdOpenFailedEvent(const dw::AdInfo& ad, const dw::AdError& adError);
    void OnRewardAdClosedEvent(const dw::AdInfo& ad);
    void OnRewardAdEarnedEvent(const dw::AdInfo& ad);

    static void describe(dw::Fields<AdManager>& f);

protected:
    void onCreate() override;
    void onStart() override;
};

}  // namespace game
