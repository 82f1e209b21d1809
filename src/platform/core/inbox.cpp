/*
 * Collects calls under a mutex and posts them to the world in batches.
 */
#include "platform/core/inbox.hpp"

#include "platform/core/world.hpp"

namespace dw {

void CallInbox::push(std::function<void()> call) {
    if (!call) return;
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

void CallInbox::postAll(World& world) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (calls_.empty()) return;
        // After the swap the calls are posted without the lock, so other threads can push
        // meanwhile.
        taking_.swap(calls_);
    }
    for (auto& call : taking_) world.post(std::move(call));
    taking_.clear();
}

bool CallInbox::empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.empty();
}

}  // namespace dw
