// The app store's in-app review: request the review flow ahead of time, then launch it with what the request gave.
//
//   Routine InitReview(bool force) {
//       auto request = world().service<dw::Review>().requestReviewFlow();
//       co_await request;
//       if (request.value().info) reviewInfo = *request.value().info; else if (force) DirectlyOpen();
//   }
//
// Both operations complete later: their results are set on the main thread through the frame loop's queue, at the
// start of a later frame. Review information is good for one launch. The store decides whether a dialog is shown;
// the game learns nothing of the rating. The store behind the service is replaceable (`setStore`); without one it
// is the local LocalReviewStore.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/inbox.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/world.hpp"

namespace dw {

class LocalReviewStore;

// What a request hands over for one launch. Opaque to the game.
struct ReviewInfo {
    uint64_t token = 0;  // 0: none
    bool valid() const { return token != 0; }
};

struct ReviewError {
    int code = 0;
    std::string message;
};

// Exactly one of the two is set.
struct ReviewRequestResult {
    std::optional<ReviewInfo> info;
    std::optional<ReviewError> error;
};

// `error` is set when the launch failed; without one the flow ran (with or without a dialog).
struct ReviewLaunchResult {
    std::optional<ReviewError> error;
};

// A store's review service behind the client. Calls come from the main thread; `done` may be called later from any
// thread, once.
class ReviewStore {
public:
    virtual ~ReviewStore() = default;
    virtual std::string_view name() const = 0;
    virtual void requestReviewFlow(std::function<void(ReviewRequestResult)> done) = 0;
    virtual void launchReviewFlow(const ReviewInfo& info, std::function<void(ReviewLaunchResult)> done) = 0;
    // Main thread, once per frame. `now`: seconds of game time.
    virtual void update(double /*now*/) {}
};

// The client of the review service.
class Review : public WorldService, public WorldSystem {
public:
    explicit Review(World& world);
    ~Review() override;

    AsyncResult<ReviewRequestResult> requestReviewFlow();
    AsyncResult<ReviewLaunchResult> launchReviewFlow(const ReviewInfo& info);

    // Replaces the store; results the old one has not delivered yet are lost (their awaiters keep waiting).
    void setStore(std::unique_ptr<ReviewStore> store);
    ReviewStore& store() { return *store_; }
    // The local store when it is the one in use, else null.
    LocalReviewStore* local();

    // WorldSystem: once per frame, after removals.
    void endOfFrame() override;

private:
    World& world_;
    std::unique_ptr<ReviewStore> store_;
    // Shared with the completion callbacks, so a store that finishes after this client is gone reaches nothing.
    std::shared_ptr<CallInbox> inbox_;
};

}  // namespace dw
