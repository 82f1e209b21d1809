/*
 * Drives the level coordinator in a small scene built by hand, and the switch from one level to
 * another. A test first registers the scene with build, then loads it with open, which also hands
 * over the saved places before the first frame runs. From there it steps frames of 0.02 s and
 * reads the objects, the stored preferences and the files. The order matters, because the
 * coordinator restores saved entries in the first frame, ahead of the objects' own start.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "progress/data_to_save.hpp"
#include "progress/global_control.hpp"
#include "support/recorder.hpp"

using namespace game;
using testing_support::Log;
using testing_support::readFile;
using testing_support::WorldFixture;

namespace {

// A saveable object that notes what it saw on its first frame.
class SaveableProbe : public dw::Component {
    DW_COMPONENT(SaveableProbe)
public:
    explicit SaveableProbe(Log* log) : log_(log) {}

protected:
    // Reads the DataToSave on the same object, so that component must be there before the first
    // frame. The logged amount shows whether the restore came before or after this start.
    void onStart() override {
        auto* d = object().getComponent<DataToSave>();
        log_->push_back(object().name() + " paid " + std::to_string(d->currentPaid));
    }
    Log* log_;
};

struct LevelFixture : WorldFixture {
    Log log;
    GlobalControl* gc = nullptr;
    LevelManager* lm = nullptr;
    // In order of creation, so an index here is also the index of the saved entry that belongs to
    // the object.
    std::vector<DataToSave*> saveables;

    // A level with `count` saveable objects (the even ones hidden at start) and two tutorial points.
    void build(int count) {
        // Nothing is created yet: the function runs when the scene loads. It therefore takes count
        // by value, since build has returned by then, while the captured fixture must outlive the
        // world's use of the scene.
        world->registerScene("Level_1", [this, count](dw::World& w) {
            auto& gco = w.createObject("GlobalControl");
            gco.addComponent<GlobalControl>();
            auto& lmo = w.createObject("LevelManager");
            auto& l = lmo.addComponent<LevelManager>();
            for (int i = 0; i < count; ++i) {
                auto& o = w.createObject("obj" + std::to_string(i));
                auto& d = o.addComponent<DataToSave>();
                // No saved entry in these tests holds -1, so finding it later means that the
                // object was not restored.
                d.currentPaid = -1;  // scene value
                o.addComponent<SaveableProbe>(&log);
                // A hidden object does not start until it is shown, which lets the log tell a
                // revealed object from one that was visible all along.
                if (i % 2 == 0) o.setActive(false);
                // Saved entries carry no name and are matched to objects by their position in this
                // list.
                l.allObjectsToSave.emplace_back(&d);
                saveables.push_back(&d);
            }
            for (int i = 0; i < 2; ++i) {
                auto& t = w.createObject("tut" + std::to_string(i)).addComponent<TutorialObject>();
                l.tutorialObjects.emplace_back(&t);
            }
        });
    }
    // The places are set between the load and the first frame: the load creates GlobalControl, and
    // the coordinator needs the entries in that first frame.
    void open(std::vector<SavedPlace> places) {
        world->loadSceneNow("Level_1");
        gc = GlobalControl::instance.get();
        lm = LevelManager::instance.get();
        gc->places = std::move(places);
    }
};

}  // namespace

TEST(LevelManager, RestoresSavedEntriesBeforeTheObjectsStart) {
    LevelFixture f;
    f.build(3);
    // The values stand in the order apeared, currentPaid, activated, placeLevel, locked,
    // moneyAmount.
    f.open({{1, 10, 1, 0, 0, 0}, {0, 20, 0, 0, 0, 0}});
    f.frames(1);
    // Entry 0 was revealed: shown and started in the same frame, after the coordinator, with its saved values.
    // Entry 1 (apeared 0) takes its values but keeps its scene visibility. Entry 2 has no saved entry.
    EXPECT_TRUE(f.saveables[0]->object().activeSelf());
    EXPECT_EQ(f.saveables[1]->currentPaid, 20);
    EXPECT_FALSE(f.saveables[2]->object().activeSelf());
    EXPECT_EQ(f.saveables[2]->currentPaid, -1);
    // obj1 was visible and starts in the normal round; obj0 starts after it because it is shown
    // only during the restore. Both log their saved amounts and not -1.
    EXPECT_EQ(f.log, (Log{"obj1 paid 20", "obj0 paid 10"}));
}

TEST(LevelManager, MoreSavedEntriesThanObjectsIgnoresTheRest) {
    LevelFixture f;
    f.build(1);
    f.open({{0, 5, 0, 0, 0, 0}, {1, 9, 1, 0, 0, 0}, {1, 9, 1, 0, 0, 0}});
    f.frames(1);
    EXPECT_EQ(f.saveables[0]->currentPaid, 5);
    // Saving rebuilds the list from the level's objects, so three entries shrink to one and the
    // surplus is dropped.
    f.lm->SaveUnlockedObjects();
    EXPECT_EQ(f.gc->places.size(), 1u);
}

TEST(LevelManager, EmptyPlacesChangeNothing) {
    LevelFixture f;
    f.build(2);
    f.open({});
    f.frames(1);
    EXPECT_FALSE(f.saveables[0]->object().activeSelf());
    EXPECT_EQ(f.saveables[1]->currentPaid, -1);
}

TEST(LevelManager, DelayedCallsRunInTheOrderOfTheirDelays) {
    LevelFixture f;
    f.build(0);
    f.open({});
    // Set before the first frame because the rating prompt further down depends on the level being
    // played.
    f.gc->savedLevel = 2;
    f.frames(1);  // first frame at t = 0.02
    auto* tut0 = f.lm->tutorialObjects[0].get();
    auto* tut1 = f.lm->tutorialObjects[1].get();
    EXPECT_FALSE(f.lm->canMoveCamera);
    f.frames(10);  // t = 0.22: all points hidden
    EXPECT_FALSE(tut0->object().activeSelf());
    EXPECT_FALSE(tut1->object().activeSelf());
    f.frames(20);  // t = 0.62: the first point is shown again, once
    EXPECT_TRUE(tut0->object().activeSelf());
    EXPECT_FALSE(tut1->object().activeSelf());
    EXPECT_TRUE(f.world->prefs().hasKey("tutStart"));
    f.frames(20);  // t = 1.02: the second level's rating prompt
    // The key carries the number 1 although savedLevel is 2.
    EXPECT_TRUE(f.world->prefs().hasKey("level_1_rate"));
    EXPECT_FALSE(f.lm->canMoveCamera);
    f.frames(50);  // t = 2.02
    EXPECT_TRUE(f.lm->canMoveCamera);
}

TEST(LevelManager, FirstPointShowsOnlyOnceInTheGamesLifetime) {
    LevelFixture f;
    f.build(0);
    f.world->prefs().setInt("tutStart", 1);
    f.open({});
    // 40 frames reach 0.8 s, past the time at which the first point would have been shown again,
    // so the point is still hidden because of the stored key.
    f.frames(40);
    EXPECT_FALSE(f.lm->tutorialObjects[0]->object().activeSelf());
}

// The reward is 40 plus 10 for each game played, with a ceiling of 200: 5 games give 90, 16 reach
// exactly 200 and 17 stay there. Two billion games must also give 200, although ten times that
// number does not fit an int. There is no lower limit, so -10 gives -60.
TEST(LevelManager, OfflineRewardFormula) {
    LevelFixture f;
    f.build(0);
    f.open({});
    f.frames(1);
    struct Case {
        int played, reward;
    };
    for (Case c : {Case{0, 40}, {5, 90}, {16, 200}, {17, 200}, {2000000000, 200}, {-10, -60}}) {
        f.gc->playedGamesCount = c.played;
        f.lm->CalculateOfflineReward();
        EXPECT_EQ(f.lm->offlineReward, c.reward) << c.played;
    }
}

TEST(LevelManager, PauseSavesOnceAndResumeWritesNothing) {
    LevelFixture f;
    f.build(2);
    f.open({});
    f.world->device().setAppVersion("1.2.3");
    f.frames(1);
    f.gc->savedLevel = 1;
    f.saveables[1]->currentPaid = 77;
    f.world->setPaused(true);
    std::string level = readFile(f.dir.file("LevelData1.json"));
    std::string player = readFile(f.dir.file("PlayerData.json"));
    EXPECT_NE(level.find("\"currentPaid\":77"), std::string::npos);
    EXPECT_NE(player.find("\"appVersion\":\"1.2.3\""), std::string::npos);
    // Taking the file away makes any later write visible: resuming must not bring it back, while
    // quitting must.
    std::filesystem::remove(f.dir.file("LevelData1.json"));
    f.world->setPaused(false);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("LevelData1.json")));
    f.world->quit();
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("LevelData1.json")));
}

TEST(LevelSwitch, WritesTheOldLevelThenEntersTheNewOneThroughTheLaunchScene) {
    LevelFixture f;
    f.build(1);
    f.world->registerScene("Level_0", [](dw::World&) {});
    f.open({});
    auto& ui = f.world->createObject("ui").addComponent<UI_Manager>();
    f.frames(1);
    // The file name follows this number and not the name of the scene, so the level left behind is
    // written to LevelData2.json.
    f.gc->savedLevel = 2;
    f.gc->openedLevels = 2;
    f.gc->coins = 500;
    f.gc->helpersAmount = 3;
    f.saveables[0]->activated = 1;
    ui.loadLevelNumber = 3;
    // The routine runs up to its first wait at once, which is why the old level's file can be read
    // with no frame in between.
    ui.startRoutine(ui.LoadLevel());
    // Step 1 at once: the level being left.
    EXPECT_NE(readFile(f.dir.file("LevelData2.json")).find("\"activated\":1"), std::string::npos);
    EXPECT_NE(readFile(f.dir.file("LevelData2.json")).find("\"helpersAmount\":3"), std::string::npos);
    // A pause in the middle of the switch must not write level 2's objects into level 3's file.
    f.frames(6);  // t = 0.14: step 2 has run
    EXPECT_EQ(f.gc->savedLevel, 3);
    EXPECT_EQ(f.gc->openedLevels, 3);
    EXPECT_EQ(f.gc->helpersAmount, 0);
    // savedLevel is already 3 while the objects still belong to level 2, so a save at this moment
    // would store them under the wrong level.
    f.world->setPaused(true);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("LevelData3.json")));
    // A second switch does not start.
    ui.loadLevelNumber = 1;
    ui.startRoutine(ui.LoadLevel());
    EXPECT_EQ(f.gc->savedLevel, 3);
    // The routine began at 0.02 s, so the launch scene is due at 0.42 s, and the 22 frames run by
    // now end at 0.44 s.
    f.frames(15);  // t = 0.44: 0.4 s after the start the launch scene is loaded
    EXPECT_EQ(f.world->sceneName(), "Level_0");
    EXPECT_NE(readFile(f.dir.file("PlayerData.json")).find("\"savedLevel\":3,\"coins\":500"), std::string::npos);
}

// Entering the level right after the highest opened one raises openedLevels, as from 2 to 3. Going
// back to level 1 does not lower it, and jumping from 1 to 3 leaves it at 1.
TEST(LevelSwitch, OpenedLevelsGrowsOneStepAtATime) {
    struct Case {
        int saved, opened, target, savedAfter, openedAfter;
    };
    for (Case c : {Case{2, 2, 3, 3, 3}, {3, 3, 1, 1, 3}, {1, 1, 3, 3, 1}}) {
        // Each case needs a world of its own, because a switch that is under way keeps another
        // from starting.
        LevelFixture f;
        f.build(0);
        f.world->registerScene("Level_0", [](dw::World&) {});
        f.open({});
        auto& ui = f.world->createObject("ui").addComponent<UI_Manager>();
        f.frames(1);
        f.gc->savedLevel = c.saved;
        f.gc->openedLevels = c.opened;
        ui.loadLevelNumber = c.target;
        ui.startRoutine(ui.LoadLevel());
        // 0.2 s is enough for the step that changes the numbers and too short for the launch scene
        // to load.
        f.frames(10);
        EXPECT_EQ(f.gc->savedLevel, c.savedAfter) << c.saved << "->" << c.target;
        EXPECT_EQ(f.gc->openedLevels, c.openedAfter) << c.saved << "->" << c.target;
    }
}
