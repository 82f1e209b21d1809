#include <gtest/gtest.h>

#include <filesystem>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"
#include "world/controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"

using namespace game;
namespace fs = std::filesystem;
using testing_support::GameFixture;

namespace {

const std::string kContent = DESKWORK_SOURCE_DIR "/content";

// The game's launch scene and templates with a small first level of unlockables made for these tests.
struct UnlockFixture : GameFixture {
    testing_support::TempDir root;

    UnlockFixture() {
        for (const char* sub : {"templates", "anim", "sounds", "text", "ui"})
            fs::create_directory_symlink(kContent + "/" + sub, root.file(sub));
        fs::create_directories(root.file("scenes"));
        fs::create_symlink(kContent + "/scenes/Level_0.json", root.file("scenes/Level_0.json"));
        fs::copy_file(DESKWORK_SOURCE_DIR "/tests/data/unlock/scenes/Level_1.json", root.file("scenes/Level_1.json"));
        launch();
    }
    // A fresh world on the same data directory, launched into the level (an app restart).
    void launch() {
        world = make();
        openContent(root.path());
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        frames(60);  // past the interface's and the character's delayed starts
    }
    void quitAndRestart() {
        world->quit();
        launch();
    }
    GlobalControl& gc() { return *GlobalControl::instance; }
    ObjectsToCreate& pad(const std::string& id) { return *world->findById(id)->getComponent<ObjectsToCreate>(); }
    Controller& player() { return *world->findById("player")->getComponent<Controller>(); }
    dw::Object* object(const std::string& id) { return world->findById(id); }
    bool shown(const std::string& id) { return object(id) && object(id)->activeInHierarchy(); }
    // Puts the character on a spot (or away from everything) and lets the volumes report it.
    void stepOn(const std::string& id) {
        player().transform().setPosition(object(id)->transform().position());
        frames(1);
    }
    void stepOff() {
        player().transform().setPosition({0, 0, -20});
        frames(1);
    }
    void run(double seconds) { frames(static_cast<int>(seconds / 0.02 + 0.5)); }
};

}  // namespace

TEST(Unlockables, PartialPaymentsAddUpAndTheTargetAppearsAfterTheBar) {
    UnlockFixture f;
    auto& p = f.pad("pad500");
    f.gc().coins = 320;
    f.stepOn("pad500");
    EXPECT_EQ(f.gc().coins, 0);  // the balance pays at once
    EXPECT_EQ(p.alreadyPaid, 320);
    f.run(0.3);
    EXPECT_EQ(p.paidValueText->text, "180");
    EXPECT_NEAR(p.fillImage->fillAmount(), 0.64f, 1e-4);
    EXPECT_FALSE(f.shown("statue"));
    f.stepOff();
    f.gc().coins = 400;
    f.stepOn("pad500");
    EXPECT_EQ(f.gc().coins, 220);
    f.run(0.2);
    EXPECT_FALSE(f.shown("statue"));
    f.run(0.12);  // 0.1 s after the 0.2 s bar
    EXPECT_TRUE(f.shown("statue"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    EXPECT_FALSE(p.myCollider->enabled());
}

TEST(Unlockables, NoCoinsNoPaymentNotEvenTheFlag) {
    UnlockFixture f;
    f.gc().coins = 0;
    f.stepOn("pad500");
    auto& p = f.pad("pad500");
    EXPECT_EQ(p.alreadyPaid, 0);
    EXPECT_FALSE(p.myAnim->getBool("PlayerOn"));
    EXPECT_FALSE(p.updatingBar);
}

TEST(Unlockables, AStationIsBuiltThenUpgradedStepByStepWithItsEffects) {
    UnlockFixture f;
    auto& p = f.pad("padStation");
    auto& pile = *f.object("pile")->getComponent<PlaceToUse>();
    f.gc().coins = 2000;
    std::vector<int> balances;
    for (int step = 1; step <= 3; ++step) {
        f.stepOn("padStation");
        balances.push_back(f.gc().coins);
        f.run(0.4);
        f.stepOff();
        EXPECT_EQ(pile.placeLevel, step);
        EXPECT_EQ(f.pad("padStation").dataToSave->placeLevel, step);
    }
    EXPECT_EQ(balances, (std::vector<int>{1900, 1600, 700}));
    EXPECT_TRUE(f.shown("pile"));
    EXPECT_EQ(f.gc().unlockedObjects, 3);
    // Fully upgraded: the spot is gone.
    EXPECT_FALSE(p.myCollider->enabled());
    EXPECT_FALSE(p.canvas->activeSelf());
    // From the second step on, a documents producer shows the coordinator's effect at the spot, once per step.
    auto effects = [&] {
        int n = 0;
        for (dw::Object* o : f.world->objects()) n += o->name() == "UpgradeEffect3" && !o->isDestroyed() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(effects(), 2);
    EXPECT_TRUE(f.world->prefs().hasKey("upgradedesk"));
    f.run(2);
    EXPECT_EQ(effects(), 0);  // short-lived
}

TEST(Unlockables, APaidOffRoomComesBackAtTheNextLoadWithoutCountingAgain) {
    UnlockFixture f;
    f.gc().coins = 50;
    f.stepOn("padRoom");
    f.run(0.4);
    EXPECT_FALSE(f.shown("wallA"));
    EXPECT_FALSE(f.shown("wallB"));
    EXPECT_TRUE(f.shown("padLocked"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    f.world->setPaused(true);  // saves
    f.quitAndRestart();
    EXPECT_FALSE(f.shown("wallA"));
    EXPECT_FALSE(f.shown("wallB"));
    EXPECT_TRUE(f.shown("room"));
    EXPECT_TRUE(f.shown("padLocked"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
}

TEST(Unlockables, EnteringAPaidOffObjectBeforeItAppearsCountsItOnce) {
    // Between the end of the bar and the object's creation (and after a load, until the restore has created it)
    // the price is covered but the volume still reports: walking out and in again then must not count it again.
    UnlockFixture f;
    f.gc().coins = 80;
    f.stepOn("padRoom");
    f.frames(11);  // the bar has ended; the creation is 0.1 s away
    ASSERT_FALSE(f.shown("room"));
    f.stepOff();
    f.stepOn("padRoom");
    f.run(0.4);
    EXPECT_TRUE(f.shown("room"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    EXPECT_EQ(f.gc().coins, 30);
}

TEST(Unlockables, ALockOnTwoHelpersOpensWhenTheSecondIsHired) {
    UnlockFixture f;
    f.gc().coins = 50;
    f.stepOn("padRoom");  // brings the locked pad into view
    f.run(0.4);
    f.stepOff();
    auto& locked = f.pad("padLocked");
    EXPECT_TRUE(locked.locked);
    EXPECT_TRUE(locked.lockImg->activeSelf());
    EXPECT_FALSE(locked.priceHolder->activeSelf());
    f.gc().coins = 100;
    f.stepOn("padLocked");
    EXPECT_EQ(f.gc().coins, 100);  // a locked object takes nothing
    f.stepOff();
    f.gc().helpersAmount = 1;
    for (auto& o : LevelManager::instance->objectsToCreates) o->CheckIfLocked();
    EXPECT_TRUE(locked.locked);
    f.gc().helpersAmount = 2;  // what a hire does: every unlockable checks its lock again
    for (auto& o : LevelManager::instance->objectsToCreates) o->CheckIfLocked();
    EXPECT_FALSE(locked.locked);
    EXPECT_FALSE(locked.lockImg->activeSelf());
    EXPECT_TRUE(locked.priceHolder->activeSelf());
    f.stepOn("padLocked");
    EXPECT_EQ(f.gc().coins, 80);
}

TEST(Unlockables, RemainingPricesInTheCompactFormat) {
    UnlockFixture f;
    auto& p = f.pad("pad500");
    struct Case {
        int amount;
        const char* text;
    };
    for (Case c : {Case{999, "999"}, {1000, "1K"}, {1234, "1.2K"}, {1990, "2K"}, {12345, "12.3K"}}) {
        p.FormatAndDisplayPrice(c.amount);
        EXPECT_EQ(p.paidValueText->text, c.text) << c.amount;
    }
}

TEST(Unlockables, CoinsOnACoinSpotSurviveAReloadAndCollectedOnesDoNotReturn) {
    UnlockFixture f;
    f.gc().coins = 10;
    f.stepOn("padDesk");
    f.run(0.4);
    f.stepOff();
    auto& desk = *f.object("desk")->getComponent<PlaceToUse>();
    auto& spot = *f.object("coinSpot")->getComponent<PlaceToUse>();
    ASSERT_TRUE(f.shown("coinSpot"));
    desk.itemAmount = 3;   // three documents dropped
    f.run(3 * 1.0 + 0.5);  // the bought desk ticks every 3 - 2 = 1 s
    int lying = spot.itemAmount;
    ASSERT_EQ(lying, 3 * desk.itemPrice);
    EXPECT_EQ(f.pad("padDesk").dataToSave->moneyAmount, lying);  // the record holds the coins lying there
    f.world->setPaused(true);
    f.quitAndRestart();
    auto& spotAgain = *f.object("coinSpot")->getComponent<PlaceToUse>();
    EXPECT_EQ(spotAgain.itemAmount, lying);
    int before = f.gc().coins;
    f.stepOn("coinSpot");  // collect them all
    EXPECT_EQ(f.gc().coins, before + lying);
    EXPECT_EQ(f.pad("padDesk").dataToSave->moneyAmount, 0);
    f.stepOff();
    f.world->setPaused(true);
    f.quitAndRestart();
    EXPECT_EQ(f.object("coinSpot")->getComponent<PlaceToUse>()->itemAmount, 0);  // collected coins do not come back
}

namespace {
struct QuitMoment {
    const char* name;
    double after;  // seconds after stepping on
};
void PrintTo(const QuitMoment& m, std::ostream* os) { *os << m.name; }
class QuitDuringPayment : public ::testing::TestWithParam<QuitMoment> {};
}  // namespace

TEST_P(QuitDuringPayment, KeepsThePaymentAndCountsTheObjectOnce) {
    UnlockFixture f;
    f.gc().coins = 520;
    f.stepOn("pad500");
    EXPECT_EQ(f.gc().unlockedObjects, 1);  // counted when the coins left the balance
    EXPECT_EQ(f.pad("pad500").dataToSave->currentPaid, 500);
    f.run(GetParam().after);
    EXPECT_FALSE(f.shown("statue"));
    f.quitAndRestart();  // quitting saves
    EXPECT_EQ(f.gc().coins, 20);
    EXPECT_TRUE(f.shown("statue"));  // completed by the restore
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    f.world->setPaused(true);
    f.quitAndRestart();
    EXPECT_TRUE(f.shown("statue"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
}

INSTANTIATE_TEST_SUITE_P(Unlockables, QuitDuringPayment,
                         ::testing::Values(QuitMoment{"DuringTheBar", 0.1}, QuitMoment{"BeforeTheObjectAppears", 0.24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(QuitDuringPayment, OfAStationStepKeepsTheStepAndCountsItOnce) {
    UnlockFixture f;
    f.gc().coins = 100;
    f.stepOn("padStation");
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    f.run(GetParam().after);
    f.quitAndRestart();
    EXPECT_EQ(f.object("pile")->getComponent<PlaceToUse>()->placeLevel, 1);
    EXPECT_TRUE(f.shown("pile"));
    EXPECT_EQ(f.gc().unlockedObjects, 1);
    EXPECT_EQ(f.pad("padStation").alreadyPaid, 0);  // the next step starts unpaid
}
