#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using nlohmann::json;
using testing_support::runDeskwork;

namespace {

struct Played {
    std::vector<json> worlds;  // whole-world dumps, in order
    std::vector<json> dumps;   // object dumps, in order
    std::vector<json> walks;
    json component(const std::string& id, const std::string& type, int nth = 0) const {
        for (const json& d : dumps) {
            if (d["object"]["id"] != id) continue;
            for (const json& c : d["object"]["components"])
                if (c["type"] == type && nth-- == 0) return c["fields"];
        }
        return {};
    }
    bool active(const std::string& id) const {
        for (const json& d : dumps)
            if (d["object"]["id"] == id) return d["object"]["active"];
        return false;
    }
    // Whether the last whole-world dump shows an object with this id active.
    bool shown(const std::string& id) const {
        if (worlds.empty()) return false;
        for (const json& o : worlds.back()["objects"])
            if (o["id"] == id) return o["active"];
        return false;
    }
};

// `script`: a file under tests/data/, or an absolute path.
Played play(const std::string& dataDir, const std::string& save, const std::string& script) {
    for (auto& f : std::filesystem::directory_iterator(DESKWORK_SOURCE_DIR "/tests/data/" + save))
        std::filesystem::copy_file(f.path(), dataDir + "/" + f.path().filename().string());
    std::string path = script[0] == '/' ? script : DESKWORK_SOURCE_DIR "/tests/data/" + script;
    auto r = runDeskwork("--headless --data-dir '" + dataDir + "' --script '" + path + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Played out;
    for (const json& j : testing_support::jsonLines(r.out)) {
        if (j.contains("walk-to")) out.walks.push_back(j);
        else if (j.contains("object")) out.dumps.push_back(j);
        else if (j.contains("objects")) out.worlds.push_back(j);
        else if (j.contains("click")) ADD_FAILURE() << "a click was ignored: " << j.dump();
    }
    return out;
}

json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

json levelManager(const std::string& scene) {
    json j = readJson(DESKWORK_SOURCE_DIR "/content/scenes/" + scene + ".json");
    for (const json& o : j["objects"])
        if (o.value("id", "") == "levelManager") return o["components"]["LevelManager"];
    return {};
}

int maxObjectToUnlock(const std::string& scene) { return levelManager(scene).value("maxObjectToUnlock", -1); }

}  // namespace

TEST(LaterLevels, TheLastPurchaseOfTheFirstLevelThenTheSecondBoughtOnTheMap) {
    testing_support::TempDir data;
    Played run = play(data.path(), "last_purchase", "buy_level_2.script");
    ASSERT_FALSE(run.walks.empty());
    EXPECT_TRUE(run.walks[0]["arrived"].get<bool>());
    EXPECT_TRUE(run.active("gameOverUIHolder"));
    json finished = run.component("globalControl", "GlobalControl", 0);
    EXPECT_EQ(finished["unlockedObjects"], 22);
    EXPECT_EQ(finished["coins"], 3000 - 800);

    ASSERT_FALSE(run.worlds.empty());
    EXPECT_EQ(run.worlds.back()["scene"], "Level_2");
    json entered = run.component("globalControl", "GlobalControl", 1);
    EXPECT_EQ(entered["savedLevel"], 2);
    EXPECT_EQ(entered["openedLevels"], 2);
    EXPECT_EQ(entered["coins"], 3000 - 800 - 2000);
    // The second level starts with its first station built.
    for (const char* id : {"docsPile1", "desk1", "coinSpot1"}) EXPECT_TRUE(run.shown(id)) << id;

    json player = readJson(data.file("PlayerData.json"));
    EXPECT_EQ(player["coins"], 3000 - 800 - 2000);
    EXPECT_EQ(player["savedLevel"], 2);
    EXPECT_EQ(player["openedLevels"], 2);
    json first = readJson(data.file("LevelData1.json"));
    EXPECT_EQ(first["unlockedObjects"], maxObjectToUnlock("Level_1"));
    ASSERT_EQ(first["places"].size(), 12u);
    for (size_t i = 0; i < first["places"].size(); ++i) EXPECT_EQ(first["places"][i]["activated"], 1) << i;
}

// Entered for the first time with nothing in hand, each later level can still be played: its producer fills, a
// load carried to its desk becomes coins on the coin spot, and the character collects them.
TEST(LaterLevels, AFirstEntryWithNoCoinsEarnsFromTheBuiltStation) {
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        testing_support::TempDir data;
        Played run = play(data.path(), "level_entry" + std::to_string(level), "first_coins.script");
        ASSERT_FALSE(run.worlds.empty());
        EXPECT_EQ(run.worlds.back()["scene"], "Level_" + std::to_string(level));
        for (const json& w : run.walks) EXPECT_TRUE(w["arrived"].get<bool>()) << w.dump();
        json before = run.component("globalControl", "GlobalControl", 0);
        json after = run.component("globalControl", "GlobalControl", 1);
        EXPECT_GT(after["coins"].get<int>(), before["coins"].get<int>());
        EXPECT_EQ(after["unlockedObjects"], 0);   // nothing was bought
        EXPECT_TRUE(run.shown("pad_docsPile2"));  // the next purchase is on show from the start
    }
}

// With coins to spare, a hired helper and the first capacity step, visiting the unlockables in the order of their
// records three times over buys every step: each is reachable and revealed by an earlier one, and the level ends.
TEST(LaterLevels, EveryStepCanBeReachedAndBoughtUntilTheLevelIsComplete) {
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        std::string scene = "Level_" + std::to_string(level);
        testing_support::TempDir data;
        std::string script = data.file("buy_all.script");
        {
            std::ofstream out(script);
            out << "run 12\n";
            const json saved = levelManager(scene)["allObjectsToSave"];
            for (int round = 0; round < 3; ++round)
                for (const json& ref : saved) out << "walk-to " << ref.get<std::string>().substr(1) << "\nrun 1.5\n";
            out << "dump globalControl:GlobalControl\ndump gameOverUIHolder\nquit\n";
        }
        Played run = play(data.path(), "rich_entry" + std::to_string(level), script);
        for (const json& w : run.walks) EXPECT_TRUE(w["arrived"].get<bool>()) << w.dump();
        EXPECT_EQ(run.component("globalControl", "GlobalControl")["unlockedObjects"], maxObjectToUnlock(scene));
        EXPECT_TRUE(run.active("gameOverUIHolder"));
    }
}
