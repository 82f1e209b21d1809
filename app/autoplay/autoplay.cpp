/*
 * Plays the game without a player in front of it and reports how the run went. run checks the
 * options, asks a throw-away world whether the wanted level has a scene, and gives play a data
 * directory; play steps the bot to a completion or a time limit and copies its figures into a
 * Played. The summary, the frame time line and the chart are made from that copy, after the world
 * is gone. With level "all" this is repeated per level, each in a new directory, and a table
 * closes the output. A nonzero code from prepare ends the run and is passed on.
 */
#include "autoplay/autoplay.hpp"

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "autoplay/bot.hpp"
#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "progress/records.hpp"

namespace autoplay {

namespace fs = std::filesystem;

namespace {

// Takes whole numbers from 1 to 1000: 2.5 fails because it differs from its cast value 2. The
// range is tested before the cast, since casting a double too large for an int is undefined. On
// failure n keeps the caller's value.
bool parseLevel(const std::string& text, int& n) {
    double v = 0;
    if (!dw::parseNumber(text, v) || v < 1 || v > 1000 || v != static_cast<int>(v)) return false;
    n = static_cast<int>(v);
    return true;
}

// A data directory of its own for a run, removed with it.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so it needs this writable copy. If it
        // fails, path_ stays empty, which run tests before it plays.
        std::string pattern = (fs::temp_directory_path() / "deskwork-autoplay-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        // The error_code form of remove_all reports failure instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What a run leaves behind, since play's bot and world end with it. time is game time, wallSeconds
// is real time for the whole loop, and worldSeconds is the part of it spent advancing the game.
struct Played {
    std::vector<LevelFigures> levels;
    std::vector<Sample> samples;
    std::vector<Purchase> purchases;
    double time = 0;
    long frames = 0;
    double wallSeconds = 0;
    double worldSeconds = 0;
    bool reached = false;
};

// One world, played by the bot until the target level is complete or the time is up.
int play(const std::string& dataDir, uint64_t seed, double dt, int targetLevel, std::optional<double> seconds,
         const std::function<int(dw::World&)>& prepare, std::ostream& out, Played& played) {
    dw::WorldConfig config;
    config.dataDir = dataDir;
    config.seed = seed;
    dw::World world(std::move(config));
    if (int rc = prepare(world)) return rc;
    world.loadSceneNow("Level_0");
    std::ostringstream ignored;  // the runner's own reports; the bot prints its lines itself
    dw::ScriptRunner runner(world, ignored, static_cast<float>(dt));
    Bot bot(world, runner, out);
    // Without a level number the bot keeps its own default limit on buying levels.
    if (targetLevel > 0) bot.buyLevelsUpTo = targetLevel;
    const double limit = seconds.value_or(kCompletionCap);
    auto start = std::chrono::steady_clock::now();
    int target = targetLevel;
    // bot.time() is a sum of frame steps, and a step such as 0.02 is not exact in binary. The
    // small slack keeps a sum that lands just under the limit from running one frame more.
    while (bot.time() + 1e-9 < limit && !world.quitRequested()) {
        bot.frame();
        // With no level named, the first level the bot finds itself in becomes the target and
        // stays so, even if the bot moves on.
        if (target == 0 && bot.level() > 0) target = bot.level();
        if (!seconds && target > 0 && bot.completed(target)) {
            played.reached = true;
            break;
        }
    }
    played.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A run by the clock has no completion to miss, so it counts as reached.
    if (seconds) played.reached = true;
    played.levels = bot.levels();
    played.samples = bot.samples();
    played.purchases = bot.purchases();
    played.time = bot.time();
    played.worldSeconds = bot.worldSeconds();
    played.frames = bot.frames();
    // Ending the run is the app closing (which saves, as a player's quit does).
    world.quit();
    return 0;
}

// Whether the content has level n's scene (asked of a world of its own, in a throw-away data directory).
int hasLevel(int n, const std::function<int(dw::World&)>& prepare, bool& has) {
    // Declared before the world so that it is destroyed after it: the directory must outlast the
    // world that uses it.
    TempDir temp;
    dw::WorldConfig config;
    config.dataDir = temp.path();
    dw::World probe(std::move(config));
    if (int rc = prepare(probe)) return rc;
    has = probe.hasScene("Level_" + std::to_string(n));
    return 0;
}

std::string optionalClock(const std::optional<double>& t, double from) {
    return t ? clock(*t - from) : std::string("-");
}

// Times are counted from the entry into the level: one entered at 600 s and completed at 900 s
// shows 300 s.
void summary(std::ostream& out, const Played& p) {
    for (const LevelFigures& l : p.levels)
        out << fmt::format(
            "Level_{}: {} paid {}/{}, first helper {}, longest wait between purchases {} (first five minutes {}), "
            "{} purchases\n",
            l.level, l.completed ? "completed at " + clock(*l.completed - l.entered) : std::string("not completed,"),
            l.paid, l.total, optionalClock(l.firstHelper, l.entered), clock(l.longestWait), clock(l.fiveMinuteWait),
            l.purchases);
}

// The frame time goes on a line of its own: it is the one figure that differs between two runs of a seed.
void frameTime(std::ostream& out, const Played& p) {
    // No frames would mean a division by zero. The factor 1e6 turns seconds into microseconds: 3 s
    // over 60000 frames is 50 us per frame.
    if (p.frames > 0)
        out << fmt::format(
            "frame time: {:.1f} us per frame, {:.1f} of them the game's ({} frames, {:.0f}x real time)\n",
            1e6 * p.wallSeconds / static_cast<double>(p.frames), 1e6 * p.worldSeconds / static_cast<double>(p.frames),
            p.frames, p.wallSeconds > 0 ? p.time / p.wallSeconds : 0.0);
}

bool writeChart(const std::string& file, const std::string& title, const Played& p, std::ostream& err) {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (f) writeSvg(f, title, p.samples, p.purchases);
    // Closed before the last test because buffered output may fail only when it is flushed, and a
    // failed close shows in the stream's state.
    if (f) f.close();
    if (!f) {
        err << "deskwork: cannot write the chart " << file << '\n';
        return false;
    }
    return true;
}

// "out/run.svg" with level 3 gives "out/run-level-3.svg"; a report name without an extension gets
// ".svg".
std::string levelChartName(const std::string& report, int n) {
    fs::path p(report);
    std::string stem = p.stem().string(), ext = p.extension().string();
    return (p.parent_path() / (stem + "-level-" + std::to_string(n) + (ext.empty() ? ".svg" : ext))).string();
}

}  // namespace

// Looks at the form alone; whether the level exists is asked later by run, as that needs a
// prepared world. The parsed numbers are dropped here and parsed again there.
std::string checkOptions(const Options& opt) {
    int n = 0;
    if (!opt.level.empty() && opt.level != "all" && !parseLevel(opt.level, n))
        return fmt::format("--level takes a level number from 1 or 'all', not '{}'", opt.level);
    double s = 0;
    if (opt.until != "complete" && (!dw::parseNumber(opt.until, s) || s <= 0 || s > dw::ScriptRunner::kMaxRunSeconds))
        return fmt::format("--until takes 'complete' or seconds of game time above 0 and at most {}, not '{}'",
                           dw::ScriptRunner::kMaxRunSeconds, opt.until);
    if (opt.level == "all" && !opt.dataDir.empty())
        return "--level all plays each level in a fresh data directory of its own; it takes no --data-dir";
    return {};
}

int run(const Options& opt, const std::function<int(dw::World&)>& prepare, std::ostream& out, std::ostream& err) {
    if (std::string e = checkOptions(opt); !e.empty()) {
        err << "deskwork: " << e << '\n';
        return 2;
    }
    std::optional<double> seconds;
    if (opt.until != "complete") {
        double s = 0;
        // The result needs no test: checkOptions has already accepted this text.
        dw::parseNumber(opt.until, s);
        seconds = s;
    }
    int target = 0;
    if (!opt.level.empty() && opt.level != "all") parseLevel(opt.level, target);
    if (target > 0) {
        // Asked before playing, so a level without a scene ends at once with code 2 rather than
        // after a long run.
        bool has = false;
        if (int rc = hasLevel(target, prepare, has)) return rc;
        if (!has) {
            err << "deskwork: --level " << target << ": there is no scene Level_" << target << '\n';
            return 2;
        }
    }

    if (opt.level != "all") {
        TempDir temp;
        // A directory given by the user wins. The temporary one is made either way and removed
        // when this block ends, after play has returned.
        std::string dir = opt.dataDir.empty() ? temp.path() : opt.dataDir;
        if (dir.empty()) {
            err << "deskwork: cannot make a temporary data directory for the autoplay run\n";
            return 1;
        }
        Played p;
        if (int rc = play(dir, opt.seed, opt.dt, target, seconds, prepare, out, p)) return rc;
        summary(out, p);
        frameTime(out, p);
        int rc = 0;
        std::string title = "Autoplay (seed " + std::to_string(opt.seed) + "):";
        for (auto& l : p.levels) title += " Level_" + std::to_string(l.level);
        // A chart that cannot be written does not end the run here, so a missed completion is
        // still reported as well.
        if (!opt.report.empty() && !writeChart(opt.report, title, p, err)) rc = 1;
        if (!p.reached) {
            err << fmt::format("deskwork: the bot did not complete the level within {} of game time\n",
                               clock(kCompletionCap));
            rc = 1;
        }
        return rc;
    }

    // Each level alone, entered with nothing in hand, as a content designer compares them.
    std::vector<std::pair<int, Played>> all;
    int rc = 0;
    // The levels are counted by asking for scenes 1, 2, 3 and so on; the first number without a
    // scene ends the loop.
    for (int n = 1;; ++n) {
        bool has = false;
        if (int prc = hasLevel(n, prepare, has)) return prc;
        if (!has) break;
        TempDir temp;
        if (temp.path().empty()) {
            err << "deskwork: cannot make a temporary data directory for the autoplay run\n";
            return 1;
        }
        // Level 1 needs no record, as a fresh directory starts there. For the others the stream
        // closes at the end of this block, so the file is complete before play builds its world.
        if (n > 1) {
            game::Player entry;
            entry.savedLevel = n;
            entry.openedLevels = n;
            entry.playedGamesCount = 1;
            std::ofstream f(fs::path(temp.path()) / "PlayerData.json", std::ios::binary);
            f << game::toJson(entry);
        }
        out << "== Level_" << n << '\n';
        Played p;
        if (int prc = play(temp.path(), opt.seed, opt.dt, n, seconds, prepare, out, p)) return prc;
        summary(out, p);
        frameTime(out, p);
        // A level that was not completed sets the exit code, but the loop goes on so that the
        // table still covers the remaining levels.
        if (!p.reached) rc = 1;
        if (!opt.report.empty() && !writeChart(levelChartName(opt.report, n),
                                               "Autoplay (seed " + std::to_string(opt.seed) + "): Level_" +
                                                   std::to_string(n) + " from a fresh start",
                                               p, err))
            rc = 1;
        all.emplace_back(n, std::move(p));
    }
    out << "== per level\n";
    out << "level    completed  first helper  longest wait  first 5 min  frame us  game us\n";
    for (auto& [n, p] : all) {
        // Entering a level adds a record, so there may be several for n; the last one is shown. A
        // run without one gets no row.
        const LevelFigures* l = nullptr;
        for (auto& f : p.levels)
            if (f.level == n) l = &f;
        if (!l) continue;
        out << fmt::format("Level_{:<3} {:>9}  {:>12}  {:>12}  {:>11}  {:>8.1f}  {:>7.1f}\n", n,
                           l->completed ? clock(*l->completed - l->entered) : "-",
                           optionalClock(l->firstHelper, l->entered), clock(l->longestWait), clock(l->fiveMinuteWait),
                           p.frames ? 1e6 * p.wallSeconds / static_cast<double>(p.frames) : 0.0,
                           p.frames ? 1e6 * p.worldSeconds / static_cast<double>(p.frames) : 0.0);
    }
    return rc;
}

}  // namespace autoplay
