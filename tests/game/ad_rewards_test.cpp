#include <gtest/gtest.h>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/simulated_ads.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "support/game_world.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The first level of the real game with the advertising network started and an advertisement loaded.
struct AdFixture : GameFixture {
    LevelManager* lm = nullptr;
    UI_Manager* ui = nullptr;
    GlobalControl* gc = nullptr;
    AdManager* ads = nullptr;
    explicit AdFixture(int playedGames = -1) {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        gc = GlobalControl::instance.get();
        if (playedGames >= 0) gc->playedGamesCount = playedGames;
        frames(150);
        lm = LevelManager::instance.get();
        ui = UI_Manager::instance.get();
        ads = AdManager::instance.get();
    }
    dw::SimulatedAdNetwork& network() { return *world->service<dw::Ads>().simulated(); }
    // Shows the loaded advertisement's end: earned, then closed, each on a later frame.
    void watch() {
        ASSERT_TRUE(network().watchToEnd());
        frames(4);
    }
    bool shown(const dw::Ref<dw::Object>& o) const { return o && o->activeSelf(); }
};

}  // namespace

TEST(AdManager, StartsTheNetworkWithThePrivacyDialogAndRetry) {
    AdFixture f;
    ASSERT_TRUE(f.ads);
    EXPECT_TRUE(f.network().privacyDialogShown());
    EXPECT_TRUE(f.network().retryOnLoadFailure());
    EXPECT_TRUE(f.network().isLoaded());
}

TEST(AdManager, ARequestWithoutAnAdvertisementCountsAndKeepsItsFlagForTheNextReward) {
    AdFixture f(3);  // the offline offer is open
    ASSERT_TRUE(f.shown(f.ui->offlineRewardUIHolder));
    f.network().settings.fill = false;
    f.network().watchToEnd();  // nothing showing: no-op
    // Use the loaded advertisement up so that none is left.
    f.world->service<dw::Ads>().show();
    f.watch();
    ASSERT_FALSE(f.network().isLoaded());
    int watched = f.gc->watchedAds;
    f.ui->Btn_DoubleOfflineReward();
    EXPECT_EQ(f.gc->watchedAds, watched + 1);
    EXPECT_TRUE(f.ads->doubleReward);
    EXPECT_TRUE(f.shown(f.ui->offlineRewardUIHolder));  // the single claim stays available
    // A later advertisement, watched for the money bonus, grants both in the fixed order: bonus first.
    f.network().settings.fill = true;
    f.frames(250);
    ASSERT_TRUE(f.network().isLoaded());
    f.lm->moneyBonusReward = 100;
    int before = f.gc->coins;
    f.ui->Btn_GetBonusForAd();
    f.watch();
    EXPECT_FALSE(f.ads->bonus);
    EXPECT_FALSE(f.ads->doubleReward);
    EXPECT_EQ(f.gc->coins, before + 100 + 2 * f.lm->offlineReward);
    EXPECT_FALSE(f.shown(f.ui->offlineRewardUIHolder));
}

TEST(AdManager, EarnedWithNoFlagGrantsNothingAndAnEarlyCloseGrantsNothing) {
    AdFixture f;
    int coins = f.gc->coins;
    f.ads->ShowRewarded();
    f.watch();
    EXPECT_EQ(f.gc->coins, coins);

    f.frames(100);  // the next advertisement loads
    ASSERT_TRUE(f.network().isLoaded());
    f.lm->moneyBonusReward = 50;
    f.ui->Btn_GetBonusForAd();
    int loads = f.network().loadsStarted();
    ASSERT_TRUE(f.network().leave());
    f.frames(4);
    EXPECT_EQ(f.gc->coins, coins);
    EXPECT_TRUE(f.ads->bonus);                         // still pending
    EXPECT_EQ(f.network().loadsStarted(), loads + 1);  // the next one is asked for
}

TEST(AdManager, FlagsSurviveALevelSwitchAndWaitWhenNoLevelIsOpen) {
    AdFixture f;
    f.ads->wheelBonus = true;
    // No level interface (as during a switch): the reward touches nothing and the flag waits.
    dw::Ref<UI_Manager> saved = UI_Manager::instance;
    UI_Manager::instance = dw::Ref<UI_Manager>();
    f.ads->Rewards();
    EXPECT_TRUE(f.ads->wheelBonus);
    UI_Manager::instance = saved;
    // Through the launch scene and back: the same coordinator, the flag still set.
    AdManager* before = f.ads;
    f.world->loadScene("Level_0");
    ASSERT_TRUE(f.runUntilScene("Level_0"));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    EXPECT_EQ(AdManager::instance.get(), before);
    EXPECT_TRUE(AdManager::instance->wheelBonus);
}

TEST(OfflineReward, DoubledAfterTheAdvertisementOnlyWhileTheOfferIsOpen) {
    AdFixture f(20);
    ASSERT_TRUE(f.shown(f.ui->offlineRewardUIHolder));
    ASSERT_EQ(f.lm->offlineReward, 200);
    int before = f.gc->coins;
    f.ui->Btn_DoubleOfflineReward();
    f.watch();
    EXPECT_EQ(f.gc->coins, before + 400);
    EXPECT_FALSE(f.shown(f.ui->offlineRewardUIHolder));
    // A stale flag after the offer is gone pays nothing more.
    f.ads->doubleReward = true;
    f.frames(100);
    f.ads->ShowRewarded();
    f.watch();
    EXPECT_EQ(f.gc->coins, before + 400);
    EXPECT_FALSE(f.ads->doubleReward);
}

TEST(AdWatchReward, ClosingEarlyPaysTheAmountShown) {
    AdFixture f;
    f.gc->watchedAds = 3;
    f.ui->WatchedAdRewardUI();
    f.frames(5);  // well before the 1.5 s count ends
    EXPECT_EQ(f.ui->watchedAdsReward->text, "60");
    int before = f.gc->coins;
    f.ui->CloseWatchedAdRewardUI();
    EXPECT_EQ(f.gc->coins, before + 60);
    EXPECT_EQ(f.gc->watchedAds, 0);
}

TEST(AdManager, AHireAskedWithoutAnAdvertisementIsGrantedAfterTheNextWatchedOneInTheFlagOrder) {
    AdFixture f;
    // Use the loaded advertisement up, with no fill for the next.
    f.network().settings.fill = false;
    f.world->service<dw::Ads>().show();
    f.watch();
    ASSERT_FALSE(f.network().isLoaded());
    int watched = f.gc->watchedAds;
    f.ui->Ad_HireStaff();
    EXPECT_TRUE(f.ads->newHelper);
    EXPECT_EQ(f.gc->watchedAds, watched + 1);
    EXPECT_EQ(f.gc->helpersAmount, 0);
    f.network().settings.fill = true;
    f.frames(250);
    ASSERT_TRUE(f.network().isLoaded());
    f.lm->moneyBonusReward = 100;
    int coins = f.gc->coins;
    f.ui->Btn_GetBonusForAd();
    f.watch();
    EXPECT_EQ(f.gc->coins, coins + 100);
    EXPECT_EQ(f.gc->helpersAmount, 1);
    EXPECT_FALSE(f.ads->newHelper);
    EXPECT_FALSE(f.ads->bonus);
}
