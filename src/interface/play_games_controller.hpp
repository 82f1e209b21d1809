// The store's in-app review: review information fetched ahead of time on the first frame, a launch that fetches it
// again when none is held, and the game's store page whenever the service reports an error. A singleton that
// survives scene loads (a second copy destroys its own object).
#pragma once

#include <optional>

#include "platform/content/reflect.hpp"
#include "platform/services/review.hpp"

namespace game {

class PlayGamesController : public dw::Component {
    DW_COMPONENT(PlayGamesController)
public:
    static inline dw::Ref<PlayGamesController> instance;

    dw::Review* _reviewManager = nullptr;           // the service's client, made on first use
    std::optional<dw::ReviewInfo> _playReviewInfo;  // fetched in advance; good for one launch
    dw::RoutineHandle _pendingRequest;              // the running request, if any

    // Requests review information; on an error a forced request opens the store page instead.
    dw::Routine InitReview(bool force);
    // Launches the review with the information held (fetching it first, forced, when none is held).
    dw::Routine LaunchReview();
    void RateAndReview();
    // Opens the game's store page.
    void DirectlyOpen();

    static void describe(dw::Fields<PlayGamesController>& f);

protected:
    void onCreate() override;
    void onStart() override;

private:
    bool forcedRequestFailed_ = false;
};

}  // namespace game
