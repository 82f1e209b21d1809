// What every logic test starts from: a manual time source whose local clock stands 1000 s after 2007-11-21 00:00
// (so the real-time clock reads 1000 + real seconds), and the logic statics emptied before and after.
#pragma once

#include <gtest/gtest.h>

#include "platform/system/clock.hpp"
#include "platform/system/time_source.hpp"
#include "util/logic/logic_mgmt.hpp"
#include "util/logic/triggers.hpp"
#include "util/logic/values.hpp"

namespace logic_fixture {

inline uint64_t epoch2007() { return dw::ticksFromCivil(2007, 11, 21); }

inline void resetLogic() {
    util::LogicMGMT::ResetStatics();
    util::TriggerGroup::ResetAll();
    util::Values::ResetGlobal();
}

struct LogicTest : ::testing::Test {
    dw::ManualTimeSource time;
    dw::ScopedTimeSource scope{time};
    util::Values values;

    LogicTest() {
        time.localTicks = epoch2007() + 1000 * dw::kTicksPerSecond;
        resetLogic();
    }
    ~LogicTest() override { resetLogic(); }

    static int version() { return util::LogicMGMT::currentLogicVersion(); }
};

}  // namespace logic_fixture
