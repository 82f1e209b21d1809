/*
 * Checks what a failed engine assertion does in its two modes: stopping the program, or logging
 * and refusing the call. A table pairs each misuse with the reason its message must give, and one
 * death test runs them in turn, building a new world inside the dying process. The last test
 * switches to logging for its own duration and looks at the state left behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/assert.hpp"
#include "platform/system/log.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

namespace {

class Thrower : public Component {
    DW_COMPONENT(Thrower)
protected:
    void onStart() override { startRoutine(Fail()); }

private:
    // Waiting a frame first makes the throw happen when the routine is resumed, not inside
    // onStart.
    Routine Fail() {
        co_await nextFrame();
        throw std::runtime_error("the stock ran out");
    }
};

// Programmer errors the engine refuses, each with what the refusal names.
struct Misuse {
    const char* name;
    void (*run)(WorldFixture&);
    // Joined into a regular expression, so special characters must be escaped, as the parentheses
    // around Thrower are.
    const char* reason;  // part of the message
};

const Misuse kMisuses[] = {
    {"parenting an object under its own child",
     [](WorldFixture& f) {
         Object& parent = f.world->createObject("parent");
         Object& child = f.world->createObject("child", &parent.transform());
         parent.transform().setParent(&child.transform(), true);
     },
     "object parent cannot be parented under its own descendant child"},
    {"loading a scene nobody registered", [](WorldFixture& f) { f.world->loadScene("Nowhere"); },
     "scene 'Nowhere' is not registered"},
    {"reaching through an empty reference",
     [](WorldFixture&) {
         Ref<Object> empty;
         (void)empty->name();
     },
     "a Ref is reached through while empty"},
    {"reaching through a reference to a removed object",
     [](WorldFixture& f) {
         Ref<Object> gone(f.world->createObject("gone"));
         f.world->destroy(*gone);
         // Removal takes effect at the end of the frame; without this step the reference would
         // still reach a live object.
         f.frames(1);
         (void)(*gone).name();
     },
     "a Ref is dereferenced while empty or after its target was removed"},
    {"letting an exception escape a routine",
     [](WorldFixture& f) {
         f.world->createObject("thrower").addComponent<Thrower>();
         f.frames(3);
     },
     "routine on thrower \\(Thrower\\) ended with an error: the stock ran out"},
};

}  // namespace

TEST(Asserts, TestProgramsStopOnAFailedAssertion) { EXPECT_EQ(assertFailure(), AssertFailure::stop); }

TEST(AssertsDeathTest, AFailedAssertionStopsNamingFileLineConditionAndReason) {
#if !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "no death tests in this build (no processes to fork)";
#endif
    // In this style the child process runs the test program afresh up to the death statement, so
    // it does not inherit threads in an unknown state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Misuse& m : kMisuses) {
        SCOPED_TRACE(m.name);
        EXPECT_DEATH_IF_SUPPORTED(
            {
                WorldFixture f;
                m.run(f);
            },
            std::string("[a-z_]+\\.(c|h)pp:[0-9]+: assertion failed: .+: ") + m.reason);
    }
}

TEST(Asserts, WhereAssertsLogAFailedOneIsLoggedAndTheCallLeavesThingsAsTheyWere) {
    // The mode outlives the test, so the previous one is kept and put back after the world is
    // gone.
    AssertFailure previous = setAssertFailure(AssertFailure::log);
    {
        WorldFixture f;
        Object& parent = f.world->createObject("parent");
        Object& child = f.world->createObject("child", &parent.transform());
        log::Capture capture;
        parent.transform().setParent(&child.transform(), true);
        EXPECT_TRUE(capture.contains("assertion failed: !underItself"));
        EXPECT_EQ(parent.transform().parent(), nullptr);
        EXPECT_EQ(child.transform().parent(), &parent.transform());
    }
    setAssertFailure(previous);
}
