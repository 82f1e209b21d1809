// The device's local clock, in 100-nanosecond ticks since 0001-01-01 00:00 local time.
#pragma once

#include <cstdint>
#include <string>

namespace dw {

inline constexpr uint64_t kTicksPerSecond = 10'000'000;

class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual uint64_t nowTicks() const = 0;
};

// The real local time of the machine.
class SystemClock final : public DeviceClock {
public:
    uint64_t nowTicks() const override;
};

// A clock that only moves when told to: headless runs and tests.
class ManualClock final : public DeviceClock {
public:
    explicit ManualClock(uint64_t ticks = defaultStart()) : ticks_(ticks) {}
    uint64_t nowTicks() const override { return ticks_; }
    void set(uint64_t ticks) { ticks_ = ticks; }
    // Moves by whole or fractional seconds; a move below tick 0 stops at 0.
    void advanceSeconds(double seconds);
    // 2026-01-01 12:00 local time.
    static uint64_t defaultStart();

private:
    uint64_t ticks_;
};

// Ticks of a civil date and time (proleptic Gregorian calendar).
uint64_t ticksFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "YYYYMMDD-HHMMSS" of a tick count (for file names).
std::string stampFromTicks(uint64_t ticks);

}  // namespace dw
