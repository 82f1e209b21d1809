// A local stand-in for the store's review service: requests give review information, launches "show" the dialog
// (counted, logged), each after `delay` seconds of game time. Either can be set to fail. Review information is good
// for one launch: a launch with information that was never given or was already used fails.
#pragma once

#include <cstdint>
#include <deque>
#include <set>

#include "platform/services/review.hpp"

namespace dw {

class LocalReviewStore final : public ReviewStore {
public:
    struct Settings {
        double delay = 0;  // seconds of game time until an operation completes (at least the next frame)
        bool failRequests = false;
        bool failLaunches = false;
    };
    static constexpr int kRequestFailed = 1;
    static constexpr int kLaunchFailed = 2;
    static constexpr int kInvalidInfo = 3;

    Settings settings;

    std::string_view name() const override { return "Local"; }
    void requestReviewFlow(std::function<void(ReviewRequestResult)> done) override;
    void launchReviewFlow(const ReviewInfo& info, std::function<void(ReviewLaunchResult)> done) override;
    void update(double now) override;

    int requests() const { return requests_; }
    int launches() const { return launches_; }
    // Launches that ran the flow and showed the (simulated) dialog.
    int dialogsShown() const { return dialogsShown_; }

private:
    struct Pending {
        double due = -1;  // set on the first update after the call
        std::function<void()> complete;
    };
    std::deque<Pending> pending_;
    std::set<uint64_t> issued_;  // tokens handed out and not yet used
    uint64_t nextToken_ = 1;
    int requests_ = 0;
    int launches_ = 0;
    int dialogsShown_ = 0;
};

}  // namespace dw
