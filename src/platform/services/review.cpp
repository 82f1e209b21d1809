/*
 * Gives the game awaitable review requests and launches, and implements the local store that
 * answers them. A store's completion callback pushes the result into the shared inbox, endOfFrame
 * posts the inbox to the world, and the posted call sets the result the game awaits. The local
 * store settles each outcome at the call and holds back just the callback, which its update
 * releases once the delay has passed.
 */
#include "platform/services/review.hpp"

#include "platform/services/local_review.hpp"
#include "platform/system/log.hpp"

namespace dw {

// --- Review ---

Review::Review(World& world)
    : world_(world), store_(std::make_unique<LocalReviewStore>()), inbox_(std::make_shared<CallInbox>()) {
    world_.addSystem(this);
}

Review::~Review() { world_.removeSystem(this); }

AsyncResult<ReviewRequestResult> Review::requestReviewFlow() {
    AsyncResult<ReviewRequestResult> result;
    std::weak_ptr<CallInbox> inbox = inbox_;
    store_->requestReviewFlow([inbox, result](ReviewRequestResult r) mutable {
        // Completion may come on the store's thread: the value is set on the main thread.
        if (auto in = inbox.lock()) in->push([result, r]() mutable { result.set(std::move(r)); });
    });
    return result;
}

AsyncResult<ReviewLaunchResult> Review::launchReviewFlow(const ReviewInfo& info) {
    AsyncResult<ReviewLaunchResult> result;
    std::weak_ptr<CallInbox> inbox = inbox_;
    store_->launchReviewFlow(info, [inbox, result](ReviewLaunchResult r) mutable {
        if (auto in = inbox.lock()) in->push([result, r]() mutable { result.set(std::move(r)); });
    });
    return result;
}

void Review::setStore(std::unique_ptr<ReviewStore> store) {
    if (!store) {
        log::warn("the review client needs a store; the current one ({}) stays", store_->name());
        return;
    }
    store_ = std::move(store);
}

LocalReviewStore* Review::local() { return dynamic_cast<LocalReviewStore*>(store_.get()); }

void Review::endOfFrame() {
    // Updating before posting lets an operation with no delay complete at the end of the frame
    // that started it, so its result is set at the start of the next one.
    store_->update(world_.time().time());
    inbox_->postAll(world_);
}

// --- LocalReviewStore ---

void LocalReviewStore::requestReviewFlow(std::function<void(ReviewRequestResult)> done) {
    ++requests_;
    bool fail = settings.failRequests;
    // The outcome is fixed here; changing the settings while the request is pending does not alter
    // it. A failed request consumes no token, and numbering from 1 keeps 0 free to mean none.
    uint64_t token = fail ? 0 : nextToken_++;
    if (!fail) issued_.insert(token);
    pending_.push_back({-1, [done = std::move(done), fail, token] {
                            ReviewRequestResult r;
                            if (fail)
                                r.error = ReviewError{kRequestFailed, "the review flow could not be requested (local)"};
                            else r.info = ReviewInfo{token};
                            done(std::move(r));
                        }});
}

void LocalReviewStore::launchReviewFlow(const ReviewInfo& info, std::function<void(ReviewLaunchResult)> done) {
    ++launches_;
    ReviewLaunchResult r;
    // The erase both tests and spends the token: it returns 0 for one that was never issued or is
    // already used. It comes before the failLaunches test, so a launch set to fail spends its
    // information too.
    if (!info.valid() || issued_.erase(info.token) == 0) {
        r.error = ReviewError{kInvalidInfo, "the review information is missing or was already used"};
    } else if (settings.failLaunches) {
        r.error = ReviewError{kLaunchFailed, "the review flow could not be launched (local)"};
    } else {
        ++dialogsShown_;
        log::info("local review service: review dialog shown");
    }
    pending_.push_back({-1, [done = std::move(done), r] { done(r); }});
}

void LocalReviewStore::update(double now) {
    // Completions keep their call order; each waits `delay` from the first frame end after its call.
    for (Pending& p : pending_)
        if (p.due < 0) p.due = now + settings.delay;
    // Looking at the front alone is what keeps the call order: if the delay was shortened between
    // two calls and they fall due at 12 and 11, both complete at 12.
    while (!pending_.empty() && pending_.front().due <= now) {
        auto complete = std::move(pending_.front().complete);
        pending_.pop_front();
        complete();
    }
}

}  // namespace dw
