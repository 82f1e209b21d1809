// The headless autoplay run: the bot plays, a line per game minute is printed, and a summary and a chart follow.
//
//   --level N      play from what the data directory holds (a fresh one starts in Level_1) until level N is
//                  complete, buying each next level on the map as a player would (default: the level it opens at)
//   --level all    every level from a fresh start of its own, one after the other, with the figures per level
//   --until complete | SECONDS   stop at that completion (default), or after this much game time
//   --report FILE.svg            the chart (with --level all, one per level: FILE-level-N.svg)
//
// Without --data-dir the run plays in a temporary data directory, so a player's own progress is never touched.
// DESKWORK_AUTOPLAY_TRACE=1 in the environment adds a line for each job the bot sets out on.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace dw {
class World;
}  // namespace dw

namespace autoplay {

struct Options {
    std::string level;               // empty, "all" or a number
    std::string until = "complete";  // "complete" or seconds
    std::string report;              // SVG file, or empty
    std::string dataDir;             // empty: a temporary one
    uint64_t seed = 1;
    double dt = 0.02;
};

// The longest a run waits for a completion before it says it did not come (game time).
constexpr double kCompletionCap = 4 * 3600;

// Checks the options' form; an error text, or empty.
std::string checkOptions(const Options& opt);

// `prepare` readies a new world as the host does (content, device); it returns 0 or an exit code. Returns 0, 1 when
// a completion asked for did not come (or the chart could not be written), or 2 for bad options.
int run(const Options& opt, const std::function<int(dw::World&)>& prepare, std::ostream& out, std::ostream& err);

}  // namespace autoplay
