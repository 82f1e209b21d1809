/*
 * Runs the real program as a separate process and checks that bad input is refused with the right
 * exit code and a message naming the mistake. Wrong options and script lines must give 2, invalid
 * content must give 1. Each test works in its own temporary directory, and messages are matched as
 * parts of the error output.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using testing_support::runDeskwork;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(HeadlessInput, BadOptionsAndScriptLinesAreRefusedNamingTheMistake) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("a-directory"));
    struct Case {
        const char* name;
        std::string args;
        std::string script;  // standard input when not empty
        const char* message;
    };
    const std::string data = "--headless --data-dir '" + dir.file("data") + "' ";
    const Case cases[] = {
        {"a script that is a directory", data + "--script '" + dir.file("a-directory") + "'", "", "cannot read script"},
        {"a script that is not there", data + "--script '" + dir.file("none") + "'", "", "cannot read script"},
        {"a frame step that is not a number", data + "--dt nan", "", "not a finite number"},
        {"a run time that is not a number", data + "--seconds nan", "", "not a finite number"},
        {"an infinite run time", data + "--seconds inf", "", "not a finite number"},
        {"a run time beyond a year", data + "--seconds 1e308", "", "simulated year"},
        {"a script run that is not a number", data + "--script -", "run nan\n",
         "line 1: the run time must be a number"},
        {"a script run beyond a year", data + "--script -", "# long\nrun 1e308\n",
         "line 2: the run time 1e308 is longer"},
        {"an unknown axis", data + "--script -", "axis Sideways 1\n",
         "line 1: unknown axis 'Sideways' (known: Horizontal, Vertical)"},
        {"an axis value that is not finite", data + "--script -", "axis Horizontal inf\n", "must be a number"},
        {"a walk target off the floor", data + "--script -", "run 4\nwalk-to 1e308 -1e308\n",
         "line 2: the point 1e308 -1e308 is off the floor of scene 'Level_1'"},
    };
    // The case name is printed on failure, because all cases share these two checks.
    for (const Case& c : cases) {
        auto r = runDeskwork(c.args, c.script);
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
    }
    // Still accepted: the longest run, and a walk on the floor.
    auto r = runDeskwork(data + "--script -", "run 4\nwalk-to 2 0\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(HeadlessInput, ContentCheckCallsASceneThatIsADirectoryInvalid) {
    TempDir dir;
    // A full copy of the game's content, so that the directory added below is the one thing that
    // differs from it.
    std::filesystem::copy(DESKWORK_SOURCE_DIR "/content", dir.path() + "/content",
                          std::filesystem::copy_options::recursive);
    // It has the name of a scene file, so a search by name alone would take it for one.
    std::filesystem::create_directory(dir.path() + "/content/scenes/Level_9.json");
    auto r = runDeskwork("--check-content '" + dir.path() + "/content'");
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("scenes/Level_9.json: not a regular file"), std::string::npos) << r.err;
}
