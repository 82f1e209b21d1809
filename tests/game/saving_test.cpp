/*
 * Runs the game's binary as a separate process and judges it from outside, by its exit code, its
 * error output and the JSON lines its dump commands print. Two tests play a short script against a
 * data directory that can or cannot be written. The third runs the content check on edited copies
 * of the content, where a level's save list is compared with the names recorded under saves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using testing_support::jsonLines;
using testing_support::runDeskwork;
using testing_support::TempDir;
using testing_support::writeFile;

// The data directory is a plain file, so nothing can be created under it and the saves fail. The
// dumps come after the first pause, after five more seconds and after a second pause.
TEST(Saving, AGameThatCannotSaveTellsThePlayerOnceAndExitsWithThree) {
    TempDir dir;
    writeFile(dir.file("not-a-directory"), "");
    auto r = runDeskwork("--headless --data-dir '" + dir.file("not-a-directory") + "' --script -",
                         "run 5\n"
                         "pause\nresume\nrun 1\ndump saveFailedNotice\n"
                         "run 5\ndump saveFailedNotice\n"
                         "pause\nresume\nrun 1\ndump saveFailedNotice\n");
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("progress could not be saved"), std::string::npos) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["scene"], "Level_1");
    EXPECT_TRUE(lines[0]["object"]["active"].get<bool>());   // the first failed save
    EXPECT_FALSE(lines[1]["object"]["active"].get<bool>());  // gone after a while
    EXPECT_FALSE(lines[2]["object"]["active"].get<bool>());  // and not raised again by the next failure
}

TEST(Saving, AGameThatSavesExitsWithZeroAndShowsNoNotice) {
    TempDir dir;
    auto r = runDeskwork("--headless --data-dir '" + dir.path() + "' --script -",
                         "run 5\npause\nresume\nrun 1\ndump saveFailedNotice\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_FALSE(lines[0]["object"]["active"].get<bool>());
}

// The two lists are compared by position. Erasing entry 2 moves pad_docsPile2 into its slot, a
// swap shows at entry 0, and losing the last name leaves the recorded entry 11 without a partner.
// A name added at the end disturbs no earlier position.
TEST(Saving, ALevelsSaveableObjectsMayOnlyBeAppended) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"one removed", [](nlohmann::json& l) { l.erase(l.begin() + 2); }, 1,
         "entry 2 was 'pad_upgradeTable' in saves/Level_1.txt and is now 'pad_docsPile2'"},
        {"two swapped", [](nlohmann::json& l) { std::swap(l[0], l[1]); }, 1,
         "entry 0 was 'pad_docsPile1' in saves/Level_1.txt and is now 'pad_desk1'"},
        {"the last removed", [](nlohmann::json& l) { l.erase(l.end() - 1); }, 1, "entry 11 was 'pad_van'"},
        {"one appended", [](nlohmann::json& l) { l.push_back(l[0]); }, 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string content = dir.path() + "/content";
        // A fresh copy per case, because an accepted check writes to the content: the appended
        // name ends up in saves/Level_1.txt.
        std::filesystem::copy(DESKWORK_SOURCE_DIR "/content", content, std::filesystem::copy_options::recursive);
        std::string scene = content + "/scenes/Level_1.json";
        nlohmann::json j = nlohmann::json::parse(testing_support::readFile(scene));
        for (auto& o : j["objects"])
            if (o.value("id", "") == "levelManager") c.edit(o["components"]["LevelManager"]["allObjectsToSave"]);
        writeFile(scene, j.dump(1));
        auto r = runDeskwork("--check-content '" + content + "'");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        if (c.exitCode == 0) {
            std::string list = testing_support::readFile(content + "/saves/Level_1.txt");
            // 22 characters are the last two names with their line breaks: 8 for pad_van and 14
            // for pad_docsPile1, the copy of entry 0 just appended.
            EXPECT_EQ(list.substr(list.size() - 22), "pad_van\npad_docsPile1\n") << list;
        }
    }
}
