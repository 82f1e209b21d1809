#include "util/logic/logic_mgmt.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/system/clock.hpp"
#include "platform/system/time_source.hpp"
#include "util/logic/values.hpp"

namespace util {

namespace {
// Whole seconds from 2007-11-21 00:00:00 local time to the device's local date and time now: the base of the
// real-time clock, read once.
std::optional<int32_t>& realTimeOnStartUp() {
    static auto* base = new std::optional<int32_t>();
    return *base;
}

int32_t secondsSinceEpoch2007() {
    static const uint64_t epoch = dw::ticksFromCivil(2007, 11, 21);
    uint64_t now = dw::timeSource().localNowTicks();
    // Signed difference of the two tick counts, in whole seconds truncated toward zero (before 2007 it is negative).
    int64_t seconds = now >= epoch ? static_cast<int64_t>((now - epoch) / dw::kTicksPerSecond)
                                   : -static_cast<int64_t>((epoch - now) / dw::kTicksPerSecond);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));  // 32-bit wrap past 2075
}
}  // namespace

dw::Ref<LogicMGMT>& LogicMGMT::inst() {
    static auto* active = new dw::Ref<LogicMGMT>();
    return *active;
}

int& LogicMGMT::currentLogicVersion() {
    static auto* version = new int(0);
    return *version;
}

void LogicMGMT::AddLogicVersion() { currentLogicVersion() = logic_math::Add(currentLogicVersion(), 1); }

int LogicMGMT::RealTimeNow() {
    std::optional<int32_t>& base = realTimeOnStartUp();
    if (!base) base = secondsSinceEpoch2007();
    return logic_math::Add(*base, logic_math::WholeSeconds(dw::timeSource().realtimeSinceStartup()));
}

int LogicMGMT::GameTimeNow() { return logic_math::WholeSeconds(dw::timeSource().time()); }

void LogicMGMT::AddTimeListener(float seconds) {
    if (LogicMGMT* m = inst().get()) m->RequestWakeUp(seconds);
}

void LogicMGMT::ResetStatics() {
    currentLogicVersion() = 0;
    realTimeOnStartUp().reset();
    inst().reset();
}

void LogicMGMT::RequestWakeUp(float seconds) {
    // A NaN wait would never run down and would hide every later request.
    if (std::isnan(seconds)) return;
    float t = seconds + 0.5f;
    _timeToWait = _waiting && _timeToWait < t ? _timeToWait : t;
    _waiting = true;
}

void LogicMGMT::Tick(float deltaSeconds) {
    if (!_waiting) return;
    _timeToWait -= deltaSeconds;
    if (_timeToWait < 0) {
        _waiting = false;
        AddLogicVersion();
    }
}

void LogicMGMT::onCreate() { (void)RealTimeNow(); }

void LogicMGMT::onEnable() { inst() = this; }

void LogicMGMT::onUpdate() { Tick(dw::timeSource().deltaTime()); }

CfgEncoder LogicMGMT::Encode() const { return AbstractKeepUnrecognizedCfg::Encode(); }

bool LogicMGMT::Decode(std::string_view, std::string_view) { return false; }

}  // namespace util
