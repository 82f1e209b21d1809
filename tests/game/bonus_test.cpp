#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "interface/ui_manager.hpp"
#include "level/bonus.hpp"
#include "level/level_manager.hpp"
#include "platform/content/content.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/simulated_ads.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "support/game_world.hpp"
#include "support/run_binary.hpp"
#include "world/camera_control.hpp"
#include "world/controller.hpp"
#include "world/place_to_use.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The first level of the real game, past the interface's delayed start, with the bonus clock stopped at a known
// point: nothing shown and the next pickup due `periodToNextBonus` from now.
struct BonusFixture : GameFixture {
    LevelManager* lm = nullptr;
    UI_Manager* ui = nullptr;
    GlobalControl* gc = nullptr;
    Controller* player = nullptr;
    AdManager* ads = nullptr;
    BonusFixture() {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        frames(150);  // past the delayed starts and the first camera hold
        lm = LevelManager::instance.get();
        ui = UI_Manager::instance.get();
        gc = GlobalControl::instance.get();
        player = lm->player.get();
        ads = AdManager::instance.get();
        lm->HideBonus();
        lm->nextBonusTime = 0;
    }
    Bonus& pickup(int i) { return *lm->bonuses[static_cast<size_t>(i)]->getComponent<Bonus>(); }
    // Shows pickup i through the clock's own draw.
    Bonus& show(int i) {
        static const int draws[] = {0, 31, 56, 81};
        world->random().forceInt(draws[i]);
        lm->ShowBonus();
        return pickup(i);
    }
    int shownPickup() const {
        for (size_t i = 0; i < lm->bonuses.size(); ++i)
            if (lm->bonuses[i]->activeSelf()) return static_cast<int>(i);
        return -1;
    }
    void run(double seconds) { frames(static_cast<int>(seconds / 0.02 + 0.5)); }
    // The simulated network: an advertisement loaded and ready.
    dw::SimulatedAdNetwork& network() { return *world->service<dw::Ads>().simulated(); }
};

}  // namespace

TEST(BonusClock, FirstPickupHalfAPeriodInThenEveryPeriod) {
    BonusFixture f;
    ASSERT_EQ(f.lm->periodToNextBonus, 60);
    f.lm->nextBonusTime = 30;  // as at a level's start
    // When pickups appear and disappear over 100 s, from now.
    std::vector<double> shows, hides;
    double t0 = f.world->time().time();
    bool seen = false;
    for (int i = 0; i < 5000; ++i) {
        f.frames(1);
        if (f.lm->seeBonus != seen) (f.lm->seeBonus ? shows : hides).push_back(f.world->time().time() - t0);
        seen = f.lm->seeBonus;
    }
    ASSERT_EQ(shows.size(), 2u);
    ASSERT_EQ(hides.size(), 1u);  // the second one is still on show
    // Within a few frames: the clocks add float frame times.
    EXPECT_NEAR(shows[0], 30, 0.15);
    EXPECT_NEAR(shows[1] - shows[0], 60, 0.15);
    EXPECT_NEAR(hides[0] - shows[0], f.lm->periodOfSeeingBonus, 0.15);
}

TEST(BonusClock, TheDrawPicksOneOfFourPlaces) {
    BonusFixture f;
    struct Case {
        int r, shown;
    };
    for (Case c : {Case{0, 0}, {30, 0}, {31, 1}, {55, 1}, {56, 2}, {80, 2}, {81, 3}, {105, 3}}) {
        f.world->random().forceInt(c.r);
        f.lm->ShowBonus();
        EXPECT_EQ(f.shownPickup(), c.shown) << c.r;
    }
}

TEST(BonusClock, TimerShowsMinutesAndSecondsNeverBelowZero) {
    BonusFixture f;
    dw::Label* label = f.ui->speedGOTimer.get();
    ASSERT_TRUE(label);
    struct Case {
        double t;
        const char* text;
    };
    for (Case c : {Case{75.4, "01:15"}, {0, "00:00"}, {9.99, "00:09"}, {-0.3, "00:00"}, {3599, "59:59"}}) {
        f.lm->UpdateTimer(c.t, label);
        EXPECT_EQ(label->text, c.text) << c.t;
    }
}

TEST(BonusPickup, AmountsByKind) {
    BonusFixture f;
    // Money: the start amount plus 70 per pickup collected, capped.
    f.gc->timesPickedBonus = 2;
    f.show(0);
    EXPECT_EQ(f.lm->moneyBonusReward, 240);
    f.gc->timesPickedBonus = 3;
    f.show(0);
    EXPECT_EQ(f.lm->moneyBonusReward, 300);
    f.ui->ShowMoneyBonusUI();
    EXPECT_EQ(f.ui->bonusAmountText->text, "300");

    struct Case {
        int pickup;
        float speed;
        int carry, profits;
        const char* panel;
    };
    for (Case c : {Case{1, 5, 6, 0, "140%"},
                   {1, 0, 6, 0, "10%"},  // a frozen character: no division by zero
                   {2, 5, 6, 0, "150%"},
                   {2, 5, 0, 0, "100%"},
                   {3, 5, 6, 5, "152%"}}) {
        f.player->moveSpeed = c.speed;
        f.player->playerAmountToCarry = c.carry;
        f.gc->playerProfitsLevel = c.profits;
        Bonus& b = f.show(c.pickup);
        std::string panel;
        switch (c.pickup) {
            case 1: f.ui->ShowWheelBonusUI(), panel = f.ui->wheelBonusAmountText->text; break;
            case 2: f.ui->ShowCapacityBonusUI(), panel = f.ui->capacityBonusAmountText->text; break;
            default: f.ui->ShowProfitsBonusUI(), panel = f.ui->proftisBonusAmountText->text; break;
        }
        EXPECT_EQ(panel, c.panel) << c.pickup << " " << c.speed << " " << c.carry;
        EXPECT_EQ(b.bonusText->text, c.panel);
    }
}

TEST(BonusPickup, RingShowsTheTimeLeftAndZeroWithoutAPeriod) {
    BonusFixture f;
    Bonus& b = f.show(0);
    f.run(3.01);
    EXPECT_NEAR(b.fillImage->fillAmount(), (f.lm->periodOfSeeingBonus - 3) / f.lm->periodOfSeeingBonus, 0.01);
    f.lm->periodOfSeeingBonus = 0;
    b.UpdateTimeBar();
    EXPECT_EQ(b.fillImage->fillAmount(), 0);
}

TEST(BonusPickup, WalkingIntoItOpensItsPanelExceptForHelpers) {
    BonusFixture f;
    f.show(1);
    f.player->Root().setPosition(f.pickup(1).object().transform().position());
    f.frames(3);
    EXPECT_TRUE(f.ui->bonusWheelUiHolder->activeSelf());
    // The helpers kind has no panel.
    f.pickup(2).bonusType = Bonus::BonusType::helpers;
    f.show(2);
    EXPECT_EQ(f.pickup(2).bonusText->text, "");
    f.player->Root().setPosition(f.pickup(2).object().transform().position());
    f.frames(3);
    EXPECT_FALSE(f.ui->bonusCapacityUiHolder->activeSelf());
}

TEST(BonusPickup, TheCameraVisitsANewPickupAndComesBackWhenARewardHidesIt) {
    BonusFixture f;
    CameraControl* rig = f.lm->cameraControl.get();
    ASSERT_TRUE(rig);
    Bonus& b = f.show(0);
    f.run(0.2);
    ASSERT_FALSE(rig->cameraTargets.empty());
    EXPECT_EQ(rig->cameraTargets.front().get(), b.myTransform.get());
    // Taken during the visit: the camera goes back to the character at once.
    f.ui->GetBonusReward();
    ASSERT_FALSE(rig->cameraTargets.empty());
    EXPECT_EQ(rig->cameraTargets.front().get(), &f.player->Root());
}

TEST(Boosts, ShareOneCountdownThatFallsFasterWithTwo) {
    BonusFixture f;
    float period = f.lm->periodToDeactiveBonus;
    int carry = f.player->playerAmountToCarry;
    float speed = f.player->moveSpeed;
    f.ui->GetWheelBonusReward();
    EXPECT_TRUE(f.player->hasMonowheel);
    EXPECT_EQ(f.player->moveSpeed, 5);
    EXPECT_TRUE(f.ui->speedGO->activeSelf());
    f.ui->GetCapacityBonusReward();
    f.ui->GetCapacityBonusReward();  // a second one adds nothing
    EXPECT_EQ(f.player->playerAmountToCarry, carry + 2);
    f.run(1);
    EXPECT_NEAR(f.lm->nextBonusOffTime, period - 2, 0.05);
    // Both take the frame time off the one countdown; the boost that steps it past 0 ends, and the other runs on
    // from a whole period.
    f.run(period / 2 - 1 + 0.1);
    EXPECT_NE(f.player->hasMonowheel, f.player->hasBonusCapacity);
    EXPECT_NEAR(f.lm->nextBonusOffTime, period, 0.2);
    f.run(period + 0.1);
    EXPECT_FALSE(f.player->hasMonowheel);
    EXPECT_FALSE(f.player->hasBonusCapacity);
    EXPECT_EQ(f.player->moveSpeed, speed);
    EXPECT_EQ(f.player->playerAmountToCarry, carry);
    EXPECT_FALSE(f.ui->speedGO->activeSelf());
    EXPECT_FALSE(f.ui->capacityGO->activeSelf());
}

TEST(Boosts, EndingRecomputesWhatWasBoughtMeanwhile) {
    BonusFixture f;
    // A capacity step bought during the capacity boost stays when the boost ends.
    f.ui->GetCapacityBonusReward();
    f.gc->playerCapacityLevel += 1;
    f.run(f.lm->periodToDeactiveBonus + 0.1);
    EXPECT_FALSE(f.player->hasBonusCapacity);
    EXPECT_EQ(f.player->playerAmountToCarry, (f.player->startCarryAmount + 2 * f.gc->playerCapacityLevel) * 2);

    // The profits boost adds 5 to every live station's price; bought profits count when it ends.
    PlaceToUse* desk = f.world->findById("desk1")->getComponent<PlaceToUse>();
    desk->object().setActive(true);
    f.frames(2);
    int start = desk->itemStartPrice;
    f.ui->GetProfitsBonusReward();
    EXPECT_EQ(desk->itemPrice, start + 5);
    f.gc->playerProfitsLevel = 2;
    f.run(f.lm->periodToDeactiveBonus + 0.1);
    EXPECT_FALSE(f.player->hasBonusProfits);
    EXPECT_EQ(f.lm->profitsAddValue, 0);
    EXPECT_EQ(desk->itemPrice, start + 5);  // 2.5 × 2
    EXPECT_FALSE(f.ui->profitsGO->activeSelf());
}

TEST(BonusRewards, MoneyIsPaidAfterTheAdvertisementAndCountsThePickup) {
    BonusFixture f;
    f.show(0);
    f.ui->ShowMoneyBonusUI();
    int before = f.gc->coins;
    int watched = f.gc->watchedAds;
    f.run(3);  // the network has an advertisement loaded by now
    ASSERT_TRUE(f.network().isLoaded());
    f.ui->Btn_GetBonusForAd();
    EXPECT_TRUE(f.ads->bonus);
    EXPECT_EQ(f.gc->watchedAds, watched + 1);
    f.frames(2);
    EXPECT_EQ(f.gc->coins, before);  // nothing until the reward is earned
    f.network().watchToEnd();
    f.frames(3);
    EXPECT_FALSE(f.ads->bonus);
    EXPECT_EQ(f.gc->coins, before + f.lm->moneyBonusReward);
    EXPECT_EQ(f.gc->timesPickedBonus, 1);
    EXPECT_FALSE(f.lm->seeBonus);
    EXPECT_FALSE(f.ui->bonusUIHolder->activeSelf());
}

TEST(BonusHeadless, TheWheelPickupAfterAWatchedAdvertisement) {
    testing_support::TempDir data;
    auto r = testing_support::runDeskwork("--headless --seed 2 --data-dir '" + data.path() + "' --script '" +
                                          DESKWORK_SOURCE_DIR "/tests/data/wheel_bonus.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = testing_support::jsonLines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    auto fields = [&](size_t line, const char* type) {
        for (const auto& c : lines[line]["object"]["components"])
            if (c["type"] == type) return c["fields"];
        return nlohmann::json();
    };
    EXPECT_EQ(lines[0]["arrived"], true);
    EXPECT_EQ(lines[1]["object"]["active"], true);  // the wheel panel
    // Asked for: the flag pending, no boost yet.
    EXPECT_EQ(fields(2, "AdManager")["wheelBonus"], true);
    EXPECT_EQ(fields(3, "Controller")["hasMonowheel"], false);
    // Watched: the monowheel on at speed 5, its countdown falling.
    EXPECT_EQ(fields(4, "Controller")["hasMonowheel"], true);
    EXPECT_EQ(fields(4, "Controller")["moveSpeed"], 5.0);
    double before = fields(5, "LevelManager")["nextBonusOffTime"];
    double after = fields(6, "LevelManager")["nextBonusOffTime"];
    EXPECT_NEAR(before - after, 1.0, 0.05);
}

TEST(BonusContent, ALevelNeedsFourPickups) {
    GameFixture game;  // the game's component types and content rules
    testing_support::TempDir root;
    std::filesystem::create_directories(root.file("scenes"));
    testing_support::writeFile(root.file("scenes/Level_9.json"), R"({"format": 1, "scene": "Level_9", "objects": [
      {"id": "lm", "components": {"LevelManager": {"bonuses": ["#a", "#plain"]}}},
      {"id": "a", "components": {"Bonus": {}}},
      {"id": "plain"}
    ]})");
    std::vector<std::string> problems;
    for (auto& e : dw::checkContent(root.path())) problems.push_back(e.text());
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/Level_9.json: object lm, field LevelManager.bonuses: 2 pickups listed; the bonus "
                            "clock draws one of four: list four objects with a Bonus component",
                            "scenes/Level_9.json: object lm, field LevelManager.bonuses: entry 1 (plain) has no Bonus "
                            "component"}));
}
