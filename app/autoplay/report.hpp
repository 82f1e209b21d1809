// What an autoplay run records and how it is shown: the timeline of balance and progress, the purchases, the
// figures per level, and the SVG chart of all of it. Plain data, no world: the chart is tested on its own.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace autoplay {

struct Sample {
    double time = 0;  // seconds of game time since the run started
    int coins = 0;
    int paid = 0;   // objects paid off in the level being played
    int total = 0;  // objects of that level
    int level = 0;
};

struct Purchase {
    double time = 0;
    int level = 0;
    std::string what;  // "pad_desk1 step 2", "hire 1", "upgrade profits 1", "Level_2"
    int price = 0;     // coins it took (0 for a free step)
};

struct LevelFigures {
    int level = 0;
    double entered = 0;                 // run time at which the level was entered
    std::optional<double> completed;    // run time at which every object was paid off
    std::optional<double> firstHelper;  // run time of the first hire
    double longestWait = 0;             // longest gap between two purchases in the level, seconds
    double fiveMinuteWait = 0;          // the same within the level's first five minutes
    int purchases = 0;
    int paid = 0, total = 0;
};

// "MM:SS" (minutes may exceed 59).
std::string clock(double seconds);

// The longest gap between consecutive times, starting from `from` (the first purchase waits from there), only
// counting gaps that start before `until`. 0 for no times.
double longestGap(double from, const std::vector<double>& times, double until);

// The chart: balance (left axis) and objects paid of total (right axis, as a fraction) over game time, a mark
// with a title per purchase, and a line where each level starts. Self-contained SVG 1.1.
void writeSvg(std::ostream& out, const std::string& title, const std::vector<Sample>& samples,
              const std::vector<Purchase>& purchases);

}  // namespace autoplay
