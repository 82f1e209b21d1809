/*
 * Pins down on which frame routines and delayed calls run and what ends them. A Host component
 * supplies small routine bodies that leave traces in its log and counter, and the tests step the
 * frames by hand, often with a fixed time step, to compare those traces with exact times. Hiding
 * the owner's object ends its routines but leaves its delayed calls pending, while destroying the
 * owner drops both.
 */
#include <gtest/gtest.h>

#include "support/recorder.hpp"

using namespace dw;
using testing_support::Log;
using testing_support::WorldFixture;

namespace {

class Host : public Component {
    DW_COMPONENT(Host)
public:
    Log log;
    int count = 0;

    // The arguments are taken by value because the body goes on after the caller's statement has
    // ended.
    Routine AddThenWait(int add, float delay) {
        count += add;  // the first segment runs inside startRoutine
        co_await wait(delay);
        log.push_back("after " + std::to_string(world().time().frameCount()));
    }
    Routine Child(float delay) {
        log.push_back("child start");
        co_await wait(delay);
        log.push_back("child end");
    }
    Routine Parent() {
        log.push_back("parent start");
        co_await Child(0.05f);
        log.push_back("parent resumed " + std::to_string(world().time().frameCount()));
    }
    Routine Forever() {
        for (;;) {
            co_await nextFrame();
            ++count;
        }
    }
    // The flag is read again on later frames through the pointer, so it has to outlive the wait.
    Routine UntilFlag(bool* flag) {
        co_await waitUntil([flag] { return *flag; });
        log.push_back("flag seen");
    }
    Routine HideOwnObject() {
        object().setActive(false);
        log.push_back("still running this segment");
        co_await nextFrame();
        log.push_back("never");
    }
    // Holds its own copy of the result. Copies share one outcome, so a value set through another
    // copy resumes this routine.
    Routine AwaitResult(AsyncResult<int> r) {
        int v = co_await r;
        log.push_back("result " + std::to_string(v));
    }
};

struct RoutineFixture : WorldFixture {
    Host& host = world->createObject("host").addComponent<Host>();
};

}  // namespace

TEST(Routines, FirstSegmentRunsAtOnceAndWaitZeroResumesNextFrame) {
    RoutineFixture f;
    f.frames(1);  // frame 1
    // The wait of 0 still gives up the rest of the frame: count is 3 at once, but the log entry is
    // written on frame 2.
    f.host.startRoutine(f.host.AddThenWait(3, 0.0f));
    EXPECT_EQ(f.host.count, 3);
    EXPECT_TRUE(f.host.log.empty());
    f.frames(1);
    EXPECT_EQ(f.host.log, (Log{"after 2"}));
}

TEST(Routines, WaitsFollowTheTimeScale) {
    RoutineFixture f;
    f.world->time().setTimeScale(0.5f);
    f.host.startRoutine(f.host.AddThenWait(0, 1.0f));  // one second of game time: two seconds at half speed
    // 19 frames of 0.1 at half speed make 0.95 seconds of game time, just short of the wait; the
    // 20th reaches 1.0.
    f.frames(19, 0.1f);
    EXPECT_TRUE(f.host.log.empty());
    f.frames(1, 0.1f);
    EXPECT_EQ(f.host.log, (Log{"after 20"}));
}

TEST(Routines, AwaitingAnotherRoutineResumesInTheFrameItEnds) {
    RoutineFixture f;
    f.host.startRoutine(f.host.Parent());
    EXPECT_EQ(f.host.log, (Log{"parent start", "child start"}));
    f.frames(2, 0.02f);  // t = 0.04
    EXPECT_EQ(f.host.log.size(), 2u);
    f.frames(1, 0.02f);  // t = 0.06: the child ends and the parent goes on in the same frame
    EXPECT_EQ(f.host.log, (Log{"parent start", "child start", "child end", "parent resumed 3"}));
}

TEST(Routines, StopWhenTheOwnerIsHiddenAndAreRefusedOnAnInactiveOwner) {
    RoutineFixture f;
    f.host.startRoutine(f.host.Forever());
    f.frames(3);
    EXPECT_EQ(f.host.count, 3);
    f.host.object().setActive(false);
    // Checked without a frame step: hiding the object removes the routine at once.
    EXPECT_EQ(f.world->routineCount(), 0u);
    f.host.object().setActive(true);
    f.frames(3);
    EXPECT_EQ(f.host.count, 3);  // showing again does not bring it back

    f.host.object().setActive(false);
    RoutineHandle h = f.host.startRoutine(f.host.AddThenWait(5, 0));
    // The refused start gives an empty handle, and the 5 is never added although the routine
    // object had already been created by the call.
    EXPECT_FALSE(h);
    EXPECT_EQ(f.host.count, 3);  // the body never ran
}

TEST(Routines, HidingItsOwnObjectEndsTheRoutineAfterTheCurrentSegment) {
    RoutineFixture f;
    f.host.startRoutine(f.host.HideOwnObject());
    f.frames(2);
    // The segment that hides the object runs on to its next co_await, so the line after setActive
    // is still logged; the routine is never resumed from there.
    EXPECT_EQ(f.host.log, (Log{"still running this segment"}));
    EXPECT_EQ(f.world->routineCount(), 0u);
}

TEST(Routines, StopByHandleAndStopAll) {
    RoutineFixture f;
    RoutineHandle a = f.host.startRoutine(f.host.Forever());
    f.host.startRoutine(f.host.Forever());
    f.frames(1);
    // Two routines add one each per frame. After one is stopped the next frame adds only 1, giving
    // 3, and after stopAllRoutines nothing more is added.
    EXPECT_EQ(f.host.count, 2);
    f.host.stopRoutine(a);
    f.frames(1);
    EXPECT_EQ(f.host.count, 3);
    f.host.stopAllRoutines();
    f.frames(1);
    EXPECT_EQ(f.host.count, 3);
}

TEST(Routines, ConditionWaitsAndAsyncResults) {
    RoutineFixture f;
    bool flag = false;
    f.host.startRoutine(f.host.UntilFlag(&flag));
    AsyncResult<int> result;
    f.host.startRoutine(f.host.AwaitResult(result));
    f.frames(2);
    EXPECT_TRUE(f.host.log.empty());
    flag = true;
    // The posted call runs during the next frame, and the waiting routine resumes in that same
    // frame. The lambda is mutable because it sets the value through its own captured copy.
    f.world->post([result]() mutable { result.set(7); });
    f.frames(1);
    EXPECT_EQ(f.host.log, (Log{"flag seen", "result 7"}));
}

TEST(Routines, DestroyedOwnerDropsItsRoutines) {
    RoutineFixture f;
    f.host.startRoutine(f.host.Forever());
    f.world->destroy(f.host.object());
    // Destruction is completed by the frame step, so the count is read after it.
    f.frames(1);
    EXPECT_EQ(f.world->routineCount(), 0u);
}

TEST(DelayedCalls, RunByDueTimeThenSchedulingOrder) {
    RoutineFixture f;
    Log& log = f.host.log;
    f.host.invoke("b", 0.2f, [&] { log.push_back("b 0.2"); });
    f.host.invoke("c", 0.1f, [&] { log.push_back("c 0.1"); });
    f.host.invoke("a", 0.2f, [&] { log.push_back("a 0.2"); });
    f.frames(5, 0.05f);  // all three are due by the 4th frame (t = 0.2)
    // The names play no part in the order: b and a are due together at 0.2, and b comes first
    // because it was scheduled first.
    EXPECT_EQ(log, (Log{"c 0.1", "b 0.2", "a 0.2"}));
}

TEST(DelayedCalls, RepeatCancelAndAskWhetherPending) {
    RoutineFixture f;
    int n = 0;
    f.host.invokeRepeating("tick", 0.1f, 0.1f, [&] { ++n; });
    EXPECT_TRUE(f.host.isInvoking("tick"));
    EXPECT_FALSE(f.host.isInvoking("other"));
    // The first 0.1 is the initial delay and the second the interval, so ten steps of 0.05 give
    // ticks at 0.1, 0.2, 0.3, 0.4 and 0.5.
    f.frames(10, 0.05f);  // t = 0.5: ticks at 0.1 .. 0.5
    EXPECT_EQ(n, 5);
    f.host.cancelInvoke("tick");
    EXPECT_FALSE(f.host.isInvoking());
    f.frames(10, 0.05f);
    EXPECT_EQ(n, 5);
}

TEST(DelayedCalls, SurviveDeactivationAndDieWithTheComponent) {
    RoutineFixture f;
    int n = 0;
    f.host.invoke("x", 0.1f, [&] { ++n; });
    f.host.object().setActive(false);
    // Three steps of 0.05 reach 0.15, past the due time of 0.1, and the call runs although its
    // object is hidden.
    f.frames(3, 0.05f);
    EXPECT_EQ(n, 1);

    f.host.object().setActive(true);
    f.host.invoke("y", 0.1f, [&] { ++n; });
    // Destroys the component and not its object, which is enough to cancel the pending call: n
    // stays at 1.
    f.world->destroy(f.host);
    f.frames(3, 0.05f);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(f.world->delayedCallCount(), 0u);
}
