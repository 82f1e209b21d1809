#include <gtest/gtest.h>

#include <string>

#include "interface/level_button.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The first level of the real game, with buttons for levels 2 and 3 added to its map (the game's content has a
// button only for levels that have a scene) and a stand-in scene for level 2.
struct MapFixture : GameFixture {
    UI_Manager* ui = nullptr;
    GlobalControl* gc = nullptr;
    LevelManager* lm = nullptr;
    MapFixture() {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
        frames(60);
        ui = UI_Manager::instance.get();
        gc = GlobalControl::instance.get();
        lm = LevelManager::instance.get();
        world->registerScene("Level_2", [](dw::World& w) { w.createObject("Level2Marker"); });
    }
    LevelButton& button(int n, int price) {
        dw::World::BuildScope scope(*world);
        dw::Object& root = world->createObject("levelButton" + std::to_string(n));
        root.setActive(false);
        auto& b = root.addComponent<LevelButton>();
        b.levelNumber = n;
        b.price = price;
        b.button = &root.addComponent<dw::Button>();
        b.buttonBack = &root.addComponent<dw::Image>();
        b.yellowBack.name = "locked";
        b.blueBack.name = "open";
        b.lockImg = &world->createObject("lock", &root.transform());
        b.cupImg = &world->createObject("cup", &root.transform());
        b.priceHolder = &world->createObject("price", &root.transform());
        b.levelText = &world->createObject("number", &root.transform()).addComponent<dw::Label>();
        b.priceText = &world->createObject("priceText", &b.priceHolder->transform()).addComponent<dw::Label>();
        return b;
    }
    // Shown with the map: the button checks itself.
    void show(LevelButton& b) {
        b.object().setActive(false);
        b.object().setActive(true);
    }
    static std::string look(const LevelButton& b) {
        std::string s = b.buttonBack->spriteName();
        if (b.lockImg->activeSelf()) s += " lock";
        if (b.cupImg->activeSelf()) s += " cup";
        if (b.priceHolder->activeSelf()) s += " price " + b.priceText->text;
        if (b.levelText->object().activeSelf()) s += " #" + b.levelText->text;
        if (b.button->interactable) s += " enabled";
        return s;
    }
    bool shown(const dw::Ref<dw::Object>& o) const { return o && o->activeSelf(); }
};

}  // namespace

TEST(LevelMap, TheContentMapHasItsThreeLevelsAndAComingSoonTile) {
    MapFixture f;
    f.ui->ShowMap();
    const char* fresh[] = {"level_open cup #1 enabled", "level_locked lock", "level_locked lock"};
    for (int n = 1; n <= 3; ++n) {
        dw::Object* b = f.world->findById("levelButton" + std::to_string(n));
        ASSERT_TRUE(b) << n;
        EXPECT_EQ(MapFixture::look(*b->getComponent<LevelButton>()), fresh[n - 1]);
    }
    dw::Object* soon = f.world->findById("levelButtons")->findChild("soonTile");
    ASSERT_TRUE(soon);
    EXPECT_FALSE(soon->getComponent<LevelButton>());
}

TEST(LevelMap, ButtonsShowLockedOfferedAndOpenedLevels) {
    MapFixture f;
    LevelButton& one = f.button(1, 0);
    LevelButton& two = f.button(2, 500);
    LevelButton& three = f.button(3, 900);
    f.show(one), f.show(two), f.show(three);
    // A fresh game.
    EXPECT_EQ(MapFixture::look(one), "open cup #1 enabled");
    EXPECT_EQ(MapFixture::look(two), "locked lock");
    EXPECT_EQ(MapFixture::look(three), "locked lock");
    // Level 1 complete: level 2 is offered for its price.
    f.gc->unlockedObjects = f.lm->maxObjectToUnlock;
    f.show(two), f.show(three);
    EXPECT_EQ(f.gc->unlockedLevel, 2);
    EXPECT_EQ(MapFixture::look(two), "open price 500 #2 enabled");
    EXPECT_EQ(MapFixture::look(three), "locked lock");
    // Back on level 1 after completing level 2: level 3 keeps its offer.
    f.gc->openedLevels = 2;
    f.gc->unlockedLevel = 3;
    f.gc->unlockedObjects = 0;
    f.show(two), f.show(three);
    EXPECT_EQ(MapFixture::look(two), "open #2 enabled");
    EXPECT_EQ(MapFixture::look(three), "open price 900 #3 enabled");
}

TEST(LevelMap, ClicksOpenTheDialogOfTheirCase) {
    MapFixture f;
    LevelButton& one = f.button(1, 0);
    LevelButton& two = f.button(2, 500);
    LevelButton& three = f.button(3, 900);
    f.gc->unlockedObjects = f.lm->maxObjectToUnlock;
    f.show(two);
    // Too few coins: the no-money dialog, and the chosen level stays as it was.
    f.gc->coins = 499;
    f.ui->loadLevelNumber = 7;
    two.LoadLevel();
    EXPECT_TRUE(f.shown(f.ui->nomoneyHolder));
    EXPECT_EQ(f.ui->loadLevelNumber, 7);
    f.ui->CloseNoMoneyUI();
    // Enough: the higher-level dialog asks for the price.
    f.gc->coins = 500;
    two.LoadLevel();
    EXPECT_TRUE(f.shown(f.ui->nextLevelHolder));
    EXPECT_EQ(f.ui->priceLevel, 500);
    EXPECT_EQ(f.ui->loadLevelNumber, 2);
    f.ui->NextNo();
    // An opened higher level is free; the level being played has its own dialog; a lower one the lower dialog.
    f.gc->openedLevels = 3;
    three.LoadLevel();
    EXPECT_EQ(f.ui->priceLevel, 0);
    f.ui->NextNo();
    one.LoadLevel();
    EXPECT_TRUE(f.shown(f.ui->currentLevelHolder));
    f.ui->CloseCurrentLevellUI();
    f.gc->savedLevel = 2;
    one.LoadLevel();
    EXPECT_TRUE(f.shown(f.ui->prevLevelHolder));
}

TEST(LevelMap, ConfirmingPaysThePriceAndOpensTheLevel) {
    MapFixture f;
    LevelButton& two = f.button(2, 500);
    f.gc->unlockedObjects = f.lm->maxObjectToUnlock;
    f.show(two);
    f.gc->coins = 800;
    two.LoadLevel();
    f.ui->NextYes();
    EXPECT_EQ(f.gc->coins, 300);
    ASSERT_TRUE(f.runUntilScene("Level_2"));
    EXPECT_EQ(f.gc->savedLevel, 2);
    EXPECT_EQ(f.gc->openedLevels, 2);
    EXPECT_TRUE(f.world->findObject("Level2Marker"));
}

TEST(LevelMap, ThePriceIsCheckedAgainAtTheConfirm) {
    MapFixture f;
    LevelButton& two = f.button(2, 500);
    f.gc->unlockedObjects = f.lm->maxObjectToUnlock;
    f.show(two);
    f.gc->coins = 600;
    two.LoadLevel();
    f.gc->coins = 450;  // spent on a pad while the dialog was open
    f.ui->NextYes();
    EXPECT_EQ(f.gc->coins, 450);
    EXPECT_TRUE(f.shown(f.ui->nomoneyHolder));
    f.frames(30);
    EXPECT_EQ(f.world->sceneName(), "Level_1");
    EXPECT_EQ(f.gc->savedLevel, 1);
}
