/*
 * Drives the review service through a routine that requests information and then launches with it,
 * against a local store whose delay and failures are set by the tests. Results arrive on later
 * frames, and the routine writes each outcome with its frame number, so a test can check both what
 * came back and when. The store keeps its own counts of launches and dialogs, which show what
 * happened behind the results.
 */
#include <gtest/gtest.h>

#include "platform/services/local_review.hpp"
#include "platform/services/review.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

namespace {

// Requests review information and launches the flow with it, as the game's review controller does; notes what
// came back and on which frame.
class Reviewer : public Component {
    DW_COMPONENT(Reviewer)
public:
    std::vector<std::string> log;
    // Stays at its default when a request fails, and is kept after a success so that a test can
    // try to launch with it a second time.
    ReviewInfo info;

    // The request is made as soon as the routine starts; the rest waits for the result. A failed
    // request does not end it: the launch still goes ahead with the default info, so two entries
    // are logged either way.
    Routine RequestThenLaunch() {
        auto& review = world().service<Review>();
        auto request = review.requestReviewFlow();
        co_await request;
        note(request.value().info ? "info" : "request error " + std::to_string(request.value().error->code));
        if (request.value().info) info = *request.value().info;
        auto launch = review.launchReviewFlow(info);
        co_await launch;
        note(launch.value().error ? "launch error " + std::to_string(launch.value().error->code) : "launched");
    }

private:
    void note(const std::string& what) { log.push_back(what + "@" + std::to_string(world().time().frameCount())); }
};

struct ReviewFixture : WorldFixture {
    // The order of these members matters: store is taken from review, and both need the world that
    // the base class has already made.
    Review& review = world->service<Review>();
    LocalReviewStore& store = *review.local();
    Reviewer& reviewer = world->createObject("controller").addComponent<Reviewer>();
};

}  // namespace

TEST(Review, RequestAndLaunchCompleteOnLaterFrames) {
    ReviewFixture f;
    f.frames(1);
    f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
    EXPECT_TRUE(f.reviewer.log.empty());  // nothing completes inside the call
    f.frames(5);
    // Started on frame 1, the request is answered on frame 3 and the launch on frame 4. Started on
    // frame 0, as in the failure test, the same steps land on 2 and 3.
    EXPECT_EQ(f.reviewer.log, (std::vector<std::string>{"info@3", "launched@4"}));
    EXPECT_EQ(f.store.dialogsShown(), 1);
}

TEST(Review, TheDelayIsGameTime) {
    ReviewFixture f;
    // Set before the routine starts, because the request is issued inside startRoutine.
    f.store.settings.delay = 0.5;
    f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
    f.frames(20);
    EXPECT_TRUE(f.reviewer.log.empty());
    f.frames(40);
    EXPECT_EQ(f.reviewer.log.size(), 2u);
}

TEST(Review, FailuresComeBackAsErrors) {
    {
        ReviewFixture f;
        f.store.settings.failRequests = true;
        f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
        f.frames(5);
        // No information: the launch fails too, which the game answers by opening the store page.
        EXPECT_EQ(f.reviewer.log, (std::vector<std::string>{"request error 1@2", "launch error 3@3"}));
        EXPECT_EQ(f.store.dialogsShown(), 0);
    }
    {
        ReviewFixture f;
        f.store.settings.failLaunches = true;
        f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
        f.frames(5);
        EXPECT_EQ(f.reviewer.log, (std::vector<std::string>{"info@2", "launch error 2@3"}));
    }
}

TEST(Review, ReviewInformationIsGoodForOneLaunch) {
    ReviewFixture f;
    f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
    f.frames(5);
    // Launched without a routine, so the result is polled with ready() after the frames have run.
    auto again = f.review.launchReviewFlow(f.reviewer.info);
    f.frames(2);
    ASSERT_TRUE(again.ready());
    ASSERT_TRUE(again.value().error);
    EXPECT_EQ(again.value().error->code, LocalReviewStore::kInvalidInfo);
    // The refused launch is counted too, so two launches stand against one dialog.
    EXPECT_EQ(f.store.launches(), 2);
    EXPECT_EQ(f.store.dialogsShown(), 1);
}

TEST(Review, AStoppedRoutineLeavesTheResultUnread) {
    ReviewFixture f;
    auto handle = f.reviewer.startRoutine(f.reviewer.RequestThenLaunch());
    // The request is already under way at this point; its result must neither wake the stopped
    // routine nor be logged.
    f.reviewer.stopRoutine(handle);
    f.frames(3);
    EXPECT_TRUE(f.reviewer.log.empty());
    EXPECT_EQ(f.world->routineCount(), 0u);
}
