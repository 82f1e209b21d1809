/*
 * Launches the game through Level_0 into Level_1 and calls its interface object directly, checking
 * the HUD text, panels, coin balance and stored files that result. Each test builds its own
 * LevelFixture, which keeps pointers to the interface and the global state, and steps frames so
 * that counts and the delayed start can run. Tests that must set state before the delayed start
 * pass false and step the frames themselves. After a restart or a reload the singletons are read
 * through their instances again, not through the fixture's pointers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"

using namespace game;
using testing_support::GameFixture;
using testing_support::writeFile;

namespace {

// The game launched into its first level, past the interface's delayed start.
struct LevelFixture : GameFixture {
    UI_Manager* ui = nullptr;
    GlobalControl* gc = nullptr;
    explicit LevelFixture(bool settle = true) {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        ui = UI_Manager::instance.get();
        gc = GlobalControl::instance.get();
        // Outlasts the delayed start, which the cover test finds done after 51 frames.
        if (settle) frames(60);
    }
    std::string hud() const { return ui->coinsValueText->text; }
    // Reads the object's own active flag. A null reference counts as not shown, so a false result
    // alone does not prove that the object exists.
    bool shown(const dw::Ref<dw::Object>& o) const { return o && o->activeSelf(); }
};

}  // namespace

TEST(Interface, CompactCoinFormat) {
    LevelFixture f;
    struct Case {
        int price;
        const char* text;
    };
    // From 1000 on, the price is divided by 1000 and keeps at most two decimals without trailing
    // zeros: 12345 is 12.345 and shows as 12.35K, while 999999 rounds up to 1000K.
    for (Case c : {Case{0, "0"},
                   {999, "999"},
                   {1000, "1K"},
                   {1500, "1.5K"},
                   {1050, "1.05K"},
                   {2250, "2.25K"},
                   {12345, "12.35K"},
                   {999999, "1000K"},
                   {-5, "-5"}}) {
        f.ui->FormatAndDisplayPrice(c.price);
        EXPECT_EQ(f.hud(), c.text) << c.price;
    }
}

TEST(Interface, CoinCountChangesTheBalanceAtOnceAndTheHudOverTime) {
    LevelFixture f;
    f.gc->coins = 100;
    f.ui->ChangeCoins(200, 1.0f);
    EXPECT_EQ(f.gc->coins, 300);  // at once
    EXPECT_EQ(f.hud(), "100");
    // Counting from 100 to 300 would stand near 200 here; 50 either way keeps the check
    // independent of the exact step.
    f.frames(25);  // half way
    int shown = std::stoi(f.hud());
    EXPECT_GT(shown, 150);
    EXPECT_LT(shown, 250);
    f.frames(30);
    EXPECT_EQ(f.hud(), "300");
}

TEST(Interface, OverlappingCountsBothReachTheBalance) {
    LevelFixture f;
    f.gc->coins = 50;
    f.ui->ChangeCoins(200, 1.0f);  // a long count (an offline reward)
    f.frames(10);
    // Starts while the first count still runs. The balance is 50 + 200 + 7 = 257 as soon as this
    // call returns; only the text lags behind.
    f.ui->ChangeCoins(7, 0.15f);  // coins collected meanwhile
    EXPECT_EQ(f.gc->coins, 257);
    f.frames(10);
    EXPECT_EQ(f.gc->coins, 257);
    f.frames(60);
    EXPECT_EQ(f.hud(), "257");  // settles on the balance when the last count ends
}

TEST(Interface, ProgressBarShowsTheShareAndTheCount) {
    LevelFixture f(false);
    f.gc->unlockedObjects = 3;
    // Replaces the scene's own limit, so the share is 3 / 20 = 0.15 whatever the level contains.
    LevelManager::instance->maxObjectToUnlock = 20;
    f.ui->UpdateProgressBar();
    EXPECT_FLOAT_EQ(f.ui->fillAmount, 0.15f);
    EXPECT_FLOAT_EQ(f.ui->fillImage->fillAmount(), 0.15f);
    EXPECT_EQ(f.ui->progressText->text, "3/20");
    // A level with nothing to unlock fills the bar to 0 instead of dividing by zero.
    LevelManager::instance->maxObjectToUnlock = 0;
    f.gc->unlockedObjects = 0;
    f.ui->UpdateProgressBar();
    EXPECT_EQ(f.ui->fillAmount, 0.0f);
    EXPECT_EQ(f.ui->progressText->text, "0/0");
}

TEST(Interface, LevelCompleteOpensWhenTheLastObjectIsPaidNotOnReopening) {
    LevelFixture f(false);
    // Both numbers are set before the delayed start, so the interface's first update already finds
    // 4 of 4.
    LevelManager::instance->maxObjectToUnlock = 4;
    f.gc->unlockedObjects = 4;
    f.frames(60);  // a complete level reopened: its interface's first update shows no panel
    EXPECT_FALSE(f.shown(f.ui->gameOverUIHolder));
    // Steps back to 3 of 4, so the next update sees the last unlock happen instead of a level that
    // was complete from the start.
    f.gc->unlockedObjects = 3;
    f.ui->UpdateProgressBar();
    EXPECT_FALSE(f.shown(f.ui->gameOverUIHolder));
    f.gc->unlockedObjects = 4;  // the last object paid off and created
    f.ui->UpdateProgressBar();
    EXPECT_TRUE(f.shown(f.ui->gameOverUIHolder));
    EXPECT_TRUE(f.ui->gameOverUIAnim->isInState("Icon_pop_up"));
}

TEST(Interface, LevelCompleteButtonsLeadToTheMapOrTheAdReward) {
    // Without watched ads the map opens directly; with two, the reward panel comes first.
    for (int watched : {0, 2}) {
        LevelFixture f;
        f.gc->watchedAds = watched;
        f.ui->gameOverUIHolder->setActive(true);
        f.ui->KeepPlaying();
        EXPECT_FALSE(f.shown(f.ui->gameOverUIHolder));
        EXPECT_EQ(f.shown(f.ui->mapUIHolder), watched == 0) << watched;
        EXPECT_EQ(f.shown(f.ui->watchedAdsRewardHolder), watched != 0) << watched;
        if (watched != 0) {
            f.frames(100);
            EXPECT_EQ(f.ui->watchedAdsReward->text, "40");
            // Taken after the reward text has settled on 40: the coins are paid on closing, which
            // also resets the ad count and opens the map.
            int before = f.gc->coins;
            f.ui->CloseWatchedAdRewardUI();
            EXPECT_EQ(f.gc->coins, before + 40);
            EXPECT_EQ(f.gc->watchedAds, 0);
            EXPECT_TRUE(f.shown(f.ui->mapUIHolder));
        }
    }
}

TEST(Interface, ClosingTheSettingsClosesTheLanguageWindowToo) {
    LevelFixture f;
    auto& window = f.world->createObject("languageWindow");
    f.ui->languageWindow = &window;
    f.ui->ShowSettingsUI();
    EXPECT_TRUE(f.shown(f.ui->settungsUIHolder));
    f.ui->SetLanguage();
    EXPECT_TRUE(window.activeSelf());
    f.ui->Btn_CloseSetiingsUI();
    EXPECT_FALSE(f.shown(f.ui->settungsUIHolder));
    EXPECT_FALSE(window.activeSelf());
}

TEST(Interface, ConfirmingDeleteAllStartsAfreshFromTheLaunchScene) {
    LevelFixture f;
    f.world->prefs().setInt("sound", 0);
    f.gc->coins = 900;
    // Pausing makes the game write its files; without them the checks for their absence below
    // would prove nothing.
    f.world->setPaused(true);  // progress files on disk
    ASSERT_TRUE(std::filesystem::exists(f.dir.file("PlayerData.json")));
    f.ui->DeleteAllData();
    EXPECT_TRUE(f.shown(f.ui->deleteUIHolder));
    f.ui->Yes_Delete_All();
    f.frames(1);
    EXPECT_EQ(f.world->sceneName(), "Level_0");
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("PlayerData.json")));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("LevelData1.json")));
    EXPECT_EQ(f.world->prefs().size(), 0u);
    // Read through the instance because the launch scene has been loaded again. A fresh start
    // begins with 10 coins.
    EXPECT_EQ(GlobalControl::instance->coins, 10);
    EXPECT_TRUE(f.runUntilScene("Level_1"));
}

TEST(Interface, DelayStartHidesTheCoverAndSettlesOnLevelOne) {
    LevelFixture f(false);
    EXPECT_TRUE(f.shown(f.ui->darkScreen));
    EXPECT_EQ(f.gc->savedLevel, 0);
    f.frames(51);
    EXPECT_FALSE(f.shown(f.ui->darkScreen));
    EXPECT_EQ(f.gc->savedLevel, 1);
    EXPECT_TRUE(f.world->device().keepScreenAwake());
}

TEST(Interface, WelcomeTextOnlyOnTheFirstLaunch) {
    testing_support::TempDir texts;
    writeFile(texts.file("English.json"), R"({"tut_0":"Welcome!\nCarry the documents."})");
    {
        LevelFixture f(false);
        // Set before the delayed start, so that the welcome text comes from this folder.
        f.world->service<dw::Localization>().setFolder(texts.path());
        ASSERT_EQ(f.gc->playedGamesCount, 1);
        f.frames(60);
        EXPECT_TRUE(f.shown(f.ui->tutorialTextGO));
        EXPECT_EQ(f.ui->tutorialText->text, "Welcome!\nCarry the documents.");
        EXPECT_TRUE(f.world->prefs().hasKey("tut_start"));
        // Saves the launch count before the restart, so the second launch counts on from 1 to 2.
        f.world->setPaused(true);
        f.restart();
        f.world->service<dw::Localization>().setFolder(texts.path());
        f.world->loadSceneNow("Level_0");
        ASSERT_TRUE(f.runUntilScene("Level_1"));
        f.frames(60);
        EXPECT_EQ(GlobalControl::instance->playedGamesCount, 2);
        EXPECT_FALSE(UI_Manager::instance->tutorialTextGO->activeSelf());
    }
}

TEST(Interface, OfflineRewardOfferedFromTheThirdLaunchOncePerPeriod) {
    LevelFixture f(false);
    // Set before the delayed start, when the offer is decided.
    f.gc->playedGamesCount = 3;
    f.frames(60);
    EXPECT_TRUE(f.shown(f.ui->offlineRewardUIHolder));
    EXPECT_EQ(f.ui->offlineRewardText->text, "70");
    int before = f.gc->coins;
    f.ui->Btn_ClaimOfflineReward();
    EXPECT_EQ(f.gc->coins, before + 70);
    EXPECT_FALSE(f.shown(f.ui->offlineRewardUIHolder));
    // 23 hours later the period of a day has not passed; 25 hours later it has.
    f.world->manualClock()->advanceSeconds(23 * 3600);
    EXPECT_FALSE(f.ui->IsDailyRewardReady());
    // 24 hours less 23 leaves one hour, 3600 seconds.
    EXPECT_NEAR(f.ui->secondsLeft, 3600, 1);
    f.world->manualClock()->advanceSeconds(2 * 3600);
    EXPECT_TRUE(f.ui->IsDailyRewardReady());
}
