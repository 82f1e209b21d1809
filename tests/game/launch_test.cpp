/*
 * Plays the game through its real launch scene and its first level, then checks what a player
 * would find there: scene, counters, sounds, switches and the files on disk. The tests step the
 * world by hand at 0.02 s a frame, so a number of frames is also a point in time. Saved files go
 * into the fixture's folder before the launch scene loads, and results are read from singletons
 * that outlive the change of scene. One test instead runs the whole program as a separate process
 * and compares its files byte for byte. The switch tests put a small settings panel of their own
 * over the launch scene.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

#include "interface/ui_manager.hpp"
#include "level/level_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/system/log.hpp"
#include "platform/text/localization.hpp"
#include "progress/global_control.hpp"
#include "services/sound_manager.hpp"
#include "support/game_world.hpp"
#include "support/run_binary.hpp"
#include "world/controller.hpp"
#include "world/objects_to_create.hpp"
#include "world/place_to_use.hpp"
#include "world/projectile.hpp"

using namespace game;
using testing_support::GameFixture;
using testing_support::readFile;
using testing_support::runDeskwork;
using testing_support::writeFile;

// The two checks sit on either side of the 3.5 s mark: 174 frames end at 3.48 s, still on the
// launch scene, and 176 end at 3.52 s. A change to the frame length or to the delay breaks this
// test first.
TEST(Launch, FirstLaunchOpensTheFirstLevelAfterThreeAndAHalfSeconds) {
    GameFixture f;
    f.world->loadSceneNow("Level_0");
    f.frames(174);  // t = 3.48
    EXPECT_EQ(f.world->sceneName(), "Level_0");
    f.frames(2);  // t = 3.52: loaded at the end of the frame that passed 3.5 s
    EXPECT_EQ(f.world->sceneName(), "Level_1");
    // No player file: both raises count, from the launch scene's start value of -1.
    EXPECT_EQ(GlobalControl::instance->playedGamesCount, 1);
    // With no file to read, the balance is the 10 coins of a new game. savedLevel is still 0
    // although Level_1 is already loaded; the headless test below runs longer and finds 1 in the
    // file.
    EXPECT_EQ(GlobalControl::instance->coins, 10);
    EXPECT_EQ(GlobalControl::instance->savedLevel, 0);
}

TEST(Launch, EveryPassThroughTheLaunchSceneAddsOneToTheStoredCount) {
    GameFixture f;
    // The file has to be in place before the scene loads, since the launch reads it on the way to
    // the first level.
    writeFile(f.dir.file("PlayerData.json"), R"({"savedLevel":1,"coins":77,"playedGamesCount":5,"openedLevels":1})");
    f.world->loadSceneNow("Level_0");
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    // The stored 5 goes up by one only, whereas a launch without a file makes two steps, from -1
    // to 1.
    EXPECT_EQ(GlobalControl::instance->playedGamesCount, 6);
    EXPECT_EQ(GlobalControl::instance->coins, 77);
}

TEST(Launch, ASavedLevelWithoutASceneFallsBackToLevelOneWithItsOwnFile) {
    GameFixture f;
    // The two level files differ on purpose, with 4 helpers and one place for level 7 against 1
    // helper and no places for level 1, so the checks can tell which of them was read.
    writeFile(f.dir.file("PlayerData.json"), R"({"savedLevel":7,"coins":50,"playedGamesCount":2,"openedLevels":7})");
    writeFile(f.dir.file("LevelData7.json"), R"({"places":[{"apeared":1,"activated":1}],"helpersAmount":4})");
    writeFile(f.dir.file("LevelData1.json"), R"({"places":[],"helpersAmount":1})");
    // The capture must exist before the launch, or the message about the absent scene would be
    // logged unseen.
    dw::log::Capture capture;
    f.world->loadSceneNow("Level_0");
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    auto& gc = *GlobalControl::instance;
    EXPECT_EQ(gc.savedLevel, 1);
    EXPECT_EQ(gc.helpersAmount, 1);  // level 1's own file, not level 7's
    EXPECT_TRUE(gc.places.empty());
    EXPECT_TRUE(capture.contains("saved level 7 has no scene Level_7"));
}

TEST(Launch, MusicAndWaterStartWithTheLaunchScene) {
    GameFixture f;
    f.world->loadSceneNow("Level_0");
    f.frames(1);
    auto& rec = f.world->service<dw::Audio>().recorder();
    std::vector<std::string> clips;
    // Source and clip are joined into one string, so the checks below cover both the pairing and
    // the order of the two starts.
    for (auto& e : rec.events())
        if (e.kind == dw::AudioEvent::Kind::play) clips.push_back(e.source + ":" + e.clip);
    // An assertion rather than an expectation, because the next lines index both entries.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], "water:water");  // water first, then the music
    // Either of two music clips may be picked, so both are accepted, but only on the music source.
    EXPECT_TRUE(clips[1] == "music:music1" || clips[1] == "music:music2") << clips[1];
}

// Each of the four calls has a source of its own. With 200 rounds, 800 random pitches are checked
// against the range from 0.95 to 1.05, which makes a value outside it likely to show up.
TEST(Sound, EffectsPlayOnTheirSourceAtARandomPitchInRange) {
    GameFixture f;
    f.world->loadSceneNow("Level_0");
    auto* sm = SoundManager::instance.get();
    ASSERT_NE(sm, nullptr);
    auto& rec = f.world->service<dw::Audio>().recorder();
    for (int i = 0; i < 200; ++i) {
        sm->RandomizeSfx({sm->button});
        sm->RandomizeSfx2({sm->pickMoney});
        sm->RandomizePlayerSfx({sm->pickItem});
        sm->RandomizePlayerSfx2({sm->newObject});
    }
    std::map<std::string, std::string> clipOf;
    for (auto& e : rec.events()) {
        // Music and water are started by the launch scene and not by the four calls, so the pitch
        // range is not asked of them.
        if (e.kind != dw::AudioEvent::Kind::play || e.source == "music" || e.source == "water") continue;
        EXPECT_GE(e.pitch, 0.95f);
        EXPECT_LE(e.pitch, 1.05f);
        // Later plays overwrite earlier ones, leaving one clip for each source. Comparing the
        // whole map then also proves that no further source played.
        clipOf[e.source] = e.clip;
    }
    EXPECT_EQ(clipOf,
              (std::map<std::string, std::string>{
                  {"efx", "button"}, {"efx2", "pickMoney"}, {"playerEfx", "pickItem"}, {"playerEfx2", "newObject"}}));
    sm->RandomizeSfx(std::vector<dw::ClipRef>{});  // an empty list plays nothing
    // A second button press cuts the first: one source, one sound.
    sm->RandomizeSfx({sm->button});
    EXPECT_TRUE(sm->efxSource->isPlaying());
}

// The launch scene builds its managers again each time it loads. The pointer comparison shows that
// the first manager is the one kept, and the counts show that the new copies are gone.
TEST(Sound, OnlyOneSoundManagerSurvivesTheLaunchSceneReloading) {
    GameFixture f;
    f.world->loadSceneNow("Level_0");
    auto* first = SoundManager::instance.get();
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    // Unlike loadSceneNow, this only requests the load, which happens at the end of a frame; the
    // frames after it let the load and the removal of the extra copies finish.
    f.world->loadScene("Level_0");
    f.frames(2);
    EXPECT_EQ(SoundManager::instance.get(), first);
    EXPECT_EQ(f.world->findObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(f.world->findObjectsOfType<GlobalControl>().size(), 1u);
}

// Six seconds cover the 3.5 s launch delay and the delayed start of the level's interface. The
// script comes in through standard input, and both files are read after the process has ended.
TEST(Headless, SixSecondsPauseAndQuitLeaveBothFiles) {
    testing_support::TempDir data;
    auto r = runDeskwork("--headless --data-dir '" + data.path() + "' --script -", "run 6\npause\nquit\n");
    // Without a clean exit the file comparisons would say little, so the test stops here and
    // prints the error output.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole text is compared, so the order of members and the absence of spaces count as much
    // as the values do.
    EXPECT_EQ(readFile(data.file("PlayerData.json")),
              R"({"savedLevel":1,"coins":10,"playedGamesCount":1,"security":0,"skipTickets":0,"tutorialPointNumber":1,)"
              R"("tutorialPointActive":1,"openedLevels":1,"unlockedLevel":0,"appVersion":"0.1.0"})");
    // The first tutorial point (number 1) is on show; the interface's delayed start has settled the fresh game on
    // level 1.
    EXPECT_FALSE(std::filesystem::exists(data.file("LevelData0.json")));
    // One entry per saveable object of the level, in its fixed order: the two unlockables on view at the start
    // have appeared, the other ten not yet.
    std::string shown = R"({"apeared":1,"currentPaid":0,"activated":0,"placeLevel":0,"locked":0,"moneyAmount":0})";
    // Differs from the entry above in apeared alone.
    std::string hidden = R"({"apeared":0,"currentPaid":0,"activated":0,"placeLevel":0,"locked":0,"moneyAmount":0})";
    std::string places = shown + "," + shown;
    // Two shown and ten hidden entries make 12, so adding a saveable object to the level changes
    // this expected text.
    for (int i = 0; i < 10; ++i) places += "," + hidden;
    EXPECT_EQ(readFile(data.file("LevelData1.json")),
              R"({"places":[)" + places +
                  R"(],"unlockedObjects":0,"timesPickedBonus":0,"thiefTimes":0,"watchedAds":0,"watchedISAds":0,)"
                  R"("playerSpeedLevel":0,"playerCapacityLevel":0,"playerProfitsLevel":0,"npcSpeedLevel":0,)"
                  R"("npcCapacityLevel":0,"helpersAmount":0})");
}

namespace {
// The settings panel's two switches with their images and labels, over the game's launch scene.
struct SwitchFixture : GameFixture {
    // Points into the world, which owns the component.
    UI_Manager* ui = nullptr;
    // Separate from the folder with the saves, so the text file never mixes with what the game
    // writes.
    testing_support::TempDir texts;
    // The launch scene is loaded first because the switches act on its SoundManager. The panel is
    // then built by hand, wired to its images and labels, and given one frame to start.
    SwitchFixture() {
        writeFile(texts.file("English.json"),
                  R"({"so_o_n":"Sound on","so_of":"Sound off","musicon":"Music on","musicoff":"Music off"})");
        world->service<dw::Localization>().setFolder(texts.path());
        world->loadSceneNow("Level_0");
        auto& o = world->createObject("ui");
        ui = &o.addComponent<UI_Manager>();
        auto make = [&](const char* name) { return &world->createObject(name, &o.transform()); };
        ui->soundButtonImg = &make("soundImg")->addComponent<dw::Image>();
        ui->musicButtonImg = &make("musicImg")->addComponent<dw::Image>();
        ui->soundText = &make("soundText")->addComponent<dw::Label>();
        ui->musicText = &make("musicText")->addComponent<dw::Label>();
        ui->languageWindow = make("languageWindow");
        frames(1);
    }
    dw::AudioSource& music() { return *SoundManager::instance->musicSource; }
    // The listener's volume stands for the sound switch; the music switch enables or disables a
    // source instead.
    float volume() { return world->service<dw::Audio>().listenerVolume(); }
};
}  // namespace

TEST(SoundSwitches, AFreshInstallStartsWithBothOn) {
    SwitchFixture f;
    f.ui->ActivateAudioButtons();
    // The fallback of -1 tells a stored 1 from a key that was never written, so this proves that
    // the default was saved.
    EXPECT_EQ(f.world->prefs().getInt("sound", -1), 1);
    EXPECT_EQ(f.world->prefs().getInt("music", -1), 1);
    EXPECT_EQ(f.ui->soundButtonImg->color, f.ui->brown);
    EXPECT_EQ(f.ui->musicText->text, "Music on");
    EXPECT_EQ(f.ui->soundText->text, "Sound on");
}

TEST(SoundSwitches, SoundActsOnTheListenerAndMusicOnlyOnTheMusicSource) {
    SwitchFixture f;
    f.ui->ActivateAudioButtons();
    f.ui->OnOffSound();
    EXPECT_EQ(f.volume(), 0);
    EXPECT_EQ(f.world->prefs().getInt("sound"), 0);
    EXPECT_EQ(f.ui->soundText->text, "Sound off");
    EXPECT_EQ(f.ui->soundButtonImg->color, f.ui->brown50);
    // The fixture creates this object without hiding it, so finding it inactive shows that the
    // interface closed it.
    EXPECT_FALSE(f.ui->languageWindow->activeSelf());
    f.ui->OnOffMusic();
    EXPECT_FALSE(f.music().enabled());
    f.ui->OnOffMusic();  // music back on while sound is off: enabled, but silent until sound comes back
    EXPECT_TRUE(f.music().enabled());
    EXPECT_TRUE(f.music().isPlaying());
    EXPECT_EQ(f.volume(), 0);
    f.ui->OnOffSound();
    EXPECT_EQ(f.volume(), 1);
    // Stored choices are applied again when a level's interface starts.
    f.world->prefs().setInt("music", 0);
    f.ui->ActivateAudioButtons();
    EXPECT_FALSE(f.music().enabled());
    EXPECT_EQ(f.ui->musicText->text, "Music off");
}

// Only 0 and 1 are switch positions. With 7 stored, neither the start of the panel nor a press
// changes the stored value, the volume or the label.
TEST(SoundSwitches, AnOddStoredValueLeavesTheSwitchAlone) {
    SwitchFixture f;
    f.world->prefs().setInt("sound", 7);
    // A marker text that no translation contains, so any write to the label would be noticed.
    f.ui->soundText->text = "as it was";
    f.ui->ActivateAudioButtons();
    f.ui->OnOffSound();
    EXPECT_EQ(f.world->prefs().getInt("sound"), 7);
    EXPECT_EQ(f.volume(), 1);
    EXPECT_EQ(f.ui->soundText->text, "as it was");
    EXPECT_FALSE(f.ui->languageWindow->activeSelf());
}

// Each number in the save is at or near a limit of int, and there are 40 place entries for a level
// with 12 saveable objects. The restored world must still hold values that its objects can work
// with.
TEST(Launch, AHostileSaveIsRestoredWithinWhatEachObjectCanHold) {
    GameFixture f;
    writeFile(f.dir.file("PlayerData.json"),
              R"({"savedLevel":1,"coins":2147483647,"playedGamesCount":2147483647,"openedLevels":1})");
    std::string place = R"({"apeared":1,"currentPaid":-2147483648,"activated":1,"placeLevel":2147483647,"locked":0,)"
                        R"("moneyAmount":2147483647})";
    std::string places = place;
    for (int i = 1; i < 40; ++i) places += "," + place;
    writeFile(f.dir.file("LevelData1.json"),
              R"({"places":[)" + places + R"(],"playerCapacityLevel":2147483647,"helpersAmount":-1})");
    f.world->loadSceneNow("Level_0");
    ASSERT_TRUE(f.runUntilScene("Level_1"));
    // One second of play lets the restored objects start and act on their values before they are
    // checked.
    f.frames(50);
    auto& gc = *GlobalControl::instance;
    EXPECT_EQ(gc.playedGamesCount, INT_MAX);  // the launch counter saturates
    EXPECT_EQ(gc.playerCapacityLevel, 5);
    // A negative count of helpers is read as 0, while the capacity level above is cut to its
    // maximum of 5.
    EXPECT_EQ(gc.helpersAmount, 0);
    for (ObjectsToCreate* o : f.world->findObjectsOfType<ObjectsToCreate>(true)) {
        EXPECT_GE(o->alreadyPaid, 0) << o->object().name();
        // Not every object of this type has a place to use, so the pointer is tested first.
        if (PlaceToUse* s = o->placeToUse.get()) {
            EXPECT_LE(s->placeLevel, static_cast<int>(o->levelPrices.size())) << o->object().name();
        }
    }
    PlaceToUse* spot = nullptr;
    for (PlaceToUse* s : f.world->findObjectsOfType<PlaceToUse>(true)) {
        // The lower bound of 0 keeps the check meaningful for a spot whose maximum is negative:
        // such a spot may hold nothing, not less than nothing.
        EXPECT_LE(s->itemAmount, std::max(0, s->maxItemAmount)) << s->object().name();
        // Any coin spot with something in it will do for the collection below; the last one found
        // is used.
        if (s->useType == UseType::pickingCoin && s->itemAmount > 0) spot = s;
    }
    ASSERT_NE(spot, nullptr);
    // Collecting a full spot starts a bounded number of flights.
    Controller* player = LevelManager::instance->player.get();
    ASSERT_NE(player, nullptr);
    // Moving the player's root straight onto the spot avoids walking there; the collection begins
    // in the frames that follow.
    player->Root().setPosition(spot->object().transform().position());
    f.frames(10);
    EXPECT_LE(spot->moneyItemAmount, 50);
    // This counts projectiles in the whole world and not just those of the spot, so its limit is a
    // little wider than the 50 above.
    EXPECT_LE(f.world->findObjectsOfType<Projectile>(true).size(), 60u);
}
