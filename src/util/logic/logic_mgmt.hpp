// LogicMGMT: the logic version, the real-time clock and the time listener.
//
// The logic version rises whenever values change through the logic system (a forced condition, an applied list
// of results) or a waited-for moment arrives, so users re-evaluate conditions only when it has moved. A time
// condition whose answer will change at a known moment asks the active manager for a wake-up; the manager keeps at
// most one (the earliest) and raises the version when its time has run down, counted in frame time.
//
// The real-time clock counts whole seconds since 2007-11-21 00:00:00 in local time: the local date and time is
// read once (when the first manager is created, or at first use) and real time since start is added to it. Time
// comes from dw::timeSource(), so tests set it.
//
// The manager's Cfg text holds only its kept entries.
#pragma once

#include <string_view>

#include "platform/core/handle.hpp"
#include "util/cfg/cfg_encoder.hpp"
#include "util/cfg/reference_holders.hpp"

namespace util {

class LogicMGMT : public ComponentCfg {
    DW_COMPONENT(LogicMGMT)
public:
    // The active manager (the one enabled last); null when none is live.
    static dw::Ref<LogicMGMT>& inst();
    // The logic version; starts at 0.
    static int& currentLogicVersion();
    static void AddLogicVersion();
    // Whole seconds since 2007-11-21 00:00:00 local time (wrapping like 32-bit arithmetic past 2075).
    static int RealTimeNow();
    // Game time in whole seconds (see logic_math::WholeSeconds for the out-of-range rule).
    static int GameTimeNow();
    // Asks the active manager to raise the logic version after `seconds` (plus half a second, so the condition
    // has surely changed); an earlier pending wake-up is kept. Without a live manager nothing will wake: ignored.
    static void AddTimeListener(float seconds);
    // Forgets the logic statics: version 0, the real-time base unread, no active manager (tests).
    static void ResetStatics();

    // A wake-up is pending in `_timeToWait` seconds of frame time.
    bool _waiting = false;
    float _timeToWait = -1;

    // Requests on this manager (what AddTimeListener does on the active one).
    void RequestWakeUp(float seconds);
    // One frame of `deltaSeconds`: counts the pending wake-up down.
    void Tick(float deltaSeconds);

    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using ComponentCfg::Decode;
};

}  // namespace util
