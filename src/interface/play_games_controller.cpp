/*
 * Asks the store for an in-app review and falls back to the store page. InitReview leaves its
 * answer in _playReviewInfo, and LaunchReview uses it up. The early request on start is unforced,
 * so its failure opens nothing; a later RateAndReview then requests again, forced.
 */
#include "interface/play_games_controller.hpp"

#include "interface/game_settings.hpp"
#include "platform/core/single_instance.hpp"
#include "platform/core/world.hpp"
#include "platform/system/log.hpp"

namespace game {

void PlayGamesController::describe(dw::Fields<PlayGamesController>& f) {
    f.op("RateAndReview", &PlayGamesController::RateAndReview);
    f.op("DirectlyOpen", &PlayGamesController::DirectlyOpen);
}

void PlayGamesController::onCreate() { dw::keepSingleInstance(*this, instance); }

void PlayGamesController::onStart() {
    // A surplus copy must not send a request of its own.
    if (instance.get() != this) return;
    // Fetched now, so the information is usually ready before a review is asked for.
    _pendingRequest = startRoutine(InitReview(false));
}

dw::Routine PlayGamesController::InitReview(bool force) {
    if (!_reviewManager) _reviewManager = &world().service<dw::Review>();
    auto request = _reviewManager->requestReviewFlow();
    co_await request;
    _pendingRequest = {};
    const dw::ReviewRequestResult& result = request.value();
    if (result.info) {
        // Copied into the member, as the request ends with this routine.
        _playReviewInfo = *result.info;
    } else if (force) {
        dw::log::info("review: the request failed ({}); opening the store page",
                      result.error ? result.error->message : "no reason given");
        forcedRequestFailed_ = true;
        DirectlyOpen();
    }
}

dw::Routine PlayGamesController::LaunchReview() {
    if (!_reviewManager) _reviewManager = &world().service<dw::Review>();
    if (!_playReviewInfo) {
        // The early request may still be running; it is stopped so that only the forced one can
        // deliver.
        if (_pendingRequest) stopRoutine(_pendingRequest);
        _pendingRequest = {};
        // Cleared first, or a failure from an earlier press would end this one even after a
        // successful request.
        forcedRequestFailed_ = false;
        co_await InitReview(true);
        // The forced request failed and has opened the store page already: launching without information would
        // fail and open it a second time.
        if (forcedRequestFailed_) co_return;
    }
    auto launch = _reviewManager->launchReviewFlow(_playReviewInfo.value_or(dw::ReviewInfo{}));
    co_await launch;
    // Dropped before the error is looked at, so a failed launch also makes the next press fetch
    // anew.
    _playReviewInfo.reset();  // good for one launch
    if (launch.value().error) {
        dw::log::info("review: the launch failed ({}); opening the store page", launch.value().error->message);
        DirectlyOpen();
    }
}

void PlayGamesController::RateAndReview() { startRoutine(LaunchReview()); }

void PlayGamesController::DirectlyOpen() { world().device().openUrl(gameSettings(world()).storePage); }

}  // namespace game
