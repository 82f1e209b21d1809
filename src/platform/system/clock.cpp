/*
 * Converts between calendar dates and tick counts that start at 0001-01-01, and builds a system
 * clock and a manually driven clock on that scale. Both conversions go through a day number
 * relative to 1970 and use 400-year Gregorian cycles of 146097 days. The manual clock stops at the
 * ends of the unsigned range instead of wrapping.
 */
#include "platform/system/clock.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace dw {
namespace {
// Days from 1970-01-01 to the civil date (Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // 1970-01-01 becomes year 1969, day 306 from 1 March, and the result is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
constexpr int64_t kDaysFrom0001To1970 = 719162;
}  // namespace

uint64_t ticksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysFrom0001To1970;
    int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
    // Dates before 0001-01-01 give 0, since the tick count is unsigned.
    return secs < 0 ? 0 : static_cast<uint64_t>(secs) * kTicksPerSecond;
}

std::string stampFromTicks(uint64_t ticks) {
    // Civil date from days since 1970-01-01 (Gregorian).
    int64_t secs = static_cast<int64_t>(ticks / kTicksPerSecond) - kDaysFrom0001To1970 * 86400;
    // Rounds down for times before 1970 as well: -1 second gives day -1 with a remainder of 86399,
    // which prints as 23:59:59.
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rem = secs - days * 86400;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of a cycle, 146096, the sum
    // is 145999 and gives year 399; without the final term it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Turns months counted from March back into calendar months: 0 is March, 10 is January. The
    // year then moves forward again for January and February.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld%02u%02u-%02lld%02lld%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                  static_cast<long long>(rem % 60));
    return buf;
}

// Counts local wall-clock time, not UTC, so the result depends on the time zone. The nanoseconds
// are divided by 100 because a tick is 100 ns.
uint64_t SystemClock::nowTicks() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    time_t t = ts.tv_sec;
    localtime_r(&t, &tm);
    uint64_t whole = ticksFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return whole + static_cast<uint64_t>(ts.tv_nsec / 100);
}

uint64_t ManualClock::defaultStart() { return ticksFromCivil(2026, 1, 1, 12, 0, 0); }

void ManualClock::advanceSeconds(double seconds) {
    // Whole ticks in integers: a double cannot hold today's tick count exactly.
    double delta = std::nearbyint(seconds * static_cast<double>(kTicksPerSecond));
    // NaN is the one value that differs from itself; it leaves the clock unchanged.
    if (!(delta == delta)) return;
    if (delta < 0) {
        // The limit lies just below the largest 64-bit value, because converting a double outside
        // the integer's range is undefined. Going back further than the current count stops at 0.
        uint64_t d = -delta >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(-delta);
        ticks_ = d >= ticks_ ? 0 : ticks_ - d;
    } else {
        uint64_t d = delta >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(delta);
        // Comparing with the room left avoids an overflowing sum; a step too large, infinity
        // included, stops at the maximum.
        ticks_ = d >= UINT64_MAX - ticks_ ? UINT64_MAX : ticks_ + d;
    }
}

}  // namespace dw
