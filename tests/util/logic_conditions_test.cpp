// The value store, conditions and their And/Or trees, the logic manager's clock and time listener.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/recorder.hpp"
#include "util/cfg/cfg.hpp"
#include "util/logic/conditions.hpp"
#include "util/logic/logic_branch.hpp"
#include "util/logic/logic_mgmt.hpp"
#include "util/logic/results.hpp"
#include "util/logic/triggers.hpp"
#include "util/logic/values.hpp"
#include "util/logic_fixture.hpp"

using namespace util;
using logic_fixture::LogicTest;

namespace {

// One entry of ASCII data: tag|length|data|.
std::string entry(const std::string& tag, const std::string& data) {
    // The length counts the bytes of the data, so data that holds "|" itself can be nested without
    // escaping. For example entry("gi", "3") gives "gi|1|3|".
    return tag + "|" + std::to_string(data.size()) + "|" + data + "|";
}
// Builds the data of an "ind" entry, group first and then trigger. For (2, 11) it is
// "gi|1|2|ti|2|11|", 15 bytes, while (0, 0) gives the 14 bytes seen in the literal texts below.
std::string address(int g, int t) { return entry("gi", std::to_string(g)) + entry("ti", std::to_string(t)); }

template <class T>
std::string text(const T& obj) {
    return obj.Encode().ToString();
}

// NotEquals is written as 7, so 9 lies past it. The tables use it to check what a type without a
// meaning does when tested, forced or claimed.
ConditionType unknownType() { return static_cast<ConditionType>(9); }

// A world with an enabled logic manager; frames advance the manual clock by the same time.
struct ManagerTest : LogicTest {
    // Must stay declared before `manager`, whose initializer creates an object in this world. The
    // LogicTest base, with its clock and store, is constructed before both and destroyed after
    // them.
    testing_support::WorldFixture scene;
    LogicMGMT* manager = &scene.world->createObject("logic").addComponent<LogicMGMT>();

    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the world's frame, so whatever runs in that frame already
            // sees the new time. frames(50, 1.0f) is fifty separate steps of one second, not one
            // step of fifty.
            time.advance(dt);
            scene.world->frame(dt);
        }
    }
};

}  // namespace

// --- the store ---

TEST_F(LogicTest, AbsentValuesReadAsFalseAndZeroAndFlagsAndIntegersAtOneAddressAreIndependent) {
    // The type and compare value play no part here; the condition serves only as an address, group
    // 3 and trigger 7, for the flag and integer accessors.
    ConditionLogicInt at(3, 7, ConditionType::Above, 0);
    EXPECT_FALSE(at.GetBool(values));
    EXPECT_EQ(at.GetInt(values), 0);
    EXPECT_NE(values.ints.GetIfExists(3), nullptr) << "reading makes the group's array";

    // An integer condition can write the flag at its address too. The two writes go to separate
    // tables, so neither may disturb the other.
    at.SetBool(values, true);
    at.SetInt(values, -12);
    EXPECT_TRUE(at.GetBool(values));
    EXPECT_EQ(at.GetInt(values), -12);
    EXPECT_TRUE(ValueSettersExtensions::Get(values.booleans, at));
    EXPECT_EQ(ValueSettersExtensions::Get(values.ints, at), -12);

    // Toggle returns the value after the change: the flag was true, so the first call gives false
    // and the second gives true again.
    EXPECT_FALSE(ValueSettersExtensions::Toggle(values.booleans, at));
    EXPECT_TRUE(ValueSettersExtensions::Toggle(values.booleans, at));
    EXPECT_EQ(at.GetInt(values), -12) << "the flag's toggling leaves the integer";
}

// Addresses can come from decoded text, so negative indices have to be tolerated by every accessor
// instead of reaching an array.
TEST_F(LogicTest, NegativeAddressesFromTextReadNothingAndDropWrites) {
    // The pairs cover a bad group, a bad trigger in a valid group, and both at the far end of the
    // range.
    for (auto [g, t] : {std::pair{-1, 0}, {0, -1}, {INT_MIN, INT_MIN}}) {
        SCOPED_TRACE(std::to_string(g) + "," + std::to_string(t));
        ConditionLogicBool at(g, t, true);
        at.SetBool(values, true);
        at.SetInt(values, 5);
        ValueSettersExtensions::Add(values.ints, at, 5);
        // Toggling an absent flag would normally give true. False shows that the write was dropped
        // and nothing was flipped.
        EXPECT_FALSE(ValueSettersExtensions::Toggle(values.booleans, at));
        EXPECT_FALSE(at.GetBool(values));
        EXPECT_EQ(at.GetInt(values), 0);
        EXPECT_EQ(at.Trigger(), nullptr);
    }
    // The pair (0, -1) names a valid group, so group 0 may have gained an empty array. The check
    // therefore accepts a missing array or one without entries, but no stored value.
    for (int g : {0, 1}) {
        if (CountlessBool* flags = values.booleans.GetIfExists(g)) {
            EXPECT_EQ(flags->Count(), 0);
        }
        if (CountlessInt* ints = values.ints.GetIfExists(g)) {
            EXPECT_EQ(ints->Count(), 0);
        }
    }
}

TEST_F(LogicTest, StoreTextRoundTripsKeepsUnknownEntriesAndReadingReplacesTheTables) {
    EXPECT_EQ(text(values), "") << "empty tables are not written";
    // Each write goes to one table only, so the text gets one "ints" and one "bools" entry, in
    // that order.
    ConditionLogicInt(1, 3, ConditionType::Above, 0).SetInt(values, 7);
    ConditionLogicBool(0, 2, true).SetBool(values, true);
    std::string written = text(values);
    EXPECT_EQ(written, entry("ints", text(values.ints)) + entry("bools", text(values.booleans)));

    // The target starts with a value at (5, 5) that the text does not mention. If Decode merged
    // instead of replacing, that 99 would show up in the text compared below.
    Values other;
    ConditionLogicInt(5, 5, ConditionType::Above, 0).SetInt(other, 99);
    other.Decode(written + "future|2|ok|");
    EXPECT_EQ(text(other), "future|2|ok|" + written) << "old content is gone, unknown entries come first";
    EXPECT_EQ(ConditionLogicInt(1, 3, ConditionType::Above, 0).GetInt(other), 7);
    EXPECT_TRUE(ConditionLogicBool(0, 2, true).GetBool(other));

    // Clearing empties the store, and the address that held 7 reads as 0 again, the same as one
    // never written.
    other.Clear();
    EXPECT_EQ(ConditionLogicInt(1, 3, ConditionType::Above, 0).GetInt(other), 0);
}

// The browsed group is shared static state, and it affects both default construction and
// SetLastUsedTrigger. An index of -1 means that no group is browsed.
TEST_F(LogicTest, ConditionsMadeWhileAGroupIsBrowsedTakeItsIndexAndCopyItsLastUsedTrigger) {
    EXPECT_EQ(ConditionLogicBool().groupIndex, 0);
    TriggerGroup::_browsedGroup() = 4;
    EXPECT_EQ(ConditionLogicBool().groupIndex, 4);
    EXPECT_EQ(ConditionLogicInt().groupIndex, 4);

    // The last used trigger is kept per group, so it has to be set on group 4, the one being
    // browsed.
    TriggerGroup::all().Get(4)->_lastUsedTrigger = 6;
    // Built with an explicit (0, 0) so that both indices visibly change: the group comes from the
    // browsed index and the trigger from that group's last used one.
    ConditionLogicBool c(0, 0, true);
    // The call returns the very object it was given, not a copy, so it can be chained on a
    // condition that was just made.
    EXPECT_EQ(&ValueSettersExtensions::SetLastUsedTrigger(c), &c);
    EXPECT_EQ(c.groupIndex, 4);
    EXPECT_EQ(c.triggerIndex, 6);

    // With nothing browsed there is no group to copy from, and the condition must keep the address
    // it already has.
    TriggerGroup::_browsedGroup() = -1;
    ConditionLogicBool untouched(1, 2, true);
    ValueSettersExtensions::SetLastUsedTrigger(untouched);
    EXPECT_EQ(untouched.groupIndex, 1);
    EXPECT_EQ(untouched.triggerIndex, 2);
}

TEST(LogicMath, WholeSecondsTruncateAndGiveTheSmallestIntegerOutsideTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limits apply after truncation: 2147483647.9 still fits as INT_MAX and -2147483648.9 as a
    // genuine INT_MIN, while 2147483648.0 is the first value too large. A plain cast of such a
    // value, of an infinity or of NaN would be undefined behaviour in C++.
    struct Case {
        double seconds;
        int32_t whole;
    } cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN},
        {2147483648.0, INT_MIN},
        {-2147483649.0, INT_MIN},
        {inf, INT_MIN},
        {-inf, INT_MIN},
        {std::nan(""), INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(logic_math::WholeSeconds(c.seconds), c.whole) << c.seconds;
}

// --- single conditions ---

TEST_F(LogicTest, ConditionTextsAndTheirReading) {
    // A flag condition that wants false on (0, 0).
    EXPECT_EQ(text(ConditionLogicBool(0, 0, false)), "ind|14|gi|1|0|ti|1|0||");
    // Fields at their default are left out: "b" appears only when true is wanted, whereas the
    // "ind" address is written even for (0, 0).
    EXPECT_EQ(text(ConditionLogicBool(2, 11, true)), "b|1|y|" + entry("ind", address(2, 11)));
    // The text equals that of a plain flag condition. The class is not part of a condition's own
    // text; it comes from the tag a branch puts around it.
    EXPECT_EQ(text(TestOnceCondition(0, 1, true)), "b|1|y|" + entry("ind", address(0, 1)));
    // Above and 0 are the defaults of an integer condition, so neither "ty" nor "v" is written and
    // the text matches that of a default flag condition.
    EXPECT_EQ(text(ConditionLogicInt(0, 0, ConditionType::Above, 0)), "ind|14|gi|1|0|ti|1|0||");
    // The type is stored as its number, 7 for NotEquals, so renumbering the enumerators would
    // change the meaning of texts already written.
    EXPECT_EQ(text(ConditionLogicInt(1, 2, ConditionType::NotEquals, -40)),
              "v|3|-40|ty|1|7|" + entry("ind", address(1, 2)));
    EXPECT_EQ(text(ConditionLogic()), "ind|14|gi|1|0|ti|1|0||");

    ConditionLogicInt read;
    read.Decode("v|3|-40|ty|1|7|" + entry("ind", address(1, 12)));
    EXPECT_EQ(read.compareValue, -40);
    EXPECT_EQ(read.type, ConditionType::NotEquals);
    EXPECT_EQ(read.groupIndex, 1);
    EXPECT_EQ(read.triggerIndex, 12);

    ConditionLogicInt garbled;
    // Numbers that cannot be parsed read as 0 without an error. For the type, 0 means Above, so a
    // damaged entry turns into the default comparison.
    garbled.Decode("v|2|zz|ty|1|?|ind|14|gi|1|x|ti|1|y||");
    EXPECT_EQ(garbled.compareValue, 0);
    EXPECT_EQ(garbled.type, ConditionType::Above);
    EXPECT_EQ(garbled.groupIndex, 0);
    EXPECT_EQ(garbled.triggerIndex, 0);

    // The base writes its address and reads it back; every other entry it takes and ignores.
    ConditionLogic base;
    // The return value says whether the entry was taken. True for an unknown tag means the base
    // swallows it, unlike the store, which keeps unknown entries and writes them again.
    EXPECT_TRUE(base.Decode("zz", "1"));
    base.Decode("b|1|y|ind|14|gi|1|3|ti|1|4||");
    EXPECT_EQ(base.groupIndex, 3);
    EXPECT_EQ(base.triggerIndex, 4);
}

TEST_F(LogicTest, IntegerConditionsTestByType) {
    // `c` is the compare value and `v` the stored one; the test reads "v is Above c". Above and
    // Below are strict, so 3 against 3 fails both. The rows with INT_MIN and INT_MAX would fail if
    // the comparison subtracted the two, since the difference does not fit 32 bits.
    struct Case {
        ConditionType type;
        int c, v;
        bool expected;
    } cases[] = {
        {ConditionType::Above, 3, 4, true},
        {ConditionType::Above, 3, 3, false},
        {ConditionType::Below, 3, 2, true},
        {ConditionType::Below, 3, 3, false},
        {ConditionType::Equals, 3, 3, true},
        {ConditionType::Equals, 3, -3, false},
        {ConditionType::NotEquals, 3, 4, true},
        {ConditionType::NotEquals, 3, 3, false},
        {ConditionType::Above, INT_MIN, INT_MAX, true},
        {ConditionType::Below, INT_MAX, INT_MIN, true},
        {unknownType(), 0, 0, false},
        {static_cast<ConditionType>(-1), 0, 1, false},
    };
    for (const Case& k : cases) {
        ConditionLogicInt c(0, 0, k.type, k.c);
        c.SetInt(values, k.v);
        EXPECT_EQ(c.TestFor(values), k.expected) << ConditionExtensions::GetName(k.type) << " " << k.c << " v=" << k.v;
    }
}

TEST_F(LogicTest, FlagConditionsAndTestOnceSucceedingOnce) {
    // Nothing has been stored at (0, 1), so the flag reads false. The condition that wants false
    // therefore holds without any write.
    ConditionLogicBool wantsTrue(0, 1, true), wantsFalse(0, 1, false);
    EXPECT_FALSE(wantsTrue.TestFor(values));
    EXPECT_TRUE(wantsFalse.TestFor(values));

    // A test that succeeds flips the stored flag, which makes the next one fail. The flag goes
    // from true to false at the first success, and later failing tests leave it alone.
    TestOnceCondition once(0, 2, true);
    once.SetBool(values, true);
    EXPECT_TRUE(once.TestFor(values));
    EXPECT_FALSE(once.GetBool(values));
    EXPECT_FALSE(once.TestFor(values));
    EXPECT_FALSE(once.TestFor(values));

    // The same with the wanted value reversed: the absent flag reads false and matches, then true
    // is stored, and the second test no longer matches.
    TestOnceCondition onceFalse(0, 3, false);
    EXPECT_TRUE(onceFalse.TestFor(values));
    EXPECT_TRUE(onceFalse.GetBool(values));
    EXPECT_FALSE(onceFalse.TestFor(values));
    // Testing changed two flags here, yet the version stayed put. Code that watches only the
    // version does not notice a test-once condition being used up.
    EXPECT_EQ(version(), 0) << "a single result does not move the version";
}

TEST_F(LogicTest, TimeConditionsReadTheRealTimeClockAndTheGameTime) {
    time.realTime = 20.7;  // real-time now: 1020
    // Both clocks drop the fraction, so 300.2 counts as 300 and 20.7 as 20 on top of the base of
    // 1000.
    time.gameTime = 300.2;
    // Here `stamp` is the stored value and elapsed time is now minus stamp. With a limit of 60, a
    // stamp of 959 gives 1020 - 959 = 61, which is above it. At exactly 60 both Above and Below
    // are false, as with plain numbers.
    struct Case {
        ConditionType type;
        int c, stamp;
        bool expected;
    } cases[] = {
        {ConditionType::RealTimePassedAbove, 60, 1020 - 61, true},
        {ConditionType::RealTimePassedAbove, 60, 1020 - 60, false},
        {ConditionType::RealTimePassedBelow, 60, 1020 - 59, true},
        {ConditionType::RealTimePassedBelow, 60, 1020 - 60, false},
        {ConditionType::VirtualTimePassedAbove, 100, 199, true},
        {ConditionType::VirtualTimePassedAbove, 100, 200, false},
        {ConditionType::VirtualTimePassedBelow, 100, 201, true},
        {ConditionType::VirtualTimePassedBelow, 100, 200, false},
        // Elapsed times wrap like 32-bit arithmetic: a stamp of INT_MIN is INT_MIN + 300 seconds ago.
        {ConditionType::VirtualTimePassedAbove, 0, INT_MIN, false},
        {ConditionType::VirtualTimePassedBelow, 0, INT_MIN, true},
        {ConditionType::RealTimePassedAbove, INT_MAX, INT_MIN, false},
    };
    for (const Case& k : cases) {
        ConditionLogicInt c(0, 0, k.type, k.c);
        c.SetInt(values, k.stamp);
        EXPECT_EQ(c.TestFor(values), k.expected) << ConditionExtensions::GetName(k.type) << " stamp " << k.stamp;
    }

    // Game time beyond the 32-bit range reads as INT_MIN seconds.
    time.gameTime = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LogicMGMT::GameTimeNow(), INT_MIN);
    // Now and the stamp are both INT_MIN, so the elapsed time is 0, which is below 1.
    ConditionLogicInt sinceStart(0, 0, ConditionType::VirtualTimePassedBelow, 1);
    sinceStart.SetInt(values, INT_MIN);
    EXPECT_TRUE(sinceStart.TestFor(values)) << "elapsed 0";
}

TEST_F(LogicTest, ForcingIntegerConditionsStoresTheValueOfTheTableAndFailsWhereTheRangeEnds) {
    time.realTime = 0.0;     // R = 1000
    time.gameTime = 500.0;   // G = 500
    // Must differ from every value in the `stored` column, or a real result would be taken for
    // "unchanged".
    const int keep = 12345;  // marks "nothing stored"
    // `forced` is the returned success. A condition already in the wanted state returns true
    // without a write or a version step. Otherwise a candidate is tried: Above 3 becomes true with
    // 4 and false with 2. For elapsed times the candidate is now, giving 0 elapsed, or now - c -
    // 1, as in 1000 - 60 - 1 = 939 with 61 elapsed.
    struct Case {
        ConditionType type;
        int c, v;
        bool toTrue;
        bool forced;
        int stored;  // `keep` when the value must stay
        int raised;  // logic-version steps
    } cases[] = {
        {ConditionType::Above, 3, 0, true, true, 4, 1},
        {ConditionType::Above, 3, 5, false, true, 2, 1},
        {ConditionType::Above, 3, 0, false, true, keep, 0},  // already false
        {ConditionType::Below, 3, 5, true, true, 2, 1},
        {ConditionType::Below, 3, 0, false, true, 4, 1},
        {ConditionType::Equals, 3, 0, true, true, 3, 1},
        {ConditionType::Equals, 3, 3, false, true, 4, 1},
        {ConditionType::NotEquals, 3, 3, true, true, 4, 1},
        {ConditionType::NotEquals, 3, 0, false, true, 3, 1},
        {ConditionType::RealTimePassedAbove, 60, 1000, true, true, 1000 - 60 - 1, 1},
        {ConditionType::RealTimePassedAbove, 60, 0, false, true, 1000, 1},
        {ConditionType::RealTimePassedBelow, 60, 0, true, true, 1000, 1},
        {ConditionType::RealTimePassedBelow, 60, 1000, false, true, 1000 - 60 - 1, 1},
        {ConditionType::VirtualTimePassedAbove, 60, 500, true, true, 500 - 60 - 1, 1},
        {ConditionType::VirtualTimePassedAbove, 60, 0, false, true, 500, 1},
        {ConditionType::VirtualTimePassedBelow, 60, 0, true, true, 500, 1},
        {ConditionType::VirtualTimePassedBelow, 60, 500, false, true, 500 - 60 - 1, 1},
        // The ends of the range: sums wrap, and a wrapped value that misses the target is not stored.
        {ConditionType::Above, INT_MAX - 1, 0, true, true, INT_MAX, 1},
        {ConditionType::Above, INT_MAX, 0, true, false, keep, 0},
        {ConditionType::Above, INT_MIN, 0, false, false, keep, 0},
        {ConditionType::Below, INT_MIN + 1, 0, true, true, INT_MIN, 1},
        {ConditionType::Below, INT_MIN, 0, true, false, keep, 0},
        {ConditionType::Below, INT_MAX, 0, false, false, keep, 0},
        {ConditionType::Equals, INT_MAX, INT_MAX, false, true, INT_MIN, 1},
        {ConditionType::NotEquals, INT_MAX, INT_MAX, true, true, INT_MIN, 1},
        {ConditionType::NotEquals, INT_MIN, INT_MIN, true, true, INT_MIN + 1, 1},
        {ConditionType::RealTimePassedAbove, INT_MAX, 1000, true, false, keep, 0},
        {ConditionType::RealTimePassedAbove, INT_MIN, 1000, false, false, keep, 0},
        {ConditionType::RealTimePassedBelow, INT_MAX, 0, false, false, keep, 0},
        // A negative c: "now" as the stamp (elapsed 0) still passes it.
        {ConditionType::VirtualTimePassedAbove, -1, 500, false, false, keep, 0},
        // An unknown type cannot be made true; only the version moves.
        {unknownType(), 0, 0, true, false, keep, 1},
        {unknownType(), 0, 0, false, true, keep, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(ConditionExtensions::GetName(k.type)) + " c=" + std::to_string(k.c) +
                     " v=" + std::to_string(k.v) + (k.toTrue ? " to true" : " to false"));
        ConditionLogicInt c(0, 0, k.type, k.c);
        c.SetInt(values, k.v);
        // Read after the setup write, so the difference below counts only the steps made by
        // forcing.
        int before = version();
        EXPECT_EQ(c.TryForceConditionValue(values, k.toTrue), k.forced);
        // A row marked `keep` must still hold its starting value, which shows that a failed
        // attempt leaves no partial write behind.
        EXPECT_EQ(c.GetInt(values), k.stored == keep ? k.v : k.stored);
        EXPECT_EQ(version() - before, k.raised);
        // Reported success has to agree with a real test afterwards. Failed rows are left out
        // because their condition stays in the state that was not wanted.
        if (k.forced) {
            EXPECT_EQ(c.TestFor(values), k.toTrue);
        }
    }
}

TEST_F(LogicTest, ForcingFlagConditionsAlwaysWritesAndRaisesTheVersion) {
    ConditionLogicBool c(1, 1, true);
    // Flags have no shortcut for a value that already matches. The second call below changes
    // nothing in the store but still raises the version, which is why three calls give 3.
    EXPECT_TRUE(c.TryForceConditionValue(values, true));
    EXPECT_TRUE(c.GetBool(values));
    EXPECT_TRUE(c.TryForceConditionValue(values, true));
    EXPECT_TRUE(c.TryForceConditionValue(values, false));
    EXPECT_FALSE(c.GetBool(values));
    EXPECT_EQ(version(), 3);

    // The base class has no value of its own to compare. It tests false, cannot be forced, and
    // must not raise the version when it refuses.
    ConditionLogic base;
    EXPECT_FALSE(base.TryForceConditionValue(values, true));
    EXPECT_FALSE(base.TestFor(values));
    EXPECT_EQ(version(), 3);
}

TEST_F(LogicTest, ClaimDistances) {
    // `dir` is the direction in which the value can move, and `steps` how far it is from
    // satisfying the condition. -2 means not claimable: already satisfied for Above and Below,
    // wrong direction, or a type without a distance. Above 3 from 0 needs 4 steps because 4 is the
    // first value that passes. Equals accepts direction 0 and gives 0 steps on the value itself.
    // From INT_MIN to INT_MAX is 2^32 - 1 steps, which wraps to -1.
    struct Case {
        ConditionType type;
        int c, v, dir;
        int steps;
    } cases[] = {
        {ConditionType::Above, 3, 0, 1, 4},
        {ConditionType::Above, 3, 3, 1, 1},  // one step from c itself
        {ConditionType::Above, 3, 5, 1, -2},
        {ConditionType::Above, 3, 0, -1, -2},
        {ConditionType::Above, 3, 0, 0, -2},
        {ConditionType::Below, 3, 5, -1, 3},
        {ConditionType::Below, 3, 3, -1, 1},
        {ConditionType::Below, 3, 0, -1, -2},
        {ConditionType::Below, 3, 5, 1, -2},
        {ConditionType::Equals, 3, 0, 1, 3},
        {ConditionType::Equals, 3, 0, 0, 3},
        {ConditionType::Equals, 3, 5, -1, 2},
        {ConditionType::Equals, 3, 3, 1, 0},
        {ConditionType::Equals, 3, 3, -1, -2},
        {ConditionType::Equals, 3, 5, 1, -2},
        {ConditionType::Equals, 3, 0, -1, -2},
        {ConditionType::NotEquals, 3, 3, 1, -2},
        {ConditionType::RealTimePassedAbove, 3, 0, 1, -2},
        {unknownType(), 3, 0, 1, -2},
        // The ends of the range: no value lies beyond them, and longer distances wrap like 32-bit arithmetic.
        {ConditionType::Above, INT_MAX, 0, 1, -2},
        {ConditionType::Above, INT_MAX, INT_MAX, 1, -2},
        {ConditionType::Above, INT_MIN, INT_MIN, 1, 1},
        {ConditionType::Above, INT_MAX - 1, INT_MIN, 1, -1},
        {ConditionType::Below, INT_MIN, 0, -1, -2},
        {ConditionType::Below, INT_MAX, INT_MAX, -1, 1},
        {ConditionType::Equals, INT_MAX, INT_MIN, 1, -1},
        {ConditionType::Equals, INT_MIN, INT_MAX, -1, -1},
        {ConditionType::Equals, INT_MAX, 0, INT_MIN, -2},
        {ConditionType::Equals, INT_MAX, 0, INT_MAX, INT_MAX},
    };
    for (const Case& k : cases) {
        ConditionLogicInt c(0, 0, k.type, k.c);
        c.SetInt(values, k.v);
        EXPECT_EQ(c.IsItClaimable(k.dir, values), k.steps)
            << ConditionExtensions::GetName(k.type) << " c=" << k.c << " v=" << k.v << " dir=" << k.dir;
    }

    // Only the sign of `dir` counts: wanting true needs a positive one, wanting false takes zero
    // or a negative one. The answer is one step even for {false, 0}, where the absent flag already
    // reads false.
    struct FlagCase {
        bool compare;
        int dir;
        int steps;
    } flags[] = {{true, 1, 1},  {true, INT_MAX, 1},  {true, 0, -2}, {true, -1, -2},
                 {false, 0, 1}, {false, INT_MIN, 1}, {false, 1, -2}};
    for (const FlagCase& k : flags)
        EXPECT_EQ(ConditionLogicBool(0, 0, k.compare).IsItClaimable(k.dir, values), k.steps)
            << k.compare << " dir=" << k.dir;
    EXPECT_EQ(ConditionLogic().IsItClaimable(1, values), -2);
}

TEST(ConditionExtensions, TypeNames) {
    EXPECT_EQ(ConditionExtensions::GetName(ConditionType::Above), "Above");
    EXPECT_EQ(ConditionExtensions::GetName(ConditionType::NotEquals), "NotEquals");
    EXPECT_EQ(ConditionExtensions::GetName(ConditionType::VirtualTimePassedBelow), "VirtualTimePassedBelow");
    // 8 is the first number after NotEquals, and -1 lies before Above. Both must give the fallback
    // text instead of reading outside the names.
    EXPECT_EQ(ConditionExtensions::GetName(static_cast<ConditionType>(8)), "!!!Unrecognized Condition Type");
    EXPECT_EQ(ConditionExtensions::GetName(static_cast<ConditionType>(-1)), "!!!Unrecognized Condition Type");
}

// --- branches ---

namespace {
// An Or / And branch over flags (0, i) that each want true, with the given flags set.
ConditionBranch flagBranch(ConditionBranchType type, int conditions) {
    ConditionBranch b;
    b._type = type;
    // This only adds the conditions; no flag is stored here. Callers set the flags themselves in
    // whichever store they test against, and flag i belongs to condition i.
    for (int i = 0; i < conditions; ++i) b.Add<ConditionLogicBool>(0, i, true);
    return b;
}
}  // namespace

TEST_F(LogicTest, BranchesCombineTheirPartsByType) {
    // An empty branch is true for both types, so an empty Or does not follow the usual convention
    // of being false. `type` is a plain int so that a row can hold 5, which has no enumerator;
    // such a branch is true even though both its conditions are false.
    struct Case {
        const char* what;
        int type;
        int conditions;
        std::vector<int> set;
        bool expected;
    } cases[] = {
        {"empty Or", 0, 0, {}, true},
        {"empty And", 1, 0, {}, true},
        {"Or of one false", 0, 1, {}, false},
        {"Or of false and true", 0, 2, {1}, true},
        {"And of true and false", 1, 2, {0}, false},
        {"And of all true", 1, 2, {0, 1}, true},
        {"unknown type", 5, 2, {}, true},
    };
    for (const Case& k : cases) {
        // A fresh store for each row keeps flags set by one case from satisfying the next.
        Values v;
        ConditionBranch b = flagBranch(static_cast<ConditionBranchType>(k.type), k.conditions);
        for (int i : k.set) ConditionLogicBool(0, i, true).SetBool(v, true);
        EXPECT_EQ(b.CheckConditions(v), k.expected) << k.what;
    }
    EXPECT_EQ(ConditionBranch()._type, ConditionBranchType::Or);

    // Sub-branches count after the conditions: an And whose Or sub-branch is false is false.
    ConditionBranch tree = flagBranch(ConditionBranchType::And, 1);
    // With the And's own condition satisfied, the result depends on the sub-branch alone: false
    // while the integer at (2, 0) reads 0, true once it is 11.
    ConditionLogicBool(0, 0, true).SetBool(values, true);
    ConditionBranch& sub = tree.AddBranch(ConditionBranchType::Or);
    sub.Add<ConditionLogicInt>(2, 0, ConditionType::Above, 10);
    EXPECT_FALSE(tree.CheckConditions(values));
    ConditionLogicInt(2, 0, ConditionType::Above, 0).SetInt(values, 11);
    EXPECT_TRUE(tree.CheckConditions(values));
    // The flag was set in the fixture's store and not in the process-wide one, so the same tree is
    // true for one and false for the other.
    EXPECT_FALSE(tree.IsTrue()) << "IsTrue reads the process-wide store";
    EXPECT_TRUE(ConditionExtensions::IsTrue(*tree._branches[0]) == false);
}

TEST_F(LogicTest, BranchesStopAtTheFirstDecidingPart) {
    // A test-once condition after the deciding one is not tested, so it is not used up.
    ConditionBranch andBranch;
    andBranch._type = ConditionBranchType::And;
    andBranch.Add<ConditionLogicBool>(0, 0, true);  // false
    // Serves as a detector: the absent flag (0, 1) matches, so merely testing this condition would
    // store true there. The flag still reading false proves that the And stopped at its first
    // part.
    andBranch.Add<TestOnceCondition>(0, 1, false);
    EXPECT_FALSE(andBranch.CheckConditions(values));
    EXPECT_FALSE(ConditionLogicBool(0, 1, true).GetBool(values));

    ConditionBranch orBranch;
    orBranch.Add<ConditionLogicBool>(0, 0, false);  // true
    // The same detector behind a true part. An Or is decided by that part and must not go on to
    // use up the test-once condition.
    orBranch.Add<TestOnceCondition>(0, 1, false);
    EXPECT_TRUE(orBranch.CheckConditions(values));
    EXPECT_FALSE(ConditionLogicBool(0, 1, true).GetBool(values));
}

TEST_F(LogicTest, ForcingBranches) {
    // Every part when each must take the value.
    ConditionBranch all = flagBranch(ConditionBranchType::And, 3);
    // The sub-branch counts as one more part of the And. Forcing it stores 7 at (1, 0), the value
    // its only condition asks for.
    all.AddBranch(ConditionBranchType::Or).Add<ConditionLogicInt>(1, 0, ConditionType::Equals, 7);
    EXPECT_TRUE(all.TryForceTo(values, true));
    EXPECT_TRUE(all.CheckConditions(values));
    EXPECT_EQ(ConditionLogicInt(1, 0, ConditionType::Above, 0).GetInt(values), 7);

    ConditionBranch none = flagBranch(ConditionBranchType::Or, 3);
    ConditionLogicBool(0, 1, true).SetBool(values, true);
    // The first tree left flags 0 to 2 set, and an Or is false only when each part is false, so
    // all three have to be cleared.
    EXPECT_TRUE(none.TryForceTo(values, false));
    EXPECT_FALSE(none.CheckConditions(values));

    // One part suffices: only the first is changed.
    Values fresh;
    // An Or needs a single true part, so forcing stops after flag 0. Changing more of the store
    // than necessary would be a side effect for other users of those flags.
    ConditionBranch one = flagBranch(ConditionBranchType::Or, 3);
    EXPECT_TRUE(one.TryForceTo(fresh, true));
    EXPECT_TRUE(ConditionLogicBool(0, 0, true).GetBool(fresh));
    EXPECT_FALSE(ConditionLogicBool(0, 1, true).GetBool(fresh));

    // A part that cannot be forced is skipped by a one-part force and fails an every-part force.
    Values v2;
    ConditionBranch skip;
    // No 32-bit value is above INT_MAX, and an unknown type never tests true, so neither of the
    // first two parts can be forced.
    skip.Add<ConditionLogicInt>(0, 0, ConditionType::Above, INT_MAX);
    skip.Add<ConditionLogicInt>(0, 1, unknownType(), 0);
    EXPECT_FALSE(skip.TryForceTo(v2, true)) << "nothing could be made true";
    EXPECT_FALSE(skip.CheckConditions(v2));
    skip.Add<ConditionLogicBool>(0, 2, true);
    // The force has to go past both failing parts to reach the flag added last; giving up at the
    // first failure would return false here.
    EXPECT_TRUE(skip.TryForceTo(v2, true));
    EXPECT_TRUE(skip.CheckConditions(v2));

    ConditionBranch stuck;
    stuck._type = ConditionBranchType::And;
    stuck.Add<ConditionLogicBool>(0, 5, true);
    // No value is below INT_MIN. The flag before it can be set, but an And needs both, so the
    // whole force reports failure.
    stuck.Add<ConditionLogicInt>(0, 6, ConditionType::Below, INT_MIN);
    EXPECT_FALSE(stuck.TryForceTo(v2, true));
    EXPECT_FALSE(stuck.CheckConditions(v2));

    // Empty branches check true: forcing true holds, forcing false cannot.
    for (int type : {0, 1}) {
        ConditionBranch empty;
        empty._type = static_cast<ConditionBranchType>(type);
        EXPECT_TRUE(empty.TryForceTo(v2, true)) << type;
        EXPECT_FALSE(empty.TryForceTo(v2, false)) << type;
    }
}

TEST_F(LogicTest, BranchCountsAndTexts) {
    // The name is given for use in code and is not written: the text below holds only the type. A
    // named branch without content still counts as default.
    ConditionBranch tree("usage");
    EXPECT_EQ(tree._name, "usage");
    EXPECT_TRUE(tree.IsDefault());
    EXPECT_EQ(text(tree), "t|1|0|");

    tree._type = ConditionBranchType::And;
    tree.Add<ConditionLogicBool>(0, 0, false);
    tree.Add<ConditionLogicInt>(0, 1, ConditionType::Below, 2);
    ConditionBranch& sub = tree.AddBranch(ConditionBranchType::Or);
    sub.Add<TestOnceCondition>(1, 0, true);
    sub.AddBranch(ConditionBranchType::And).Add<ConditionLogicBool>(1, 1, true);
    // The browsed sub-branch is saved too, as the "insB" entry at the end, and a branch with
    // nothing selected does not write it.
    tree._browsedBranch = 0;
    // Conditions are counted and branches are not: two in the root, one in the sub-branch and one
    // a level below make 4.
    EXPECT_EQ(tree.CountRecursive(), 4);
    EXPECT_FALSE(tree.IsDefault());

    // Built from the inside out. "wb" holds the sub-branches, each under "e"; "v" holds the
    // conditions, each tagged with its class number: 0 for a flag, 1 for an integer, 2 for
    // test-once. The type follows as "t".
    std::string subText =
        entry("wb", entry("e", entry("v", entry("0", "b|1|y|" + entry("ind", address(1, 1)))) + "t|1|1|")) +
        entry("v", entry("2", "b|1|y|" + entry("ind", address(1, 0)))) + "t|1|0|";
    std::string expected =
        entry("wb", entry("e", subText)) +
        entry("v", entry("0", "ind|14|gi|1|0|ti|1|0||") + entry("1", "v|1|2|ty|1|1|" + entry("ind", address(0, 1)))) +
        "t|1|1|insB|1|0|";
    EXPECT_EQ(text(tree), expected);

    ConditionBranch back;
    back.Decode(expected);
    // Comparing the text written again covers every saved field at once, including the browsed
    // index. The casts below then check the classes.
    EXPECT_EQ(text(back), expected);
    EXPECT_EQ(back.CountRecursive(), 4);
    // An ASSERT, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(back._conditions.size(), 2u);
    EXPECT_NE(dynamic_cast<ConditionLogicBool*>(back._conditions[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ConditionLogicInt*>(back._conditions[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<TestOnceCondition*>(back._branches[0]->_conditions[0].get()), nullptr);
}

TEST_F(LogicTest, BranchReadingRestoresEachClassByPositionAndSkipsUnknownOnes) {
    // The same data is used under the tags 0, 1 and 2, so any difference in class can come only
    // from the tag.
    std::string flag = "ind|14|gi|1|0|ti|1|0||";
    ConditionBranch b;
    // Tag 7 names no known class and "null" stands for an empty slot. Both become null entries
    // instead of being dropped, so the positions of the others, and an index such as "ic", stay
    // valid.
    b.Decode(entry("v", entry("0", flag) + entry("1", flag) + entry("2", flag) + "7|0||null|0||") +
             "t|1|1|ic|1|3|kept|1|k|");
    ASSERT_EQ(b._conditions.size(), 5u);
    // The reference matters: typeid on a reference to a polymorphic object gives its real class.
    // It must not be called for slots 3 and 4, which hold null.
    auto classOf = [&](size_t i) -> const std::type_info& {
        const ConditionLogic& c = *b._conditions[i];
        return typeid(c);
    };
    EXPECT_EQ(classOf(0), typeid(ConditionLogicBool));
    EXPECT_EQ(classOf(1), typeid(ConditionLogicInt));
    EXPECT_EQ(classOf(2), typeid(TestOnceCondition));
    EXPECT_EQ(b._conditions[3], nullptr);
    EXPECT_EQ(b._conditions[4], nullptr);
    EXPECT_EQ(b._type, ConditionBranchType::And);
    EXPECT_EQ(b._browsedCondition, 3);
    // Five slots, but the two null ones are not counted.
    EXPECT_EQ(b.CountRecursive(), 3);
    EXPECT_TRUE(text(b).starts_with("kept|1|k|")) << "kept entries come first";

    // Absent conditions are skipped when testing and forcing.
    EXPECT_TRUE(b.TryForceTo(values, true));
    // All three conditions share (0, 0) and can still hold together. The two flag conditions want
    // false, and the integer, kept in its own table, is forced from 0 to 1 to be above 0.
    EXPECT_TRUE(b.CheckConditions(values));
}

// A tree built in code can be deeper than any text may nest: writing it is refused before the recursion could exhaust
// the stack, with the error a text that deep gets, and the tree can still be dropped (also without recursion).
TEST_F(LogicTest, ABranchTreeDeeperThanATextMayNestIsRefusedWhenWritten) {
    // Each branch level nests two entries, "wb" and "e", so 200 levels need about 400 and already
    // pass the limit of 256. The depth of 70000 is there for the stack.
    for (int depth : {200, 70000}) {
        auto root = std::make_unique<ConditionBranch>();
        ConditionBranch* b = root.get();
        // AddBranch returns the new child, so each pass steps into it and the result is one long
        // chain, not many siblings.
        for (int i = 0; i < depth; ++i) b = &b->AddBranch(ConditionBranchType::And);
        try {
            root->Encode();
            ADD_FAILURE() << depth << " levels were written";
        } catch (const CfgFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("nesting of at most 256"), std::string::npos) << e.what();
        }
        // Dropping the chain is part of the test: destroying nested owners one inside another
        // would need a stack frame or more for each level.
        root.reset();
    }
    // The same limit and the same destruction are checked for LogicBranch, the other tree type
    // that can be nested this way.
    auto logic = std::make_unique<LogicBranch<Result>>();
    LogicBranch<Result>* l = logic.get();
    for (int i = 0; i < 70000; ++i) l = &l->AddBranch("n");
    EXPECT_THROW(logic->Encode(), CfgFormatError);
    logic.reset();
    auto shallow = std::make_unique<ConditionBranch>();
    ConditionBranch* b = shallow.get();
    // 100 levels need about 200 nested entries, which stays under 256, so this tree must be
    // written and read back unchanged.
    for (int i = 0; i < 100; ++i) b = &b->AddBranch(ConditionBranchType::Or);
    ConditionBranch read;
    read.Decode(shallow->Encode().ToString());
    EXPECT_EQ(read.Encode().ToString(), shallow->Encode().ToString());
}

TEST_F(LogicTest, ConditionExtensionsOnListsAndObjects) {
    std::vector<std::unique_ptr<ConditionBranch>> list;
    // A null list holds nothing that could fail, so it passes like an empty one. The template
    // argument is spelled out because it cannot be deduced from nullptr.
    EXPECT_TRUE(ConditionExtensions::Test_And_For<std::unique_ptr<ConditionBranch>>(nullptr, values));
    EXPECT_TRUE(ConditionExtensions::Test_And_For(&list, values));
    list.push_back(std::make_unique<ConditionBranch>());
    // A null entry is skipped. The list is still true here, since the branch before it is empty
    // and therefore true.
    list.push_back(nullptr);
    EXPECT_TRUE(ConditionExtensions::Test_And_For(&list, values));
    list.push_back(std::make_unique<ConditionBranch>(flagBranch(ConditionBranchType::And, 1)));
    EXPECT_FALSE(ConditionExtensions::Test_And_For(&list, values));

    // TryTestCondition takes no store, so the result comes from the process-wide one, where flag
    // (0, 0) is still unset.
    ConditionBranch falseOnGlobal = flagBranch(ConditionBranchType::Or, 1);
    EXPECT_FALSE(ConditionExtensions::TryTestCondition(&falseOnGlobal));
    IAmConditional* asInterface = &falseOnGlobal;
    EXPECT_FALSE(ConditionExtensions::TryTestCondition(asInterface));
    // An object that is not conditional has nothing to say against it and passes, as does a null
    // pointer. Only an object that really tests false gives false.
    ConditionLogicBool notConditional;
    EXPECT_TRUE(ConditionExtensions::TryTestCondition(&notConditional));
    EXPECT_TRUE(ConditionExtensions::TryTestCondition<ConditionBranch>(nullptr));
    // Setting the flag in the process-wide store turns the same branch true, so the earlier false
    // was not remembered.
    ConditionLogicBool(0, 0, true).SetBool(Values::global(), true);
    EXPECT_TRUE(ConditionExtensions::TryTestCondition(&falseOnGlobal));
}

// --- the manager ---

TEST_F(ManagerTest, AWaitedForMomentRaisesTheVersionOnce) {
    // Conditions reach the manager through inst(), so the checks on `manager` mean something only
    // if both are the same object.
    ASSERT_EQ(LogicMGMT::inst().get(), manager);
    ConditionLogicInt since(0, 0, ConditionType::RealTimePassedAbove, 60);
    // The stamp lies 10 s back, leaving 50 s until the limit of 60. The failed test itself
    // registers the wake-up, half a second later than that: 60 - 10 + 0.5 = 50.5.
    since.SetInt(values, LogicMGMT::RealTimeNow() - 10);
    EXPECT_FALSE(since.TestFor(values));
    EXPECT_TRUE(manager->_waiting);
    EXPECT_FLOAT_EQ(manager->_timeToWait, 50.5f);

    // Fifty seconds leave 0.5 s of the wait, the next 0.4 s leave 0.1 s, and the following 0.2 s
    // use it up. The version moves in that frame and not before.
    frames(50, 1.0f);
    EXPECT_EQ(version(), 0);
    frames(1, 0.4f);
    EXPECT_EQ(version(), 0) << "0.1 s left";
    frames(1, 0.2f);
    EXPECT_EQ(version(), 1);
    EXPECT_FALSE(manager->_waiting);
    // The wait ended with the wake-up. Without a new test to register another one, a hundred more
    // frames must leave the version alone.
    frames(100, 1.0f);
    EXPECT_EQ(version(), 1);
    EXPECT_TRUE(since.TestFor(values));
    EXPECT_FALSE(manager->_waiting) << "a true Above asks for nothing";
}

TEST_F(ManagerTest, TheEarliestWakeUpIsKept) {
    // Both orders are tried, so neither "the last request wins" nor "the first request wins" would
    // pass.
    for (auto [first, second] : {std::pair{30.f, 10.f}, {10.f, 30.f}}) {
        // Clearing the flag drops the previous request; the time left over from it must not count
        // against the first new one.
        manager->_waiting = false;
        LogicMGMT::AddTimeListener(first);
        LogicMGMT::AddTimeListener(second);
        EXPECT_FLOAT_EQ(manager->_timeToWait, 10.5f);
    }
    // Below conditions wake when they turn false; a NaN request changes nothing.
    manager->_waiting = false;
    time.gameTime = 100;
    ConditionLogicInt below(0, 0, ConditionType::VirtualTimePassedBelow, 20);
    // 5 s have passed of the 20, so the condition is true now and turns false in 15 s. Here the
    // test that succeeds is the one to register a wake-up, again with half a second added.
    below.SetInt(values, 95);
    EXPECT_TRUE(below.TestFor(values));
    EXPECT_FLOAT_EQ(manager->_timeToWait, 15.5f);
    // Comparisons with NaN are false, so a careless minimum could store it and the countdown would
    // never end.
    LogicMGMT::AddTimeListener(std::nanf(""));
    EXPECT_FLOAT_EQ(manager->_timeToWait, 15.5f);
    // The longest wait a 32-bit elapsed time can ask for.
    manager->_waiting = false;
    // The elapsed time 100 - (INT_MIN + 100) wraps to INT_MIN. The wait is INT_MAX - INT_MIN =
    // 4294967295 plus 0.5, so that difference must be formed in a wider type; in 32 bits it would
    // wrap to -1.
    ConditionLogicInt far(0, 0, ConditionType::VirtualTimePassedAbove, INT_MAX);
    far.SetInt(values, INT_MIN + 100);  // elapsed: INT_MIN (wrapped)
    EXPECT_FALSE(far.TestFor(values));
    EXPECT_FLOAT_EQ(manager->_timeToWait, 4294967295.5f);
}

TEST_F(ManagerTest, WithoutALiveManagerNothingWaitsAndTheRealTimeBaseIsReadOnCreation) {
    // The manager read the base at creation (1000 s after the epoch); later changes of the local clock do not
    // move it, real time since start does.
    time.localTicks += 5000 * dw::kTicksPerSecond;
    // 7.9 s count as 7 on top of the base of 1000. If the local clock were read again, the 5000 s
    // added above would show in the result.
    time.realTime = 7.9;
    EXPECT_EQ(LogicMGMT::RealTimeNow(), 1007);

    scene.world->destroy(*manager);
    scene.frames(1);
    EXPECT_EQ(LogicMGMT::inst().get(), nullptr);
    LogicMGMT::AddTimeListener(1);  // ignored
    ConditionLogicInt(0, 0, ConditionType::RealTimePassedAbove, 60).TestFor(values);
    EXPECT_EQ(version(), 0);

    // Once the first manager is gone, a newly added one has to take its place as the instance.
    LogicMGMT& second = scene.world->createObject("logic2").addComponent<LogicMGMT>();
    EXPECT_EQ(LogicMGMT::inst().get(), &second);
    // The manager has no saved state of its own; it only carries entries it does not know from
    // reading to writing.
    EXPECT_EQ(second.Encode().ToString(), "");
    second.Decode("later|2|ok|");
    EXPECT_EQ(second.Encode().ToString(), "later|2|ok|") << "kept entries only";
}

TEST_F(LogicTest, TheRealTimeClockCountsWholeSecondsSince2007InLocalTime) {
    // `local` is in ticks of which 15'000'000 make 1.5 s. Each part is truncated before the
    // addition: 1.5 s and 2.5 s give 1 + 2 = 3, not 4. 22 November 01:02:03 is one day and 3600 +
    // 120 + 3 = 3723 s after the epoch.
    struct Case {
        uint64_t local;
        double sinceStart;
        int32_t expected;
    } cases[] = {
        {logic_fixture::epoch2007(), 0.0, 0},
        {logic_fixture::epoch2007() + 15'000'000, 2.5, 3},   // 1.5 s truncated, then 2.5 s truncated
        {logic_fixture::epoch2007() - 15'000'000, 0.0, -1},  // before the epoch: toward zero
        {dw::ticksFromCivil(2007, 11, 22, 1, 2, 3), 0.0, 86400 + 3723},
        {logic_fixture::epoch2007(), std::numeric_limits<double>::infinity(), INT_MIN},
    };
    for (const Case& k : cases) {
        // The base is read once and then kept, so it has to be dropped before each case or the new
        // local time would have no effect.
        LogicMGMT::ResetStatics();
        time.localTicks = k.local;
        time.realTime = k.sinceStart;
        EXPECT_EQ(LogicMGMT::RealTimeNow(), k.expected) << k.local;
    }
    // Past 2075 the count wraps like 32-bit arithmetic.
    LogicMGMT::ResetStatics();
    time.localTicks = dw::ticksFromCivil(2100, 1, 1);
    time.realTime = 0;
    // The expected value is worked out in 64 bits and then cut to the low 32. Some 92 years are
    // about 2.9 billion seconds, between 2^31 and 2^32, so the wrapped count is negative.
    int64_t seconds = static_cast<int64_t>((time.localTicks - logic_fixture::epoch2007()) / dw::kTicksPerSecond);
    EXPECT_EQ(LogicMGMT::RealTimeNow(), static_cast<int32_t>(static_cast<uint32_t>(seconds)));
    EXPECT_LT(LogicMGMT::RealTimeNow(), 0);
}

TEST_F(LogicTest, TheVersionWrapsInsteadOfOverflowing) {
    // The accessor returns a reference, which lets the test start at the last value before the
    // wrap. After it a later version is the smaller number, so versions can be compared for being
    // different but not for being newer.
    LogicMGMT::currentLogicVersion() = INT_MAX;
    LogicMGMT::AddLogicVersion();
    EXPECT_EQ(version(), INT_MIN);
}
