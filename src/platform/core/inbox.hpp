// Calls handed over from any thread (an advertising or store SDK's callbacks) to the main thread.
//
// `push` may be called from any thread. `postAll`, called by the owning service once per frame on the main thread,
// moves every waiting call into the world's frame queue, so each one runs at the start of a later frame, between
// frames, never in the middle of a pass.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace dw {

class World;

class CallInbox {
public:
    void push(std::function<void()> call);
    // Main thread: posts the waiting calls to the world's queue in the order they were pushed.
    void postAll(World& world);
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> calls_;
    std::vector<std::function<void()>> taking_;  // reused, so a quiet frame allocates nothing
};

}  // namespace dw
