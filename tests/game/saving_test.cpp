#include <gtest/gtest.h>

#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using testing_support::jsonLines;
using testing_support::runDeskwork;
using testing_support::TempDir;
using testing_support::writeFile;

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
    EXPECT_TRUE(lines[0]["object"]["active"].get<bool>());    // the first failed save
    EXPECT_FALSE(lines[1]["object"]["active"].get<bool>());   // gone after a while
    EXPECT_FALSE(lines[2]["object"]["active"].get<bool>());   // and not raised again by the next failure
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
