#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using nlohmann::json;
using testing_support::runDeskwork;

namespace {

// A headless run from a save in tests/data/SAVE/, with what it printed sorted by kind.
struct Played {
    std::vector<json> walks;    // walk reports, in order
    std::vector<json> dumps;    // object dumps, in order
    std::vector<json> helpers;  // "helpers" reports, in order
    json component(const std::string& id, const std::string& type, int nth = 0) const {
        for (const json& d : dumps) {
            if (d["object"]["id"] != id) continue;
            for (const json& c : d["object"]["components"])
                if (c["type"] == type && nth-- == 0) return c["fields"];
        }
        return {};
    }
    // Every dump of one component's field, in order.
    std::vector<json> series(const std::string& id, const std::string& type, const std::string& field) const {
        std::vector<json> out;
        for (const json& d : dumps) {
            if (d["object"]["id"] != id) continue;
            for (const json& c : d["object"]["components"])
                if (c["type"] == type) out.push_back(c["fields"][field]);
        }
        return out;
    }
    bool active(const std::string& id) const {
        for (const json& d : dumps)
            if (d["object"]["id"] == id) return d["object"]["active"];
        return false;
    }
};

Played play(const std::string& save, const std::string& script) {
    testing_support::TempDir data;
    for (auto& f : std::filesystem::directory_iterator(DESKWORK_SOURCE_DIR "/tests/data/" + save))
        std::filesystem::copy_file(f.path(), data.file(f.path().filename().string()));
    auto r = runDeskwork("--headless --data-dir '" + data.path() + "' --script '" DESKWORK_SOURCE_DIR "/tests/data/" +
                         script + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Played out;
    for (const json& j : testing_support::jsonLines(r.out)) {
        if (j.contains("walk-to")) out.walks.push_back(j);
        else if (j.contains("object")) out.dumps.push_back(j);
        else if (j.contains("helpers")) out.helpers.push_back(j);
        else if (j.contains("click")) ADD_FAILURE() << "a click was ignored: " << j.dump();
    }
    return out;
}

}  // namespace

TEST(HiringScript, TheFirstLevelIsFinishedOnceAHelperIsHiredAndTheFirstCapacityStepBought) {
    Played run = play("finish_level", "finish_level.script");
    // Each table's first opening holds the character in its volume until the free button.
    ASSERT_EQ(run.walks.size(), 7u);
    for (size_t i = 0; i < run.walks.size(); ++i)
        EXPECT_EQ(run.walks[i]["arrived"].get<bool>(), i != 0 && i != 4) << run.walks[i].dump();
    json before = run.component("ui", "UI_Manager", 0);
    EXPECT_EQ(before["staffRow"]["price"], "GET");
    EXPECT_TRUE(before["staffRow"]["buy"].get<bool>());
    EXPECT_FALSE(before["staffRow"]["ad"].get<bool>());

    json gc = run.component("globalControl", "GlobalControl");
    EXPECT_EQ(gc["helpersAmount"], 1);
    EXPECT_EQ(gc["playerCapacityLevel"], 1);
    EXPECT_EQ(gc["unlockedObjects"], 22);
    EXPECT_EQ(gc["coins"], 3000 - 800 - 250);  // the two free steps cost nothing; the van and the shower did
    json after = run.component("ui", "UI_Manager", 1);
    EXPECT_EQ(after["staffRow"]["level"], 1);
    EXPECT_EQ(after["staffRow"]["price"], "100");  // entry 2 of the hiring prices
    EXPECT_EQ(after["playerCapacityRow"]["levelText"], "1");
    EXPECT_TRUE(run.active("gameOverUIHolder"));
    EXPECT_EQ(run.component("progressText", "Label")["text"], "22/22");
}

TEST(HiringScript, TwoHiredHelpersKeepTheDesksConvertingWithoutTouchingTheBalance) {
    Played run = play("hiring_table", "two_helpers.script");
    auto coins = run.series("globalControl", "GlobalControl", "coins");
    auto hired = run.series("globalControl", "GlobalControl", "helpersAmount");
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(hired[0], 2);
    EXPECT_EQ(coins[0], 200 - 0 - 100);  // the free first hire, then entry 2 of the hiring prices
    EXPECT_EQ(coins[1], coins[0]);       // helpers never collect
    // 60 s apart: the desks' documents became coins on their coin spots.
    int coinsLying[2] = {0, 0};
    for (const char* spot : {"coinSpot1", "coinSpot2"}) {
        auto amounts = run.series(spot, "PlaceToUse", "itemAmount");
        ASSERT_EQ(amounts.size(), 2u) << spot;
        for (int i = 0; i < 2; ++i) coinsLying[i] += amounts[i].get<int>();
    }
    EXPECT_GT(coinsLying[1], coinsLying[0]);
    // Piles and desks stand ready all along: no helper may be asleep.
    ASSERT_EQ(run.helpers.size(), 7u);
    for (const json& report : run.helpers) {
        ASSERT_EQ(report["helpers"].size(), 2u) << report.dump();
        for (const json& h : report["helpers"]) EXPECT_NE(h["fields"]["behaviour"], "sleep") << report["time"];
    }
}
