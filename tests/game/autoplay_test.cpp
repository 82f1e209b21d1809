/*
 * Plays the game by running the program headless with its bot, then judges the run by exit code,
 * printed text, saved JSON and SVG chart. Runs that play write into a temporary data folder, so no
 * test sees another's save. Small helpers turn the output into something checkable: one extracts a
 * level's completion time, one drops the line that varies, one checks tag nesting. The last tests
 * call the chart writer and the figure functions directly, without a run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "autoplay/report.hpp"
#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using nlohmann::json;
using testing_support::runDeskwork;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string; json::parse then throws on it, so a save
// that was never written still fails the test.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The run's output without the frame time, the one line that differs between two runs of a seed.
std::string withoutFrameTime(const std::string& out) {
    std::istringstream in(out);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame time:", 0) != 0) kept += line + '\n';
    return kept;
}

// Seconds of the "Level_N: completed at MM:SS" summary line; -1 without one.
double completedAt(const std::string& out, int level) {
    // Holds iterators into out rather than copies, so it is valid only while the caller's string
    // lives.
    std::smatch m;
    // The colon after the number keeps level 1 from matching a Level_10 line. Minutes may have any
    // number of digits, because they do not roll over into hours.
    std::regex re("Level_" + std::to_string(level) + ": completed at (\\d+):(\\d\\d) paid (\\d+)/(\\d+)");
    if (!std::regex_search(out, m, re)) return -1;
    // Only records a failure; the time is still returned to the caller.
    EXPECT_EQ(m[3], m[4]) << "every object paid off";
    // For example, "completed at 12:34" gives 12 * 60 + 34 = 754.
    return std::stoi(m[1]) * 60.0 + std::stoi(m[2]);
}

// Whether every tag of an XML text is closed in order, every "&" starts an entity and no text holds a "<".
bool wellFormed(const std::string& text, std::string& why) {
    // Names of the elements still open, innermost last; a closing tag must match the last one.
    std::vector<std::string> open;
    size_t i = 0;
    while ((i = text.find_first_of("<&", i)) != std::string::npos) {
        if (text[i] == '&') {
            static const std::regex entity("&(amp|lt|gt|quot|apos);");
            // Six characters are enough for the longest entities, such as "&quot;".
            // match_continuous ties the match to the "&" itself, so an entity slightly further on
            // cannot excuse a bare one.
            if (!std::regex_search(text.substr(i, 6), entity, std::regex_constants::match_continuous)) {
                why = "bare & at " + std::to_string(i);
                return false;
            }
            ++i;
            continue;
        }
        size_t end = text.find('>', i);
        if (end == std::string::npos) {
            why = "unclosed < at " + std::to_string(i);
            return false;
        }
        std::string tag = text.substr(i + 1, end - i - 1);
        if (tag.find('<') != std::string::npos) {
            why = "< inside a tag at " + std::to_string(i);
            return false;
        }
        i = end + 1;
        // Declarations and comments have no closing tag, so they never reach the stack. The
        // emptiness test has to come first, since tag[0] and tag.back() need a character to look
        // at.
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
        if (tag.back() == '/') continue;
        std::string name = tag.substr(tag[0] == '/' ? 1 : 0);
        // Cuts off the attributes: "text x=..." becomes "text". Without white space the find gives
        // npos and the whole name stays.
        name = name.substr(0, name.find_first_of(" \n\t"));
        if (tag[0] != '/') {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            why = "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
            return false;
        } else {
            open.pop_back();
        }
    }
    // The reason is written only on failure, so a caller may pass the same string to several
    // checks.
    if (!open.empty()) why = "<" + open.back() + "> never closed";
    return open.empty();
}

}  // namespace

TEST(Autoplay, FromAFreshStartTheBotCompletesTheFirstLevelAndASeedPlaysTheSameEachTime) {
    std::string outs[2];
    for (std::string& out : outs) {
        testing_support::TempDir data;
        auto r = runDeskwork("--headless --autoplay --level 1 --seed 7 --data-dir '" + data.path() + "' --report '" +
                             data.file("chart.svg") + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        out = r.out;
        double t = completedAt(out, 1);
        // Also catches a missing summary line, for which completedAt returns -1.
        EXPECT_GT(t, 0) << out;
        EXPECT_LE(t, 30 * 60.0) << out;
        // The completion was saved as the player left: every object of the level paid off.
        json level = json::parse(readFile(data.file("LevelData1.json")));
        EXPECT_EQ(level["unlockedObjects"], 22);
        std::string svg = readFile(data.file("chart.svg"));
        EXPECT_NE(svg.find("class=\"purchase\""), std::string::npos);
        // A line per game minute, with what the bot did.
        EXPECT_NE(out.find("01:00 Level_1 balance "), std::string::npos) << out;
        EXPECT_NE(out.find("entered Level_1"), std::string::npos);
        EXPECT_NE(out.find("frame time: "), std::string::npos);
    }
    EXPECT_EQ(withoutFrameTime(outs[0]), withoutFrameTime(outs[1]));
}

TEST(Autoplay, AfterTheFirstLevelTheBotBuysTheSecondOnTheMapAndCompletesIt) {
    // A save with only the van of the first level left to pay and coins for the second level.
    testing_support::TempDir data;
    // The run saves into its data folder, so it works on copies and leaves the files in the source
    // tree as they were.
    for (auto& f : fs::directory_iterator(DESKWORK_SOURCE_DIR "/tests/data/last_purchase"))
        fs::copy_file(f.path(), data.file(f.path().filename().string()));
    // The run starts in the first level, as its save says, and goes on to the second, so one
    // output holds both completions.
    auto r = runDeskwork("--headless --autoplay --level 2 --data-dir '" + data.path() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_GT(completedAt(r.out, 1), 0) << r.out;
    EXPECT_NE(r.out.find("went on to the map"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("entered Level_2"), std::string::npos) << r.out;
    double t = completedAt(r.out, 2);
    EXPECT_GT(t, 0) << r.out;
    json player = json::parse(readFile(data.file("PlayerData.json")));
    EXPECT_EQ(player["openedLevels"], 2);
    EXPECT_EQ(player["savedLevel"], 2);
}

TEST(Autoplay, BadOptionsAreRefusedWithAClearMessage) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The first element names Case so that the list's type can be deduced; the bare braces after
    // it then convert to that type.
    for (Case c : {
             Case{"--autoplay", "--autoplay runs headless and plays by itself; it does not go with the window"},
             {"--headless --autoplay --script -", "it does not go with --script"},
             {"--headless --autoplay --seconds 5", "it does not go with --seconds (use --until)"},
             {"--headless --level 2", "--level, --until and --report go with --autoplay"},
             {"--headless --autoplay --level 0", "--level takes a level number from 1 or 'all', not '0'"},
             {"--headless --autoplay --level two", "--level takes a level number from 1 or 'all', not 'two'"},
             {"--headless --autoplay --level 9", "--level 9: there is no scene Level_9"},
             {"--headless --autoplay --until soon", "--until takes 'complete' or seconds of game time"},
             {"--headless --autoplay --until -3", "--until takes 'complete' or seconds of game time"},
             {"--headless --autoplay --level all --data-dir /tmp", "--level all plays each level in a fresh data"},
         }) {
        auto r = runDeskwork(c.args);
        // Refused options end with 2, while a run that fails later, as with the unwritable chart
        // below, ends with 1.
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(Autoplay, AChartThatCannotBeWrittenFailsTheRun) {
    testing_support::TempDir data;
    // Stopping at 5 seconds keeps the run short; the folders in the report path do not exist in
    // the fresh data folder.
    auto r = runDeskwork("--headless --autoplay --until 5 --data-dir '" + data.path() + "' --report '" +
                         data.file("no/such/folder/chart.svg") + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the chart"), std::string::npos) << r.err;
}

TEST(AutoplayChart, IsWellFormedWithAMarkPerPurchaseAndEscapedTitles) {
    std::vector<autoplay::Sample> samples;
    // One sample per second from 0 to 120, 121 in all, with the level changing from 1 to 2 at 100.
    // The third value uses integer division, so it climbs in steps and reaches 6 at the end.
    for (int t = 0; t <= 120; ++t) samples.push_back({double(t), t * 3, t / 20, 22, t < 100 ? 1 : 2});
    // The second title holds every character that needs escaping here, and the third purchase
    // falls just after the level change.
    std::vector<autoplay::Purchase> purchases = {
        {10, 1, "pad_desk1 step 1", 5}, {65.5, 1, "a <fancy> & \"quoted\" thing", 80}, {101, 2, "Level_2", 2000}};
    std::ostringstream out;
    autoplay::writeSvg(out, "Level_1 & more", samples, purchases);
    std::string svg = out.str();
    std::string why;
    EXPECT_TRUE(wellFormed(svg, why)) << why << "\n" << svg;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    size_t marks = 0;
    // Stepping i past the start of each match keeps find from returning the same mark for ever.
    for (size_t i = 0; (i = svg.find("class=\"purchase\"", i)) != std::string::npos; ++i) ++marks;
    EXPECT_EQ(marks, purchases.size());
    EXPECT_NE(svg.find("a &lt;fancy&gt; &amp; &quot;quoted&quot; thing (80 coins)"), std::string::npos);
    EXPECT_NE(svg.find(">Level_2</text>"), std::string::npos);  // where the second level starts
    // No samples at all still makes a chart.
    std::ostringstream empty;
    autoplay::writeSvg(empty, "nothing", {}, {});
    EXPECT_TRUE(wellFormed(empty.str(), why)) << why;
}

// Gaps run from the start time to the first purchase and then between neighbours, and one counts
// only if it begins before the cut. With purchases at 10, 320 and 800 and a cut at 300, the gaps
// are 10, 310 and 480; the last begins at 320 and is left out, so the answer is 310. Without
// purchases the result is 0.
TEST(AutoplayFigures, TheLongestWaitCountsFromTheStartAndOnlyGapsStartingBeforeTheCut) {
    struct Case {
        double from;
        std::vector<double> times;
        double until;
        double longest;
    };
    // Later than any start time used here, so the cut leaves out no gap.
    const double never = 1e9;
    for (const Case& c : {
             Case{0, {}, never, 0},
             {0, {30}, never, 30},                // the first purchase waits from the start
             {100, {110, 130, 250}, never, 120},  // from the level's entry, not the run's start
             {0, {10, 20, 400}, 300, 380},        // a gap that starts inside the first five minutes counts whole
             {0, {10, 320, 800}, 300, 310},       // one that starts after them does not
         })
        EXPECT_DOUBLE_EQ(autoplay::longestGap(c.from, c.times, c.until), c.longest) << c.from << " " << c.until;
    EXPECT_EQ(autoplay::clock(0), "00:00");
    // The fraction of a second is not shown.
    EXPECT_EQ(autoplay::clock(75.4), "01:15");
    // 3725 seconds is 62 * 60 + 5: minutes run on past 59 instead of turning into hours.
    EXPECT_EQ(autoplay::clock(3725), "62:05");
}
