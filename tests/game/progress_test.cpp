/*
 * Checks how progress is written to disk, read back, repaired and deleted. Most tests use one
 * GlobalControl in an otherwise empty world: they set its fields or write files by hand, call a
 * save or load, and compare the fields and the folder afterwards. A restart is played by making a
 * new world over the same folder. Crashes and read errors come from hooks in the storage, which
 * fail a chosen stage or file. The player's file has to be loaded before the level's, since
 * savedLevel decides which level file is meant.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/system/log.hpp"
#include "progress/global_control.hpp"
#include "support/recorder.hpp"

using namespace game;
using testing_support::readFile;
using testing_support::WorldFixture;
using testing_support::writeFile;

namespace {

// Keeps the folder of the base fixture for its whole life, while the world on top of it can be
// replaced to play a restart.
struct ProgressFixture : WorldFixture {
    // The world belongs to the base class and so exists before this initializer runs. After a test
    // replaces the world this pointer is no longer valid, which is why such tests fetch a new
    // component.
    GlobalControl* gc = &world->createObject("GlobalControl").addComponent<GlobalControl>();
    std::string file(const std::string& name) const { return dir.file(name); }
    // A directory is listed in no particular order, so the names are sorted to make whole-list
    // comparisons possible.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST(Progress, FilesAreCompactWithMembersInOrder) {
    ProgressFixture f;
    f.gc->savedLevel = 2;
    f.gc->coins = 1234;
    f.gc->playedGamesCount = 7;
    f.gc->tutorialPointActive = 1;
    f.gc->openedLevels = 2;
    f.gc->appVersion = "0.1.0";
    // Two entries with different values in different positions, so a swapped member or a swapped
    // entry would change the text.
    f.gc->places = {{1, 50, 1, 2, 0, 0}, {0, 0, 0, 0, 1, 30}};
    f.gc->unlockedObjects = 3;
    f.gc->helpersAmount = 2;
    // The field and the member in the file differ in the case of one letter: the file says
    // watchedISAds.
    f.gc->watchedISads = 4;
    f.gc->SavePlayerData();
    f.gc->SaveLevelData();
    EXPECT_EQ(
        readFile(f.file("PlayerData.json")),
        R"({"savedLevel":2,"coins":1234,"playedGamesCount":7,"security":0,"skipTickets":0,"tutorialPointNumber":0,)"
        R"("tutorialPointActive":1,"openedLevels":2,"unlockedLevel":0,"appVersion":"0.1.0"})");
    EXPECT_EQ(readFile(f.file("LevelData2.json")),
              R"({"places":[{"apeared":1,"currentPaid":50,"activated":1,"placeLevel":2,"locked":0,"moneyAmount":0},)"
              R"({"apeared":0,"currentPaid":0,"activated":0,"placeLevel":0,"locked":1,"moneyAmount":30}],)"
              R"("unlockedObjects":3,"timesPickedBonus":0,"thiefTimes":0,"watchedAds":0,"watchedISAds":4,)"
              R"("playerSpeedLevel":0,"playerCapacityLevel":0,"playerProfitsLevel":0,"npcSpeedLevel":0,)"
              R"("npcCapacityLevel":0,"helpersAmount":2})");
}

// Takes values through both files into a new world, so nothing can survive in memory and pass the
// test by accident.
TEST(Progress, ReadingBackRestoresEveryField) {
    ProgressFixture f;
    f.gc->savedLevel = 1;
    f.gc->coins = 99;
    f.gc->unlockedLevel = 2;
    f.gc->places = {{1, 2, 1, 4, 0, 6}};
    f.gc->npcSpeedLevel = 3;
    f.gc->SavePlayerData();
    f.gc->SaveLevelData();

    // The new world uses the same folder; from here on f.gc must not be used.
    f.world = f.make();
    auto& gc = f.world->createObject("GlobalControl").addComponent<GlobalControl>();
    // This comes first because the level file to read is chosen by the savedLevel it restores.
    gc.LoadPlayerData();
    gc.LoadLevelData();
    EXPECT_EQ(gc.savedLevel, 1);
    EXPECT_EQ(gc.coins, 99);
    EXPECT_EQ(gc.unlockedLevel, 2);
    EXPECT_EQ(gc.npcSpeedLevel, 3);
    ASSERT_EQ(gc.places.size(), 1u);
    EXPECT_EQ(gc.places[0], (SavedPlace{1, 2, 1, 4, 0, 6}));
}

TEST(Progress, MissingExtraAndWrongMembersKeepTheirDefaults) {
    ProgressFixture f;
    // Three members cannot be used: openedLevels is a string, security is too large for an int and
    // savedLevel has a fraction. One member is unknown, and the usable ones come in a different
    // order from the one the game writes.
    writeFile(f.file("PlayerData.json"),
              R"({"appVersion":"0.0.9","coins":55,"extra":{"x":1},"openedLevels":"two","security":3000000000,)"
              R"("savedLevel":1.5,"playedGamesCount":4})");
    f.gc->unlockedLevel = 9;  // missing in the file: read as the record's default, 0
    // A value other than the default, to show that an unusable member yields the record's 0 and
    // does not leave the old 5 standing.
    f.gc->openedLevels = 5;
    dw::log::Capture capture;
    f.gc->LoadPlayerData();
    EXPECT_EQ(f.gc->coins, 55);
    EXPECT_EQ(f.gc->playedGamesCount, 4);
    EXPECT_EQ(f.gc->appVersion, "0.0.9");
    EXPECT_EQ(f.gc->unlockedLevel, 0);
    EXPECT_EQ(f.gc->openedLevels, 0);
    EXPECT_EQ(f.gc->security, 0);
    EXPECT_EQ(f.gc->savedLevel, 0);
    EXPECT_TRUE(capture.contains("member openedLevels"));

    // A bad entry in places stays in its position, so later entries still match their objects.
    writeFile(f.file("LevelData0.json"),
              R"({"places":[{"apeared":1},7,{"activated":1,"locked":"x"}],"helpersAmount":2})");
    // savedLevel was just read as 0, so this loads LevelData0.json.
    f.gc->LoadLevelData();
    ASSERT_EQ(f.gc->places.size(), 3u);
    EXPECT_EQ(f.gc->places[0].apeared, 1);
    // The number 7 is no entry, so a default one takes its place. Dropping it would move the third
    // entry onto the second object.
    EXPECT_EQ(f.gc->places[1], SavedPlace{});
    // The unusable locked member costs only itself; its neighbour in the same entry is still read.
    EXPECT_EQ(f.gc->places[2].activated, 1);
    EXPECT_EQ(f.gc->helpersAmount, 2);
}

TEST(Progress, SavesFollowSavedLevelAndLeaveOtherFiles) {
    ProgressFixture f;
    f.gc->SaveLevelData();
    f.gc->savedLevel = 1;
    f.gc->SaveLevelData();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"LevelData0.json", "LevelData1.json"}));
}

// A missing file leaves the live fields alone, unlike a file that is there but lacks a member,
// where the default replaces the old value. The launch relies on this for its start values of 10
// coins and -1 games.
TEST(Progress, MissingFilesChangeNothing) {
    ProgressFixture f;
    f.gc->coins = 10;
    f.gc->playedGamesCount = -1;
    f.gc->LoadPlayerData();
    f.gc->LoadLevelData();
    EXPECT_EQ(f.gc->coins, 10);
    EXPECT_EQ(f.gc->playedGamesCount, -1);
}

TEST(Progress, UnreadableLevelFileIsKeptAsideAndTheLevelStartsFresh) {
    ProgressFixture f;
    f.gc->savedLevel = 1;
    // Text cut off in the middle, as it would be after a write that did not finish.
    writeFile(f.file("LevelData1.json"), "{\"places\":[{");
    f.gc->helpersAmount = 0;
    dw::log::Capture capture;
    f.gc->LoadLevelData();
    EXPECT_EQ(f.gc->helpersAmount, 0);
    EXPECT_TRUE(f.gc->places.empty());
    auto names = f.files();
    ASSERT_EQ(names.size(), 1u);
    // The test world gives a known time stamp, so the new name can be compared exactly.
    EXPECT_EQ(names[0], "LevelData1.json.bad-20260101-120000");
    EXPECT_EQ(readFile(f.file(names[0])), "{\"places\":[{");  // nothing the player had is lost
    EXPECT_TRUE(capture.contains("is unreadable"));
}

// Level files make sense only together with the player's file. When that one cannot be used, all
// of them are moved away, or a new game would pick up the places of the old one.
TEST(Progress, UnreadablePlayerFileTakesTheLevelFilesAsideWithIt) {
    ProgressFixture f;
    // Valid JSON, but a list and not an object, so it counts as unreadable too.
    writeFile(f.file("PlayerData.json"), "[1,2,3]");
    writeFile(f.file("LevelData1.json"), "{}");
    writeFile(f.file("LevelData3.json"), "{}");
    // Occupies the name that the level file would be moved to. The move must choose another,
    // ending in -2, and leave this content as it is.
    writeFile(f.file("LevelData1.json.bad-20260101-120000"), "an earlier one");
    f.gc->coins = 10;
    dw::log::Capture capture;
    f.gc->LoadPlayerData();
    EXPECT_EQ(f.gc->coins, 10);  // a fresh install
    EXPECT_EQ(f.files(),
              (std::vector<std::string>{"LevelData1.json.bad-20260101-120000", "LevelData1.json.bad-20260101-120000-2",
                                        "LevelData3.json.bad-20260101-120000", "PlayerData.json.bad-20260101-120000"}));
    EXPECT_EQ(readFile(f.file("LevelData1.json.bad-20260101-120000")), "an earlier one");
    EXPECT_TRUE(capture.contains("moved to"));
}

// openedLevels is 3 while a file for level 7 exists, then negative, then two billion. The result
// must be the same each time, so the files to delete cannot be found by counting up to that
// number.
TEST(Progress, DeleteAllDataRemovesEveryLevelFileWhateverOpenedLevelsSays) {
    for (int opened : {3, -5, 2000000000}) {
        ProgressFixture f;
        for (int n : {0, 1, 2, 3, 7}) writeFile(f.file("LevelData" + std::to_string(n) + ".json"), "{}");
        writeFile(f.file("PlayerData.json"), "{}");
        writeFile(f.file("notes.txt"), "kept");
        f.world->prefs().setInt("sound", 0);
        f.gc->openedLevels = opened;
        f.gc->coins = 500;
        f.gc->places = {{1, 1, 1, 1, 1, 1}};
        f.gc->DeleteAllData();
        std::vector<std::string> left = f.files();
        // The stranger's file stays, and so does the file of the preferences, though the stored
        // key is gone from it.
        EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "prefs.json"})) << opened;
        EXPECT_FALSE(f.world->prefs().hasKey("sound"));
        // The fields in memory are back at a new game's values as well, so a save after the
        // deletion does not bring the old progress back.
        EXPECT_EQ(f.gc->coins, 10);
        EXPECT_EQ(f.gc->openedLevels, 1);
        EXPECT_EQ(f.gc->tutorialPointActive, 1);
        EXPECT_TRUE(f.gc->places.empty());
    }
}

// The line runs between the two records: balance and level number are the player's, while the
// places, the unlocked objects and the upgrades belong to the level. playerCapacityLevel is on the
// level's side in spite of its name.
TEST(Progress, ResetLevelDataKeepsTheBalanceAndPlayerFields) {
    ProgressFixture f;
    f.gc->coins = 70;
    f.gc->savedLevel = 2;
    f.gc->playerCapacityLevel = 4;
    f.gc->unlockedObjects = 9;
    f.gc->places = {{}};
    f.gc->ResetLevelData();
    EXPECT_EQ(f.gc->coins, 70);
    EXPECT_EQ(f.gc->savedLevel, 2);
    EXPECT_EQ(f.gc->playerCapacityLevel, 0);
    EXPECT_EQ(f.gc->unlockedObjects, 0);
    EXPECT_TRUE(f.gc->places.empty());
}

// Uses the plain world fixture because the scene itself has to create the component, once for each
// load.
TEST(Progress, ASecondCopyDestroysItselfAndTheFirstSurvivesLoads) {
    WorldFixture f;
    f.world->registerScene("Level_0",
                           [](dw::World& w) { w.createObject("GlobalControl").addComponent<GlobalControl>(); });
    f.world->loadSceneNow("Level_0");
    GlobalControl* first = GlobalControl::instance.get();
    ASSERT_NE(first, nullptr);
    // Marks the first copy, so the checks after the reload can tell that its state survived and
    // not just its address.
    first->coins = 42;
    f.world->loadScene("Level_0");
    f.frames(2);
    EXPECT_EQ(GlobalControl::instance.get(), first);
    EXPECT_EQ(GlobalControl::instance->coins, 42);
    EXPECT_EQ(f.world->findObjectsOfType<GlobalControl>().size(), 1u);
}

namespace {

// A save where 10 coins went from the balance into the first pad: the balance plus what is paid into pads stays
// 100 whichever pair of files a crash leaves.
struct PaymentCase {
    // The name the storage passes to its hook at that point of a save.
    const char* stage;
    int occurrence;  // which call of that stage the crash hits
    bool newPair;    // what the next launch finds
};

class ACrashInASave : public testing::TestWithParam<PaymentCase> {};

}  // namespace

// Saves one pair of files, changes both records, breaks the second save at the given stage and
// then launches again. The sum of 100 would fail for a mixed pair: old coins with the new pad give
// 110, new coins with the old pad give 90.
TEST_P(ACrashInASave, LeavesBothFilesOldOrBothNew) {
    const PaymentCase& c = GetParam();
    ProgressFixture f;
    f.gc->savedLevel = 1;
    f.gc->coins = 100;
    f.gc->places = {{1, 0, 0, 0, 0, 0}};
    // This save runs before the hook is set, so the occurrences below count the stages of the
    // second save alone.
    ASSERT_TRUE(f.gc->SaveProgress());
    f.gc->coins = 90;
    f.gc->places[0].currentPaid = 10;
    int seen = 0;
    // The counter rises only for the stage in question, because the comparison in front of it is
    // evaluated first. The hook thus reports a crash exactly once, at the chosen occurrence.
    f.world->storage().faultHook = [&](std::string_view stage) { return stage == c.stage && ++seen == c.occurrence; };
    // The save reports failure in each case, even in those where the next launch completes it and
    // finds the new pair.
    EXPECT_FALSE(f.gc->SaveProgress());

    // The new world has its own storage without the hook, and it settles the interrupted save
    // before the loads below.
    f.world = f.make();  // the next launch
    auto& gc = f.world->createObject("GlobalControl").addComponent<GlobalControl>();
    gc.LoadPlayerData();
    gc.LoadLevelData();
    ASSERT_EQ(gc.places.size(), 1u);
    EXPECT_EQ(gc.coins + gc.places[0].currentPaid, 100);
    EXPECT_EQ(gc.coins, c.newPair ? 90 : 100);
    // No temporary file and no record of the interrupted save may remain.
    EXPECT_EQ(f.files(), (std::vector<std::string>{"LevelData1.json", "PlayerData.json"}));
}

// The record is the turning point. A crash before it is written leaves the old pair; once it
// exists, the next launch can finish the renames, so each later stage yields the new pair.
INSTANTIATE_TEST_SUITE_P(Progress, ACrashInASave,
                         testing::Values(PaymentCase{"temps-written", 1, false}, PaymentCase{"record-written", 1, true},
                                         PaymentCase{"before-rename", 1, true},
                                         PaymentCase{"before-rename", 2, true},  // between the two renames
                                         PaymentCase{"before-record-removed", 1, true}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the hyphens of the stage are replaced.
                             std::string name = info.param.stage;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             // The number keeps the two before-rename cases apart, as
                             // before_rename1 and before_rename2.
                             return name + std::to_string(info.param.occurrence);
                         });

// The price is taken in memory only, and the switch then writes coins and new level together. A
// crash between the renames must not leave a player who has paid 300 coins and is still on level
// 1.
TEST(Progress, ACrashInALevelSwitchKeepsThePricePaidWithTheLevelItBought) {
    ProgressFixture f;
    f.gc->savedLevel = 1;
    f.gc->openedLevels = 1;
    f.gc->coins = 500;
    f.gc->places = {{1, 0, 1, 0, 0, 0}};
    ASSERT_TRUE(f.gc->SaveProgress());
    f.gc->coins = 200;  // the level map took the price of level 2
    int renames = 0;
    // Fails at the second rename, when one file has its new content and the other does not.
    f.world->storage().faultHook = [&](std::string_view stage) { return stage == "before-rename" && ++renames == 2; };
    f.gc->SaveLevelSwitch(2, "1.2");

    f.world = f.make();
    auto& gc = f.world->createObject("GlobalControl").addComponent<GlobalControl>();
    gc.LoadPlayerData();
    EXPECT_EQ(gc.coins, 200);
    EXPECT_EQ(gc.savedLevel, 2);
    EXPECT_EQ(gc.openedLevels, 2);
    EXPECT_EQ(gc.appVersion, "1.2");
}

// A deletion interrupted halfway is completed by the next launch and not undone. Otherwise a
// player who asked for a clean start could find a level file without its player file, or the other
// way round.
TEST(Progress, ACrashInDeleteAllStillDeletesEverything) {
    ProgressFixture f;
    for (int n : {1, 2}) writeFile(f.file("LevelData" + std::to_string(n) + ".json"), "{}");
    writeFile(f.file("PlayerData.json"), R"({"coins":5000})");
    int removals = 0;
    // The deletion passes through the same stage name as a save; the hook lets one file go and
    // stops at the next.
    f.world->storage().faultHook = [&](std::string_view stage) { return stage == "before-rename" && ++removals == 2; };
    f.gc->DeleteAllData();
    // Making the world is enough to finish the deletion, before any GlobalControl exists.
    f.world = f.make();
    EXPECT_EQ(f.files(), (std::vector<std::string>{"prefs.json"}));
}

// An error while reading says nothing about the content, which may be perfectly good. The file is
// therefore neither moved aside nor overwritten, and saving is blocked for the rest of the run.
// Either of the two files is enough to cause this.
TEST(Progress, AFileThatCannotBeReadIsNeverReplaced) {
    for (const char* unreadable : {"PlayerData.json", "LevelData1.json"}) {
        ProgressFixture f;
        writeFile(f.file("PlayerData.json"), R"({"savedLevel":1,"coins":5000})");
        writeFile(f.file("LevelData1.json"), R"({"unlockedObjects":7})");
        // The hook returns an error number for the chosen path and 0, meaning no error, for the
        // others.
        f.world->storage().readFaultHook = [&](const std::string& path) {
            return path == f.file(unreadable) ? EIO : 0;
        };
        dw::log::Capture capture;
        // This is the balance that would replace the stored 5000 if a save got through.
        f.gc->coins = 5;
        f.gc->LoadPlayerData();
        f.gc->LoadLevelData();
        EXPECT_TRUE(capture.contains(std::string("cannot be read (") + std::strerror(EIO) + ")")) << unreadable;
        EXPECT_TRUE(f.gc->saveBlocked);
        EXPECT_TRUE(f.gc->savingFails);
        // Pause, level switch, a single file: nothing is written for the rest of the run.
        EXPECT_FALSE(f.gc->SaveProgress());
        EXPECT_FALSE(f.gc->SaveLevelSwitch(2, "x"));
        // The single-file saves return nothing that is checked here, so the unchanged files below
        // are the proof that they wrote nothing.
        f.gc->SavePlayerData();
        f.gc->SaveLevelData();
        EXPECT_EQ(readFile(f.file("PlayerData.json")), R"({"savedLevel":1,"coins":5000})");
        EXPECT_EQ(readFile(f.file("LevelData1.json")), R"({"unlockedObjects":7})");
        EXPECT_EQ(f.files(), (std::vector<std::string>{"LevelData1.json", "PlayerData.json"}));  // nothing moved

        // The next launch reads them again.
        f.world = f.make();
        auto& gc = f.world->createObject("GlobalControl").addComponent<GlobalControl>();
        gc.LoadPlayerData();
        gc.LoadLevelData();
        EXPECT_EQ(gc.coins, 5000);
        EXPECT_EQ(gc.unlockedObjects, 7);
        // The block lived in the old GlobalControl alone: after a launch that can read both files,
        // saving works again.
        EXPECT_TRUE(gc.SaveProgress());
        EXPECT_FALSE(gc.savingFails);
    }
}

// savingFails follows the latest result: it is set by a failed save and cleared by the next one
// that succeeds, unlike the block after a read error, which lasts for the run.
TEST(Progress, ASaveThatFailsIsReportedUntilOneSucceeds) {
    ProgressFixture f;
    f.world->storage().faultHook = [](std::string_view stage) { return stage == "temps-written"; };
    EXPECT_FALSE(f.gc->SaveProgress());
    EXPECT_TRUE(f.gc->savingFails);
    f.world->storage().faultHook = nullptr;
    EXPECT_TRUE(f.gc->SaveProgress());
    EXPECT_FALSE(f.gc->savingFails);
}

// Works through a table: each member is written alone into a file with each of five values,
// loaded, and compared with what the record may hold. A new saved member needs a row here with the
// range that suits it.
TEST(Progress, EveryValueReadFromASaveIsOneTheGameCanProduce) {
    // Each member in turn holds -1, 0, a huge value, INT_MIN and INT_MAX; the row is what the record then holds.
    constexpr int kHuge = 1000000000;
    const int hostile[] = {-1, 0, kHuge, INT_MIN, INT_MAX};
    struct Row {
        const char* member;
        // Has one expected result for each entry of hostile, at the same index.
        std::array<int, 5> read;
    };
    const std::array<int, 5> count = {0, 0, kHuge, 0, INT_MAX};           // never negative
    const std::array<int, 5> carried = {-1, 0, kHuge, INT_MIN, INT_MAX};  // reserved: written back untouched
    // A flag is 0 or 1: anything above 1 becomes 1 and anything negative becomes 0.
    const std::array<int, 5> flag = {0, 0, 1, 0, 1};
    // An upgrade level runs from 0 to 5, so a billion is read as 5 and -1 as 0.
    const std::array<int, 5> upgrade = {0, 0, 5, 0, 5};
    const Row playerRows[] = {
        {"savedLevel", count},         {"coins", count},         {"playedGamesCount", count},
        {"security", carried},         {"skipTickets", carried}, {"tutorialPointNumber", count},
        {"tutorialPointActive", flag}, {"openedLevels", count},  {"unlockedLevel", count},
    };
    const Row levelRows[] = {
        {"unlockedObjects", count},       {"timesPickedBonus", count},
        {"thiefTimes", carried},          {"watchedAds", count},
        {"watchedISAds", carried},        {"playerSpeedLevel", upgrade},
        {"playerCapacityLevel", upgrade}, {"playerProfitsLevel", upgrade},
        {"npcSpeedLevel", upgrade},       {"npcCapacityLevel", upgrade},
        {"helpersAmount", upgrade},
    };
    const Row placeRows[] = {
        {"apeared", flag},     {"currentPaid", count}, {"activated", flag},
        {"placeLevel", count}, {"locked", flag},       {"moneyAmount", count},
    };
    for (int i = 0; i < 5; ++i) {
        std::string v = std::to_string(hostile[i]);
        for (const Row& r : playerRows) {
            // A new fixture for each value, so no member keeps something from the round before and
            // each folder holds a single file.
            ProgressFixture f;
            writeFile(f.file("PlayerData.json"), std::string("{\"") + r.member + "\":" + v + "}");
            f.gc->LoadPlayerData();
            // Turning the record back into JSON lets the table name its members as strings, with
            // no accessor for each field. It also shows what the next save would write.
            nlohmann::json back = nlohmann::json::parse(toJson(f.gc->player));
            EXPECT_EQ(back[r.member].get<int>(), r.read[i]) << r.member << " at " << v;
        }
        for (const Row& r : levelRows) {
            ProgressFixture f;
            // A new GlobalControl has savedLevel 0, so this is the file that the load looks for.
            writeFile(f.file("LevelData0.json"), std::string("{\"") + r.member + "\":" + v + "}");
            f.gc->LoadLevelData();
            nlohmann::json back = nlohmann::json::parse(toJson(f.gc->level));
            EXPECT_EQ(back[r.member].get<int>(), r.read[i]) << r.member << " at " << v;
        }
        for (const Row& r : placeRows) {
            ProgressFixture f;
            writeFile(f.file("LevelData0.json"), std::string("{\"places\":[{\"") + r.member + "\":" + v + "}]}");
            f.gc->LoadLevelData();
            nlohmann::json back = nlohmann::json::parse(toJson(f.gc->level));
            EXPECT_EQ(back["places"][0][r.member].get<int>(), r.read[i]) << r.member << " at " << v;
        }
    }
    // And the live fields are what the record holds.
    ProgressFixture f;
    // The members stand in the opposite order to the message expected below, which lists them in
    // the order of the record.
    writeFile(f.file("LevelData0.json"), R"({"helpersAmount":2147483647,"playerCapacityLevel":-2147483648})");
    dw::log::Capture capture;
    f.gc->LoadLevelData();
    EXPECT_EQ(f.gc->helpersAmount, 5);
    EXPECT_EQ(f.gc->playerCapacityLevel, 0);
    // A single message covers all corrections and gives for each the value read, the value used
    // and the allowed range.
    EXPECT_TRUE(capture.contains("2 value(s) outside what the game produces were brought into range: "
                                 "playerCapacityLevel -2147483648 read as 0 (0 to 5); helpersAmount 2147483647 read "
                                 "as 5 (0 to 5)"));
}

TEST(Progress, AFileLargerThanAnyTheGameWritesIsSetAsideUnread) {
    ProgressFixture f;
    // One byte above the limit, and only spaces, so the size alone already rules the file out.
    writeFile(f.file("PlayerData.json"), std::string(dw::Storage::kMaxFileSize + 1, ' '));
    writeFile(f.file("LevelData1.json"), "{}");
    f.gc->LoadPlayerData();
    EXPECT_FALSE(f.gc->saveBlocked);  // it will never read: waiting for it would lock the player out for good
    // The level file goes along, just as it does when the player's file has unreadable content.
    EXPECT_EQ(f.files(),
              (std::vector<std::string>{"LevelData1.json.bad-20260101-120000", "PlayerData.json.bad-20260101-120000"}));
    // With both files out of the way, the new game can be saved at once.
    EXPECT_TRUE(f.gc->SaveProgress());
}
