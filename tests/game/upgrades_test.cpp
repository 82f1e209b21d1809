/*
 * Drives the staff and upgrade panels of a real level through UI_Manager and checks what
 * purchases, rewards and boosts do to coins, levels, labels, sliders and characters. A test sets
 * coins and levels on GlobalControl and prices on BalanceManager, asks for a refresh with
 * UpdateStaffPrices or UpdatePlayerPrices, calls the handler behind a button, then compares the
 * row and the world. Coins and levels change inside the handler, while price labels and button
 * states follow some frames later, so several checks run frames first. The content test works on a
 * copy of the content directory instead and checks the price validation.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "interface/balance_manager.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/system/prefs.hpp"
#include "progress/global_control.hpp"
#include "services/ad_manager.hpp"
#include "support/game_world.hpp"
#include "world/controller.hpp"
#include "world/npc_controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The first level with its real panels, past the interface's delayed start, and prices that tell entries apart.
struct UpgradeFixture : GameFixture {
    UI_Manager* ui = nullptr;
    GlobalControl* gc = nullptr;
    LevelManager* lm = nullptr;
    BalanceManager* bm = nullptr;
    Controller* player = nullptr;
    UpgradeFixture() {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        // At 0.02 s a frame this is 2.4 s.
        frames(120);
        // The plain pointers are taken only now, because the instances have to exist in Level_1
        // before they can be read.
        ui = UI_Manager::instance.get();
        gc = GlobalControl::instance.get();
        lm = LevelManager::instance.get();
        bm = BalanceManager::instance.get();
        player = lm->player.get();
        // The advertising coordinator comes with its own content; the flags are all these rows need of it.
        if (!AdManager::instance) world->createObject("ads").addComponent<AdManager>();
        // The hire row reads this array at the helper count plus one: with 1 helper the price is
        // entry 2, which is 20. A 7 or 8 on a label would therefore give away an index that is
        // off.
        bm->staffPrices = {7, 8, 20, 30, 40, 50};
        // The remaining arrays are read at the current level itself: at player speed level 2 the
        // next step costs entry 2, which is 180.
        bm->staffSpeedUpPrices = {11, 12, 13, 14, 15};
        bm->playerSpeedUpPrices = {40, 90, 180, 360, 700};
        bm->playerCapacityUpPrices = {9, 80, 160, 320, 640};
        bm->playerProfitsUpPrices = {25, 50, 75, 100, 125};
        // The tutorial freeze has its own test.
        world->prefs().setInt("staff", 1);
        // A panel holds the player only while its key is absent, so the tutorial tests delete the
        // key again.
        world->prefs().setInt("upgrade", 1);
    }
    struct Row {
        std::string price;
        bool buy, ad;
        float slider;
        std::string level;
    };
    // Copies the row's state at this moment. The copy does not follow later refreshes, so call it
    // again after each change.
    Row row(UpgradeRow::Id id) {
        UpgradeRow& r = ui->row(id);
        return {r.priceText->text, r.btn->interactable, r.adBtn->interactable, r.slider->value(), r.levelText->text};
    }
};

}  // namespace

TEST(Upgrades, PricesBelowAThousandArePlainAndLargerOnesInThousands) {
    UpgradeFixture f;
    struct Case {
        int price;
        const char* text;
    };
    // Thousands keep just the decimals they need: 1500 gives 1.5K and 2250 gives 2.25K, but 1000
    // gives 1K with no point.
    for (Case c : {Case{0, "0"}, {999, "999"}, {1000, "1K"}, {1500, "1.5K"}, {2250, "2.25K"}, {10000, "10K"}})
        EXPECT_EQ(f.ui->Format_Hire_Upgrade_Price(c.price), c.text) << c.price;
}

TEST(Upgrades, TheHireRowShowsGetThenTheArrayEntryAfterTheHelperCountThenMax) {
    UpgradeFixture f;
    // 45 lies between entry 2 (20) and entry 5 (50), so one helper leaves the next hire affordable
    // and four helpers do not.
    f.gc->coins = 45;
    struct Case {
        int helpers;
        const char* price;
        bool buy, ad;
    };
    // The advertisement button does not depend on coins: it stays on at four helpers, where 50 is
    // out of reach. It is off for the free first hire and at the maximum.
    for (Case c :
         {Case{0, "GET", true, false}, {1, "20", true, true}, {4, "50", false, true}, {5, "MAX", false, false}}) {
        f.gc->helpersAmount = c.helpers;
        f.ui->UpdateStaffPrices();
        auto r = f.row(UpgradeRow::staff);
        EXPECT_EQ(r.price, c.price) << c.helpers;
        EXPECT_EQ(r.buy, c.buy) << c.helpers;
        EXPECT_EQ(r.ad, c.ad) << c.helpers;
        EXPECT_EQ(r.slider, static_cast<float>(c.helpers));
        EXPECT_EQ(r.level, std::to_string(c.helpers));
    }
    // Not affordable: the price dims; affordable: it is white.
    f.gc->helpersAmount = 4;
    f.ui->UpdateStaffPrices();
    EXPECT_EQ(f.ui->row(UpgradeRow::staff).priceText->color, f.ui->semiWhite);
    // The advertisement icon keeps its full colour although the price is dimmed, since the
    // advertisement can still be used.
    EXPECT_EQ(f.ui->row(UpgradeRow::staff).adImg->color, f.ui->blue);
    f.gc->helpersAmount = 5;
    f.ui->UpdateStaffPrices();
    EXPECT_EQ(f.ui->row(UpgradeRow::staff).adImg->color, f.ui->blud50);
}

TEST(Upgrades, CoinsEqualToThePriceBuyTheStepAndLeaveNothing) {
    UpgradeFixture f;
    // Exactly entry 2, the price of going from level 2 to 3, so a strict comparison would refuse
    // the purchase here.
    f.gc->coins = 180;
    f.gc->playerSpeedLevel = 2;
    f.ui->UpdatePlayerPrices();
    EXPECT_TRUE(f.row(UpgradeRow::playerSpeed).buy);
    f.ui->UpgradePlayerSpeed();
    EXPECT_EQ(f.gc->coins, 0);
    EXPECT_EQ(f.gc->playerSpeedLevel, 3);
    EXPECT_EQ(f.row(UpgradeRow::playerSpeed).slider, 3.0f);
    // One coin short: nothing is bought.
    f.gc->coins = 359;
    f.ui->UpgradePlayerSpeed();
    EXPECT_EQ(f.gc->coins, 359);
    EXPECT_EQ(f.gc->playerSpeedLevel, 3);
    // Gives the refresh time to run, after which the label shows entry 3, the price the refused
    // press was measured against.
    f.frames(10);
    EXPECT_EQ(f.row(UpgradeRow::playerSpeed).price, "360");
    EXPECT_FALSE(f.row(UpgradeRow::playerSpeed).buy);
}

TEST(Upgrades, TheFirstHirePaysTheStartValueAndASecondQuickPressPaysTheNextStep) {
    UpgradeFixture f;
    // The first hire is charged from the row's own nextPrice, not from staffPrices: 100 - 35
    // leaves 65. The second reads entry 2: 65 - 20 leaves 45.
    f.ui->row(UpgradeRow::staff).nextPrice = 35;  // the start value from content
    f.gc->coins = 100;
    f.ui->UpdateStaffPrices();
    EXPECT_EQ(f.row(UpgradeRow::staff).price, "GET");
    f.ui->HireStaff();
    EXPECT_EQ(f.gc->coins, 65);
    EXPECT_EQ(f.gc->helpersAmount, 1);
    // Before the refresh: the label still shows the free step, but the press pays entry 2.
    f.ui->HireStaff();
    EXPECT_EQ(f.gc->coins, 45);
    EXPECT_EQ(f.gc->helpersAmount, 2);
    // The same for a row priced from the start.
    f.gc->coins = 200;
    // No frame runs between the two presses below, so the second must work out its own price: 40,
    // then 90, not 40 twice.
    f.ui->UpdatePlayerPrices();
    f.ui->UpgradePlayerSpeed();
    f.ui->UpgradePlayerSpeed();
    EXPECT_EQ(f.gc->coins, 200 - 40 - 90);
    EXPECT_EQ(f.gc->playerSpeedLevel, 2);
}

TEST(Upgrades, HiringUnlocksWhatWaitsForAHelperAndCapacityWhatWaitsForCapacity) {
    UpgradeFixture f;
    auto pad = [&](const char* id) { return f.world->findById(id)->getComponent<ObjectsToCreate>(); };
    // Both are revealed later in the level; registered here as they would be then.
    f.lm->AddObjectToCreate(pad("pad_van"));
    f.lm->AddObjectToCreate(pad("pad_shower"));
    f.gc->coins = 0;
    // Both pads start out locked, at no helpers and capacity level 0. Each purchase below may
    // release only the pad that waits for it.
    f.ui->CheckLockObjectsToCreate();
    EXPECT_TRUE(pad("pad_van")->locked);
    EXPECT_TRUE(pad("pad_shower")->locked);
    f.ui->HireStaff();  // free
    EXPECT_FALSE(pad("pad_van")->locked);
    EXPECT_TRUE(pad("pad_shower")->locked);
    // Without this the step would cost entry 0, which is 9, and be refused at 0 coins.
    f.ui->row(UpgradeRow::playerCapacity).nextPrice = 0;
    f.ui->UpgradePlayerCapacity();  // free
    EXPECT_FALSE(pad("pad_shower")->locked);
    EXPECT_EQ(f.player->playerAmountToCarry, (3 + 2) * 2);
}

TEST(Upgrades, TheMonowheelKeepsItsSpeedThroughPurchasesUntilItEnds) {
    UpgradeFixture f;
    f.gc->coins = 1000;
    f.player->ActivateMonoWheel();
    f.ui->UpdatePlayerPrices();
    f.ui->UpgradePlayerSpeed();
    EXPECT_EQ(f.gc->playerSpeedLevel, 1);
    EXPECT_EQ(f.row(UpgradeRow::playerSpeed).slider, 1.0f);
    // Hiring and capacity are bought as well, because neither may reset the speed of 5 that the
    // monowheel gives.
    f.ui->HireStaff();
    f.ui->UpgradePlayerCapacity();
    EXPECT_EQ(f.gc->helpersAmount, 1);
    EXPECT_EQ(f.gc->playerCapacityLevel, 1);
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 5);
    f.player->DeactivateMonoWheel();
    // The level bought during the ride was stored and takes effect now: base 3.5 plus 0.6 for
    // level 1 gives 4.1.
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 3.5f + 0.6f);
}

TEST(Upgrades, ProfitsBoughtDuringTheProfitsBoostChangeNoPriceUntilTheBoostEnds) {
    UpgradeFixture f;
    f.world->findById("desk1")->setActive(true);
    f.frames(10);  // the desk registers
    // Stops the test before entry 0 of an empty list is read.
    ASSERT_FALSE(f.lm->placingDocsSpots.empty());
    PlaceToUse* desk = f.lm->placingDocsSpots[0].get();
    ASSERT_EQ(desk->itemStartPrice, 5);
    f.gc->coins = 1000;
    f.ui->GetProfitsBonusReward();
    EXPECT_EQ(desk->itemPrice, 5 + 5);  // the boost adds 5
    f.ui->UpgradeProfits();
    EXPECT_EQ(f.gc->playerProfitsLevel, 1);
    EXPECT_EQ(f.ui->row(UpgradeRow::profits).slider->value(), 1.0f);
    // The level has risen but the price stays at the boosted 10, so the step is not added on top
    // of the boost.
    EXPECT_EQ(desk->itemPrice, 10);
    // Turns the length of the boost plus one second into a number of 0.02 s frames, so that it has
    // surely run out.
    f.frames(static_cast<int>((f.lm->periodToDeactiveBonus + 1) / 0.02f));
    EXPECT_FALSE(f.player->hasBonusProfits);
    EXPECT_EQ(desk->itemPrice, 8);  // 5 + 2.5 × 1, rounded half to even
    // Without the boost a step shows at once.
    f.ui->UpgradeProfits();
    // 10 is also the boosted price from before, but the boost was seen to be off above, so this
    // one comes from level 2.
    EXPECT_EQ(desk->itemPrice, 10);  // 5 + 2.5 × 2
}

TEST(Upgrades, AnAdvertisementRewardAtLevelFourReachesTheMaximumAtOnce) {
    UpgradeFixture f;
    f.gc->npcSpeedLevel = 4;
    // With no coins, the level can only come from the reward.
    f.gc->coins = 0;
    f.ui->UpdateStaffPrices();
    EXPECT_TRUE(f.row(UpgradeRow::staffSpeed).ad);
    f.ui->Ad_UpgradeStaffSpeed();
    // The request merely sets a flag that tells the coordinator which reward is due; the level
    // does not move until the result handler runs.
    EXPECT_TRUE(AdManager::instance->helperSpeedLevelUp);
    f.ui->UpgradeStaffSpeedResult();  // what the advertising coordinator runs when the reward is earned
    EXPECT_EQ(f.gc->npcSpeedLevel, 5);
    EXPECT_EQ(f.row(UpgradeRow::staffSpeed).slider, 5.0f);
    EXPECT_EQ(f.row(UpgradeRow::staffSpeed).level, "5");
    f.frames(10);  // the refresh after the request
    auto r = f.row(UpgradeRow::staffSpeed);
    EXPECT_EQ(r.price, "MAX");
    EXPECT_FALSE(r.buy);
    EXPECT_FALSE(r.ad);
    // A late second reward grants nothing past the maximum.
    f.ui->UpgradeStaffSpeedResult();
    EXPECT_EQ(f.gc->npcSpeedLevel, 5);
}

TEST(Upgrades, AShortPriceArrayCountsAsTheMaximumInsteadOfReadingPastItsEnd) {
    UpgradeFixture f;
    // Two prices cover levels 0 and 1, so level 2 would read entry 2, one past the end.
    f.bm->staffSpeedUpPrices = {10, 20};
    f.gc->npcSpeedLevel = 2;
    // Plenty of coins, so a refusal can only come from the missing price.
    f.gc->coins = 1000;
    f.ui->UpdateStaffPrices();
    auto r = f.row(UpgradeRow::staffSpeed);
    EXPECT_EQ(r.price, "MAX");
    EXPECT_FALSE(r.buy);
    EXPECT_FALSE(r.ad);
    // Called directly, past the disabled button: the handler has to refuse by itself.
    f.ui->UpgradeStaffSpeed();
    EXPECT_EQ(f.gc->npcSpeedLevel, 2);
    EXPECT_EQ(f.gc->coins, 1000);
}

TEST(UpgradeTutorial, TheFirstOpeningOfEachPanelHoldsThePlayerUntilItsFreeButton) {
    // Member pointers let one body run for both panels; only the key, the handlers and the lock
    // differ.
    struct Case {
        const char* key;
        void (UI_Manager::*show)();
        void (UI_Manager::*other)();  // another row's button: does not release
        void (UI_Manager::*release)();
        dw::Ref<dw::Object> UI_Manager::*lock;
    };
    for (Case c : {Case{"staff", &UI_Manager::ShowStaffUI, &UI_Manager::UpgradeStaffSpeed, &UI_Manager::HireStaff,
                        &UI_Manager::staffTutLock},
                   Case{"upgrade", &UI_Manager::ShowUpgradeUI, &UI_Manager::UpgradeProfits,
                        &UI_Manager::UpgradePlayerCapacity, &UI_Manager::upgradeTutLock}}) {
        // A new world for each case, so that coins, levels and keys from the staff panel do not
        // carry over.
        UpgradeFixture f;
        f.world->prefs().deleteKey(c.key);
        // Enough for the other row's purchase to go through, so it is a real purchase that fails
        // to release the player.
        f.gc->coins = 1000;
        (f.ui->*c.show)();
        EXPECT_TRUE((f.ui->*c.lock)->activeSelf()) << c.key;
        EXPECT_EQ(f.player->moveSpeed, 0) << c.key;
        // The key is written on opening, not on release, and it is what makes the second opening
        // harmless.
        EXPECT_TRUE(f.world->prefs().hasKey(c.key));
        (f.ui->*c.other)();
        EXPECT_EQ(f.player->moveSpeed, 0) << c.key;
        (f.ui->*c.release)();
        EXPECT_FALSE((f.ui->*c.lock)->activeSelf()) << c.key;
        EXPECT_FLOAT_EQ(f.player->moveSpeed, 3.5f) << c.key;
        // The second opening holds nothing.
        (f.ui->*c.show)();
        EXPECT_FLOAT_EQ(f.player->moveSpeed, 3.5f) << c.key;
    }
}

TEST(UpgradeTutorial, ADisabledReleasingButtonShowsTheLockButDoesNotHoldThePlayer) {
    UpgradeFixture f;
    f.world->prefs().deleteKey("staff");
    f.gc->helpersAmount = 5;  // the hire row at its maximum: its button is disabled
    f.ui->ShowStaffUI();
    EXPECT_FALSE(f.ui->row(UpgradeRow::staff).btn->interactable);
    EXPECT_TRUE(f.ui->staffTutLock->activeSelf());
    // Holding the player here would leave them stuck, as the button that releases them cannot be
    // pressed.
    EXPECT_FLOAT_EQ(f.player->moveSpeed, 3.5f);
    EXPECT_TRUE(f.world->prefs().hasKey("staff"));
    f.ui->HireStaff();  // run anyway (a script, a stale press): still takes the lock away
    EXPECT_FALSE(f.ui->staffTutLock->activeSelf());
    // The lock goes, but no sixth helper is granted.
    EXPECT_EQ(f.gc->helpersAmount, 5);
}

TEST(UpgradeContent, PriceArraysShorterThanTheirRowsOrNegativeAreReported) {
    testing_support::GameFixture game;
    testing_support::TempDir root;
    std::filesystem::copy(DESKWORK_SOURCE_DIR "/content", root.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(root.file("scenes/Demo.json"));  // its components belong to the executable
    std::string scene = root.file("scenes/Level_1.json");
    std::string text = testing_support::readFile(scene);
    // Changes the first match only. The ASSERT leaves just this lambda, so a text that is not
    // found is recorded as a failure while the test carries on.
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Drops the sixth price. With four helpers the hire row reads entry 5, so five entries are one
    // too few.
    replace(R"("staffPrices": [0, 0, 100, 200, 350, 550])", R"("staffPrices": [0, 0, 100, 200, 350])");
    replace(R"("playerSpeedUpPrices": [30, 80, 180, 320, 500])", R"("playerSpeedUpPrices": [30, -80, 180, 320, 500])");
    testing_support::writeFile(scene, text);
    std::vector<std::string> problems;
    for (auto& e : dw::checkContent(root.path())) problems.push_back(e.text());
    // Compares the whole list, so the rest of the copied content must give no problem and the
    // order counts too.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scenes/Level_1.json: object balanceManager, field BalanceManager.staffPrices: has 5 "
                            "prices, needs 6 (one per step up to level 5); the row counts as at its maximum from the "
                            "first missing price",
                            "scenes/Level_1.json: object balanceManager, field BalanceManager.playerSpeedUpPrices: "
                            "price 1 is -80: prices cannot be negative"}));
}

TEST(Upgrades, HelperStepsReachEveryHelperThroughTheFormulas) {
    UpgradeFixture f;
    f.ui->HireStaff();  // free; the spawner creates the helper 0.5 s later
    // 50 frames are 1 s, comfortably past the spawner's delay.
    f.frames(50);
    ASSERT_EQ(f.lm->helpers.size(), 1u);
    NPCController* helper = f.lm->helpers[0].get();
    // Known starting values make the results predictable: three capacity steps give 2 + 2 × 3 = 8
    // and five speed steps give 2 + 0.4 × 5 = 4.
    helper->startCarryAmount = 2;
    helper->helperSpeedMultipler = 2;
    // The result handlers grant a step without charging for it, so no coins are needed.
    for (int i = 0; i < 3; ++i) f.ui->UpgradeStaffCapacityResult();
    for (int i = 0; i < 5; ++i) f.ui->UpgradeStaffSpeedResult();
    EXPECT_EQ(helper->botAmountToCarry, 2 + 2 * 3);
    EXPECT_FLOAT_EQ(helper->npcSpeed, 2 + 0.4f * 5);
    // The navigation agent must receive the new speed too, not just the helper's own field.
    EXPECT_FLOAT_EQ(helper->agent->speed, 4);
}
