/*
 * Drives ScriptRunner in process against a small world, and the whole deskwork program through
 * runDeskwork, then compares exit codes, error text and output. The in-process tests feed scripts
 * from string streams or temporary files and read elapsed() or the frame count to see how far the
 * world ran. The Headless tests start a process and parse what it prints as JSON lines. A refused
 * script or command line exits with 2, content problems found by --check-content exit with 1, and
 * a normal run exits with 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "platform/host/script.hpp"
#include "platform/ui/button.hpp"
#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using namespace dw;
using testing_support::jsonLines;
using testing_support::runDeskwork;
using testing_support::TempDir;
using testing_support::WorldFixture;

namespace {
struct ScriptCase {
    // Also becomes the suffix of the generated test's name, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    const char* script;
    // The text after "deskwork: test.script " up to the final newline; it is compared whole, so
    // changing one word of a message in the runner fails its row.
    const char* message;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ScriptCase; without it a failing row is printed as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class BadScripts : public ::testing::TestWithParam<ScriptCase> {};
}  // namespace

TEST_P(BadScripts, StopWithTheLineNumberAndExitCode2) {
    WorldFixture f;
    // Gives "click plain" and "dump plain:Button" an object to find, so that they fail on the
    // missing button or component rather than on the object lookup.
    f.world->createObject("plain").setId("plain");
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    std::istringstream script(GetParam().script);
    EXPECT_EQ(runner.run(script, "test.script", err), 2);
    EXPECT_EQ(err.str(), std::string("deskwork: test.script ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadScripts,
    ::testing::Values(
        ScriptCase{"UnknownCommand", "run 1\n\njump 3\n",
                   "line 3: unknown command 'jump' (known: axis, click, clock, dump, pause, quit, resume, run)"},
        ScriptCase{"MissingArgument", "# comment\nrun\n", "line 2: 'run' takes 1 argument(s); usage: run SECONDS"},
        ScriptCase{"TooManyArguments", "dump a b\n",
                   "line 1: 'dump' takes 0 to 1 arguments; usage: dump [OBJECT[:Component]]"},
        ScriptCase{"NotANumber", "axis Horizontal fast\n",
                   "line 1: the axis value must be a number, not 'fast'; usage: axis NAME VALUE"},
        ScriptCase{"NegativeRun", "run -1\n", "line 1: the run time must not be negative; usage: run SECONDS"},
        ScriptCase{"TrailingText", "run 1s\n", "line 1: the run time must be a number, not '1s'; usage: run SECONDS"},
        ScriptCase{"UnknownObject", "run 0.1\nclick nothing\n", "line 2: no object 'nothing' in scene ''"},
        ScriptCase{"NoButton", "click plain\n", "line 1: object 'plain' has no button"},
        ScriptCase{"NoComponent", "dump plain:Button\n", "line 1: object 'plain' has no component Button"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Script, BadLineStopsBeforeAnythingRuns) {
    WorldFixture f;
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    // The first line is valid by itself, so a frame count of 0 proves that the whole script is
    // parsed before its first command runs.
    std::istringstream script("run 5\nbogus\n");
    EXPECT_EQ(runner.run(script, "s", err), 2);
    EXPECT_EQ(f.world->time().frameCount(), 0);
}

TEST(Script, TimeLimitCutsTheRun) {
    WorldFixture f;
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    runner.setTimeLimit(1.0);
    // The limit covers the script as a whole, not each command: the first run uses 0.5 s, the
    // second is cut from 5 s to the 0.5 s that remain, and elapsed() ends at 1.0. Reaching the
    // limit is not an error, so the exit code stays 0.
    std::istringstream script("run 0.5\nrun 5\ndump\n");
    EXPECT_EQ(runner.run(script, "s", err), 0);
    EXPECT_NEAR(runner.elapsed(), 1.0, 1e-9);
    EXPECT_TRUE(out.str().empty());  // the dump came after the limit
}

namespace {
struct HostRunCase {
    const char* name;
    const char* source;  // "" no script, "-" the input stream, "FILE" a file holding `script`
    const char* script;
    std::optional<double> limit;
    int exitCode;
    // Game seconds expected on runner.elapsed() at the end, counting both the script and the time
    // run after it.
    double elapsed;
};

void PrintTo(const HostRunCase& c, std::ostream* os) { *os << c.name; }

class HostRuns : public ::testing::TestWithParam<HostRunCase> {};
}  // namespace

TEST_P(HostRuns, RunTheScriptThenTheRestOfTheTimeLimit) {
    const HostRunCase& c = GetParam();
    WorldFixture f;
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    runner.setTimeLimit(c.limit);
    // Copied because "FILE" is only a placeholder: the real path lies in the fixture's temporary
    // directory, which does not exist yet when the table is built.
    std::string source = c.source;
    if (source == "FILE") {
        source = f.dir.file("run.script");
        testing_support::writeFile(source, c.script);
    }
    std::istringstream input(c.script);
    // The 3.0 is the fallback length, used only when there is neither a script nor a limit; with a
    // limit of 1.5 and no script the run lasts 1.5 s.
    EXPECT_EQ(runner.runScriptOrSeconds(source, 3.0, input, err), c.exitCode) << err.str();
    EXPECT_NEAR(runner.elapsed(), c.elapsed, 1e-9);
}

// A limit also extends a short script: 0.5 s of commands under a limit of 2.0 is followed by
// another 1.5 s. A quit command cancels that remainder, leaving 0.5, and a script that does not
// parse runs neither its valid first line nor the remainder, leaving 0.0.
INSTANTIATE_TEST_SUITE_P(
    Script, HostRuns,
    ::testing::Values(HostRunCase{"NoScriptRunsTheDefault", "", "", std::nullopt, 0, 3.0},
                      HostRunCase{"NoScriptRunsTheLimit", "", "", 1.5, 0, 1.5},
                      HostRunCase{"ScriptFromInput", "-", "run 0.5\n", std::nullopt, 0, 0.5},
                      HostRunCase{"ScriptFileThenTheRestOfTheLimit", "FILE", "run 0.5\n", 2.0, 0, 2.0},
                      HostRunCase{"QuitEndsTheRunBeforeTheLimit", "-", "run 0.5\nquit\n", 2.0, 0, 0.5},
                      HostRunCase{"BadScriptRunsNothing", "-", "run 0.5\nbogus\n", 2.0, 2, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Script, UnreadableScriptIsRefusedWithItsName) {
    WorldFixture f;
    // The second path is an existing directory, so the refusal must cover more than a missing
    // file.
    for (const std::string& source : {f.dir.file("missing.script"), f.dir.path()}) {
        std::ostringstream out, err;
        ScriptRunner runner(*f.world, out, 0.02f);
        runner.setTimeLimit(1.0);
        std::istringstream input;
        EXPECT_EQ(runner.runScriptOrSeconds(source, 3.0, input, err), 2) << source;
        EXPECT_EQ(err.str(), "deskwork: cannot read script " + source + "\n");
    }
    // Both passes share this world, so one check covers both; had a refusal fallen through to the
    // 1 s limit, frames would have been counted.
    EXPECT_EQ(f.world->time().frameCount(), 0);
}

TEST(Headless, DemoScriptPrintsDumpsOfTheWorld) {
    // A fresh data directory keeps earlier saved state out of the run, so the counts below depend
    // only on the scene and the script.
    TempDir data;
    auto r = runDeskwork("--headless --scene Demo --seconds 10 --data-dir '" + data.path() +
                         "' --script '" DESKWORK_SOURCE_DIR "/tests/data/demo.script'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["click"], "lockedButton");
    EXPECT_EQ(lines[0]["ignored"], "not interactable");

    const auto& world = lines[1];
    EXPECT_EQ(world["scene"], "Demo");
    // The dump carries the time at which its script line ran, not the 10 s limit given on the
    // command line.
    EXPECT_NEAR(world["time"].get<double>(), 3.5, 1e-6);
    // Stays null when no object has the id, which the assertion after the loop catches before any
    // field is read.
    nlohmann::json walker;
    for (auto& o : world["objects"])
        if (o["id"] == "walker") walker = o;
    ASSERT_FALSE(walker.is_null());
    EXPECT_EQ(walker["tag"], "Player");
    EXPECT_EQ(walker["active"], true);
    EXPECT_NEAR(walker["pos"][0].get<double>(), 2.0, 1e-4);  // 1 s at speed 2 along +X
    EXPECT_EQ(walker["components"], nlohmann::json::array({"Walker"}));

    const auto& ticker = lines[2]["object"];
    EXPECT_EQ(ticker["id"], "ticker");
    EXPECT_EQ(ticker["components"][0]["type"], "Ticker");
    EXPECT_EQ(ticker["components"][0]["fields"]["ticks"], 3);
    EXPECT_EQ(ticker["components"][0]["fields"]["clicks"], 1);  // the locked button's click was ignored
}

TEST(Headless, SameSeedAndScriptGiveTheSameOutput) {
    // Two directories, so that the second run cannot pick up anything the first one saved and
    // differ for that reason.
    TempDir a, b;
    std::string script = "axis Vertical 0.5\nrun 2\ndump\n";
    auto r1 = runDeskwork("--headless --scene Demo --seed 5 --data-dir '" + a.path() + "' --script -", script);
    auto r2 = runDeskwork("--headless --scene Demo --seed 5 --data-dir '" + b.path() + "' --script -", script);
    ASSERT_EQ(r1.exitCode, 0) << r1.err;
    EXPECT_EQ(r1.out, r2.out);
}

TEST(Headless, CommandLineErrorsAndHelp) {
    auto bad = runDeskwork("--headless --frobnicate");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos);
    EXPECT_NE(bad.err.find("Usage"), std::string::npos);

    auto badNumber = runDeskwork("--headless --dt fast");
    EXPECT_EQ(badNumber.exitCode, 2);

    auto help = runDeskwork("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);

    auto version = runDeskwork("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("deskwork "), std::string::npos);

    // A script read from the input stream has no path, so its messages say "standard input" where
    // a file's would give its name.
    auto badScript = runDeskwork("--headless --script -", "run 1\nwalk\n");
    EXPECT_EQ(badScript.exitCode, 2);
    EXPECT_NE(badScript.err.find("standard input line 2: unknown command 'walk'"), std::string::npos);
}

TEST(Headless, CheckContentReportsEveryProblemAndExitsNonZero) {
    TempDir content;
    std::filesystem::create_directories(content.file("scenes"));
    // Holds two separate problems, an unknown component on the first object and a second object
    // reusing its id; both must show up in one run, so checking may not stop at the first.
    testing_support::writeFile(content.file("scenes/Level_0.json"),
                               R"({"format":1,"objects":[{"id":"a","components":{"Nope":{}}},{"id":"a"}]})");
    auto bad = runDeskwork("--check-content '" + content.path() + "'");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("scenes/Level_0.json: object a, field Nope: unknown component type 'Nope'"),
              std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("duplicate id 'a'"), std::string::npos);
    // The game refuses to start on broken content, printing the same list.
    auto run = runDeskwork("--headless --content '" + content.path() + "' --data-dir '" + content.path() + "'");
    // Starting the game on broken content exits with 2, whereas the check above exits with 1 for
    // the same problems.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("unknown component type 'Nope'"), std::string::npos);

    auto good = runDeskwork("--check-content");
    EXPECT_EQ(good.exitCode, 0) << good.err;
}
