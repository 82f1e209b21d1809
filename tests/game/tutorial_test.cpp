/*
 * Follows the tutorial through the first level: which point is shown, which text, and when each
 * goes away. The fixture launches the real game content inside the test and advances it in fixed
 * steps, and the tests reach the level, the interface and the saved progress through their shared
 * instances. Times add up over successive run calls, counted from the level's first frame. The
 * last test runs the binary on a script instead and reads the order of events from its dumps.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "interface/tutorial_object.hpp"
#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/core/world.hpp"
#include "platform/physics/physics.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "support/game_world.hpp"
#include "support/run_binary.hpp"
#include "world/controller.hpp"

using namespace game;
using testing_support::GameFixture;

namespace {

// The game launched into its first level, stopped on the level's first frame.
struct TutorialFixture : GameFixture {
    TutorialFixture() { launch(); }
    void launch() {
        world->loadSceneNow("Level_0");
        EXPECT_TRUE(runUntilScene("Level_1"));
    }
    // The instance is read again on each call, so the helpers still reach the current level after
    // a test has gone back through the launch scene.
    LevelManager& lm() { return *LevelManager::instance; }
    UI_Manager& ui() { return *UI_Manager::instance; }
    TutorialObject& point(int i) { return *lm().tutorialObjects[static_cast<size_t>(i)]; }
    bool textShown() { return ui().tutorialTextGO->activeSelf(); }
    std::string text() { return ui().tutorialText->text; }
    // The key must exist in the localization table, since the result of the lookup is dereferenced
    // directly.
    std::string textOf(const std::string& key) { return *world->service<dw::Localization>().find(key); }
    // Adding 0.5 before the cast rounds to the nearest whole frame; otherwise a quotient that
    // falls just under a whole number would lose a frame.
    void run(double seconds) { frames(static_cast<int>(seconds / 0.02 + 0.5)); }
};

}  // namespace

// The point appears at about 0.6 s and its 30 s end at 30.6 s, so the text is checked at 30.4 s
// and again at 30.8 s. The welcome text replaces the point's own text in the meantime without
// calling off that hide.
TEST(Tutorial, TheFirstPointThenTheWelcomeTextHiddenThirtySecondsAfterThePoint) {
    TutorialFixture f;
    f.run(0.5);
    EXPECT_FALSE(f.point(0).object().activeSelf());
    f.run(0.2);  // 0.7 s
    EXPECT_TRUE(f.point(0).object().activeSelf());
    EXPECT_TRUE(f.textShown());
    // The shown text has its line breaks expanded, so the looked-up text must go through the same
    // conversion before the two can match.
    EXPECT_EQ(f.text(), dw::expandLineBreaks(f.textOf(f.point(0).localizationKey)));
    EXPECT_EQ(GlobalControl::instance->tutorialPointNumber, f.point(0).pointNumber);
    f.run(0.5);  // 1.2 s: the welcome text of the first launch
    EXPECT_EQ(f.text(), dw::expandLineBreaks(f.textOf("tut_0")));
    f.run(29.2);  // 30.4 s
    EXPECT_TRUE(f.textShown());
    f.run(0.4);  // 30.8 s
    EXPECT_FALSE(f.textShown());
    EXPECT_TRUE(f.point(0).object().activeSelf());  // the point itself stays
}

TEST(Tutorial, TheFirstPointOnlyOnTheFirstStartUntilEverythingIsDeleted) {
    TutorialFixture f;
    f.run(1);
    ASSERT_TRUE(f.point(0).object().activeSelf());
    f.world->loadScene("Level_0");
    // Waiting for the launch scene first proves that the reload took place; a wait for Level_1
    // alone could be met by the level that is being left.
    ASSERT_TRUE(f.runUntilScene("Level_0"));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    f.run(1.5);
    EXPECT_FALSE(f.point(0).object().activeSelf());
    EXPECT_FALSE(f.textShown());
    // The reset takes a request and then a confirmation. The test loads no scene afterwards: the
    // game returns to the launch scene by itself.
    f.ui().DeleteAllData();
    f.ui().Yes_Delete_All();
    ASSERT_TRUE(f.runUntilScene("Level_0"));
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    f.run(1);
    EXPECT_TRUE(f.point(0).object().activeSelf());
}

// The second point is shown at 21.5 s, so its text is due to go at 51.5 s. At 36.5 s the first
// point's hide at 30.6 s has passed, and a hide still pending from it would have removed the new
// text. At 52.5 s the second point's own 30 s are over.
TEST(Tutorial, ShowingAPointHidesTheOtherAndCancelsItsTextHide) {
    TutorialFixture f;
    f.run(1.5);
    ASSERT_GE(f.lm().tutorialObjects.size(), 2u);
    f.run(20);  // the first point's hide is due at 30.6 s
    f.lm().HideAllTutPoints();
    f.point(1).object().setActive(true);
    f.point(1).EnableArrow();
    EXPECT_FALSE(f.point(0).object().activeSelf());
    f.run(15);  // past the first point's 30 s
    EXPECT_TRUE(f.textShown());
    EXPECT_EQ(f.text(), dw::expandLineBreaks(f.textOf(f.point(1).localizationKey)));
    f.run(16);  // the second point's own 30 s
    EXPECT_FALSE(f.textShown());
    // Dismissing records it and hides the point.
    f.point(1).DisableArrow();
    EXPECT_EQ(GlobalControl::instance->tutorialPointActive, 0);
    EXPECT_FALSE(f.point(1).object().activeSelf());
}

// The final step clears the point and its text at once. The lock is checked on both sides of its
// ten seconds, at 9.9 s and 10.1 s.
TEST(Tutorial, TheFinalStepLocksTheScreenForTenSeconds) {
    TutorialFixture f;
    f.run(1.5);
    f.ui().FinalTutStep();
    EXPECT_TRUE(f.ui().finalTutLock->activeSelf());
    EXPECT_FALSE(f.point(0).object().activeSelf());
    EXPECT_FALSE(f.textShown());
    f.run(9.9);
    EXPECT_TRUE(f.ui().finalTutLock->activeSelf());
    f.run(0.2);
    EXPECT_FALSE(f.ui().finalTutLock->activeSelf());
}

TEST(Tutorial, AFlowVolumeActivatesItsObjectOncePerLevelLoad) {
    TutorialFixture f;
    f.run(1.5);
    dw::Object* flowObject = nullptr;
    dw::Object* target = nullptr;
    auto build = [&] {
        dw::World::BuildScope scope(*f.world);
        target = &f.world->createObject("revealed");
        target->setActive(false);
        flowObject = &f.world->createObject("flow");
        // The volume stands away from the player's start and reaches one unit to each side of this
        // spot, from 29 to 31 in x and z, and from 0 to 2 in height because its centre is raised
        // by 1.
        flowObject->transform().setPosition({30, 0, 30});
        auto& volume = flowObject->addComponent<dw::BoxCollider>();
        volume.isTrigger = true;
        volume.size = {2, 2, 2};
        volume.center = {0, 1, 0};
        flowObject->addComponent<TutorialFlow>().goToActivate = target;
    };
    build();
    f.frames(2);
    Controller* player = f.lm().player.get();
    ASSERT_TRUE(player);
    dw::Vec3 home = player->Root().position();
    player->Root().setPosition({30, 0, 30});
    f.frames(3);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_FALSE(flowObject->activeSelf());
    // Walking in again does nothing: the volume is gone for this load.
    target->setActive(false);
    // The player has to leave before coming back, so that the second visit is a new entry. The
    // target was hidden by hand just before, so a second activation would be visible.
    player->Root().setPosition(home);
    f.frames(3);
    player->Root().setPosition({30, 0, 30});
    f.frames(3);
    EXPECT_FALSE(target->activeSelf());
}

TEST(TutorialHeadless, TheFirstMinuteLeadsFromThePileToTheFirstCoins) {
    testing_support::TempDir data;
    auto r = testing_support::runDeskwork("--headless --data-dir '" + data.path() + "' --script '" +
                                          DESKWORK_SOURCE_DIR "/tests/data/first_minute.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::pair<std::string, bool>> points;
    // Starts below zero so that a script run without a dump of globalControl fails the last check.
    // With several such dumps the latest one counts.
    int coins = -1;
    for (const auto& line : testing_support::jsonLines(r.out)) {
        if (!line.contains("object")) continue;
        const auto& o = line["object"];
        if (o["id"] == "globalControl") coins = o["components"][0]["fields"]["coins"];
        else points.emplace_back(o["id"], o["active"]);
    }
    // The pile's pad is pointed at, its point goes once it is paid, the documents point to the desk, the desk to
    // its coins, and the coins are collected (the 10 of the start went on the two pads).
    EXPECT_EQ(points, (std::vector<std::pair<std::string, bool>>{
                          {"tut_pile", true}, {"tut_pile", false}, {"tut_desk", true}, {"tut_coins", true}}));
    EXPECT_GT(coins, 0);
}
