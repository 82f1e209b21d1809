/*
 * Runs the built program as a separate process, feeds it a script of walks and dumps, and checks
 * its exit code, its error text and the JSON lines it prints. The longer tests follow goods
 * through the office, comparing dumps taken before and after each step so that amounts must agree
 * from pile to balance. The shorter ones pin how a walk reports a time-out and how bad script
 * lines are refused. Each run that plays gets its own temporary data directory, so no saved
 * progress passes from one test to another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using nlohmann::json;
using testing_support::jsonLines;
using testing_support::runDeskwork;

namespace {

// The fields of the dumped component, one entry per dump line of `id`, in order.
std::vector<json> dumpsOf(const std::vector<json>& all, const std::string& id) {
    std::vector<json> out;
    // The test for "object" has to come first: walk reports lack that key, and indexing a const
    // json with a missing key is undefined. An id that was never dumped gives an empty list, which
    // is why callers assert the size before they index.
    for (auto& j : all)
        if (j.contains("object") && j["object"]["id"] == id) out.push_back(j["object"]["components"][0]["fields"]);
    return out;
}

}  // namespace

TEST(DocumentRoad, FromAFreshStartTheDeskPaysAndTheCoinsReachTheBalance) {
    testing_support::TempDir data;
    // The single quotes keep a path with spaces together as one argument.
    auto r = runDeskwork("--headless --data-dir '" + data.path() +
                         "' --script '" DESKWORK_SOURCE_DIR "/tests/data/document_road.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto all = jsonLines(r.out);
    int walks = 0;
    for (auto& j : all)
        if (j.contains("walk-to")) {
            ++walks;
            EXPECT_TRUE(j["arrived"].get<bool>()) << j.dump();
        }
    // Without this count the loop above would also pass on a run that reported no walks.
    EXPECT_EQ(walks, 5);

    auto player = dumpsOf(all, "player"), desk = dumpsOf(all, "desk1"), spot = dumpsOf(all, "coinSpot1");
    auto balance = dumpsOf(all, "globalControl"), hud = dumpsOf(all, "coinsValueText");
    // These sizes fix the order the script dumps in: for player, coinSpot1 and globalControl,
    // entry 0 is taken before the coins are collected and entry 1 after.
    ASSERT_EQ(player.size(), 2u);
    ASSERT_EQ(desk.size(), 1u);
    ASSERT_EQ(spot.size(), 2u);
    ASSERT_EQ(balance.size(), 2u);
    ASSERT_EQ(hud.size(), 1u);

    int carried = player[0]["playerDocsAmount"];
    EXPECT_GT(carried, 0);
    EXPECT_EQ(carried, player[0]["playerAmountToCarry"].get<int>());  // the pile filled the hands
    EXPECT_EQ(desk[0]["itemAmount"], 0);                              // every document converted
    int paid = spot[0]["itemAmount"];
    // With 4 documents at a price of 5, for example, the spot would have to hold 20.
    EXPECT_EQ(paid, carried * desk[0]["itemPrice"].get<int>());
    // Compared as a difference, so the test does not depend on the balance the game starts with.
    int before = balance[0]["coins"], after = balance[1]["coins"];
    EXPECT_EQ(after - before, paid);  // exactly what the desk paid
    EXPECT_EQ(hud[0]["text"], std::to_string(after));
    EXPECT_EQ(player[1]["playerDocsAmount"], 0);
    EXPECT_EQ(player[1]["playerFolderAmount"], 0);
    EXPECT_EQ(spot[1]["itemAmount"], 0);
    EXPECT_TRUE(spot[1]["used"].get<bool>());
}

TEST(WalkTo, AWalkIntoAWallEndsByItsTimeOutAndSaysSo) {
    testing_support::TempDir data;
    auto r = runDeskwork("--headless --data-dir '" + data.path() + "' --script -", "run 5\nwalk-to 0 10\nquit\n");
    // A walk that times out is a reported result, not a script error, so the program still exits
    // with 0.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto all = jsonLines(r.out);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["line"], 2);
    EXPECT_EQ(all[0]["walk-to"], json::array({0.0, 10.0}));  // the floor's edge, under the wall
    EXPECT_FALSE(all[0]["arrived"].get<bool>());
    EXPECT_NEAR(all[0]["seconds"].get<double>(), 20.0, 0.05);
    // Entry 2 is Z. The body must stop at least 0.4 short of the edge, with 0.05 of tolerance:
    // below 9.65.
    EXPECT_LT(all[0]["pos"][2].get<double>(), 10.0 - 0.4 + 0.05);  // held by the north wall
}

TEST(WalkTo, BadLinesStopTheRunBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The third message names Level_1, after "run 5", while a walk on the first line in the test
    // below is answered for Level_0.
    for (Case c : {Case{"walk-to 3 x\n", "line 1: 'walk-to' with two arguments takes the numbers X and Z"},
                   {"walk-to\n", "line 1: 'walk-to' takes 1 to 2 arguments"},
                   {"run 5\nwalk-to nowhere\n", "line 2: no object 'nowhere' in scene 'Level_1'"}}) {
        testing_support::TempDir data;
        auto r = runDeskwork("--headless --data-dir '" + data.path() + "' --script -", c.script);
        EXPECT_EQ(r.exitCode, 2) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(WalkTo, WithoutACharacterTheWalkIsAnError) {
    testing_support::TempDir data;
    auto r = runDeskwork("--headless --data-dir '" + data.path() + "' --script -", "walk-to 1 1\n");
    // Unlike a walk that times out, which exits with 0, a walk with nobody to move ends the
    // program with 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("line 1: no character in scene 'Level_0' to walk"), std::string::npos) << r.err;
}

TEST(DocumentRoad, TheGamesContentPassesItsChecks) {
    auto r = runDeskwork("--check-content");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(DocumentRoad, InTheBuiltOfficeALoadFromTheSecondPileFeedsTheFolderChainToTheCoins) {
    // Walked straight, as a player steers: no desk stands between the second pile and the folder machine, and the
    // receiver faces the folder pile.
    testing_support::TempDir data;
    // The saved office is copied into the temporary directory, so the run writes there and the
    // test data stays unchanged. copy_file takes plain files, so that folder must hold no
    // subfolders.
    for (auto& f : std::filesystem::directory_iterator(DESKWORK_SOURCE_DIR "/tests/data/built_office"))
        std::filesystem::copy_file(f.path(), data.file(f.path().filename().string()));
    auto r = runDeskwork("--headless --data-dir '" + data.path() +
                         "' --script '" DESKWORK_SOURCE_DIR "/tests/data/folder_chain.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto all = jsonLines(r.out);
    for (auto& j : all) {
        if (!j.contains("walk-to")) continue;
        EXPECT_TRUE(j["arrived"].get<bool>()) << j.dump();
    }
    auto player = dumpsOf(all, "player"), folders = dumpsOf(all, "folderPile"), spot = dumpsOf(all, "coinSpot3");
    auto balance = dumpsOf(all, "globalControl");
    // The four dumps follow the load: documents in hand, documents dropped, folders in hand,
    // folders delivered.
    ASSERT_EQ(player.size(), 4u);
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_EQ(spot.size(), 1u);
    ASSERT_EQ(balance.size(), 1u);
    int docs = player[0]["playerDocsAmount"];
    EXPECT_GE(docs, 3);                             // enough for a folder
    EXPECT_EQ(player[1]["playerDocsAmount"], 0);    // every one dropped at the folder machine
    // Whole division: 7 documents would give 2 folders, and the one left over is gone from the
    // hands too.
    EXPECT_EQ(folders[0]["itemAmount"], docs / 3);  // three documents to a folder
    EXPECT_EQ(player[2]["playerFolderAmount"], docs / 3);
    EXPECT_EQ(player[3]["playerFolderAmount"], 0);  // all left at the receiver
    EXPECT_GT(spot[0]["itemAmount"].get<int>(), 0);
    // Compared as a total, not as a difference, so this relies on the saved office starting with
    // no coins.
    EXPECT_EQ(balance[0]["coins"], spot[0]["itemAmount"]);
}
