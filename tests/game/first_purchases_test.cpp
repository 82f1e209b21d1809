#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using nlohmann::json;
using testing_support::runDeskwork;

namespace {

struct Played {
    std::map<std::string, bool> active;  // objects with an id
    json balance, coinSpot;
};

Played play(const std::string& dataDir, const std::string& script) {
    auto r = runDeskwork("--headless --data-dir '" + dataDir + "' --script '" DESKWORK_SOURCE_DIR "/tests/data/" +
                         script + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Played out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        json j = json::parse(line);
        if (j.contains("walk-to")) {
            EXPECT_TRUE(j["arrived"].get<bool>()) << j.dump();
        } else if (j.contains("objects")) {
            for (auto& o : j["objects"])
                if (!o["id"].get<std::string>().empty()) out.active[o["id"]] = o["active"];
        } else if (j.contains("object")) {
            const json& fields = j["object"]["components"][0]["fields"];
            (j["object"]["id"] == "globalControl" ? out.balance : out.coinSpot) = fields;
        }
    }
    return out;
}

}  // namespace

TEST(FirstPurchases, APlayedStartSurvivesQuittingAndStartingAgain) {
    testing_support::TempDir data;
    Played before = play(data.path(), "first_purchases.script");
    // What the script bought: the first producer and desk, the upgrade table and the second producer.
    for (const char* id : {"docsPile1", "desk1", "coinSpot1", "upgradeTable", "docsPile2", "pad_desk2"})
        EXPECT_TRUE(before.active[id]) << id;
    EXPECT_FALSE(before.active["upgradeRail"]);  // the table's purchase took its rail away
    EXPECT_EQ(before.balance["unlockedObjects"], 4);
    EXPECT_GT(before.coinSpot["itemAmount"].get<int>(), 0);  // coins left lying there

    Played after = play(data.path(), "after_restart.script");
    // Every object with an id is shown or hidden as before, the walls stay gone, the coins lie where they lay.
    const char* keys[] = {"docsPile1",     "desk1",        "coinSpot1",        "docsPile2",
                          "desk2",         "upgradeTable", "upgradeRail",      "roomWall",
                          "pad_docsPile1", "pad_desk1",    "pad_upgradeTable", "pad_docsPile2",
                          "pad_desk2",     "pad_room_1",   "hireTable",        "pad_hireTable"};
    for (const char* id : keys) EXPECT_EQ(after.active[id], before.active[id]) << id;
    EXPECT_EQ(after.balance["coins"], before.balance["coins"]);
    EXPECT_EQ(after.balance["unlockedObjects"], before.balance["unlockedObjects"]);
    EXPECT_EQ(after.coinSpot["itemAmount"], before.coinSpot["itemAmount"]);
}
