/*
 * Plays an advertising network on game time, with three pieces of state that advance separately:
 * initialisation, one load slot, and the advertisement on screen. Calls from the game change that
 * state and set due times; update compares the due times with the current time and makes the
 * delayed transitions. Outcomes are queued rather than reported directly, and update hands over
 * one per frame in the order they were decided. Loading is refused until initialisation has
 * succeeded, and showing needs a loaded slot.
 */
#include "platform/services/simulated_ads.hpp"

#include <algorithm>

#include "platform/core/world.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"

namespace dw {

namespace {
const AdInfo kAd{"rewarded-simulated", "Simulated"};
}

SimulatedAdNetwork::SimulatedAdNetwork(World& world) : world_(world) {}

SimulatedAdNetwork::~SimulatedAdNetwork() { removePlaceholder(); }

double SimulatedAdNetwork::now() const { return world_.time().time(); }

void SimulatedAdNetwork::queue(AdEvent::Kind kind, AdError error) {
    AdEvent e;
    e.kind = kind;
    e.ad = kAd;
    e.error = std::move(error);
    // An initialized event counts as a success when it carries no error code; for the other kinds
    // the flag stays false.
    e.success = kind == AdEvent::Kind::initialized && e.error.code == 0;
    waiting_.push_back(std::move(e));
}

void SimulatedAdNetwork::configure(const AdsConfiguration& config) {
    if (initState_ != InitState::none) {
        log::warn("advertising configuration given after the network was initialised; it is ignored (configure "
                  "before initialize)");
        return;
    }
    config_ = config;
}

void SimulatedAdNetwork::initialize() {
    // A failed start also leaves a state other than none, so initialize cannot be repeated after a
    // failure either.
    if (initState_ != InitState::none) {
        log::warn("the advertising network was already initialised; the second initialize is ignored");
        return;
    }
    if (config_.privacyDialog) {
        privacyDialogShown_ = true;
        log::info("simulated advertising: privacy dialog shown, consent given");
    }
    initState_ = InitState::pending;
    initDue_ = now() + settings.initDelay;
}

void SimulatedAdNetwork::startLoad(double at) {
    slot_ = Slot::loading;
    slotDue_ = at + settings.loadDelay;
    ++loadsStarted_;
}

void SimulatedAdNetwork::load() {
    if (initState_ != InitState::done) {
        queue(AdEvent::Kind::loadFailed,
              {kNotInitialized, "the network is not initialised (load after the initialisation succeeded)"});
        return;
    }
    // One advertisement at a time: a load while one is loading or ready changes nothing.
    if (slot_ == Slot::loading || slot_ == Slot::loaded) return;
    // Reached with the slot empty or waiting to retry. In the second case the load starts now, and
    // its due time replaces that of the retry.
    startLoad(now());
}

void SimulatedAdNetwork::show() {
    // Tested before the slot, because showing empties the slot and the next advertisement may be
    // loaded while this one is still on screen.
    if (showing_) {
        queue(AdEvent::Kind::openFailed, {kAlreadyShowing, "an advertisement is already showing"});
        return;
    }
    if (slot_ != Slot::loaded) {
        queue(AdEvent::Kind::openFailed, {kNotLoaded, "no advertisement is loaded"});
        return;
    }
    slot_ = Slot::empty;  // shown or failed, the advertisement is used up
    if (failNextOpen_ || settings.failOpen) {
        // Cleared by whichever of the two conditions made the opening fail. The rejections above
        // return earlier and leave the request for a failure in force.
        failNextOpen_ = false;
        queue(AdEvent::Kind::openFailed, {kOpenFailed, "the advertisement failed to open (simulated)"});
        return;
    }
    showing_ = true;
    showStart_ = now();

    // A full-screen placeholder where a real network draws its advertisement; it survives scene loads like one.
    Object& screen = world_.createObject("AdPlaceholder");
    screen.setPersistent(true);
    auto& rect = screen.addComponent<LayoutRect>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& text = screen.addComponent<Label>();
    text.text = "Advertisement";
    text.color = Color::white();
    Object& close = world_.createObject("Close", &screen.transform());
    auto& closeRect = close.addComponent<LayoutRect>();
    closeRect.anchorMin = closeRect.anchorMax = {1, 1};
    closeRect.pivot = {1, 1};
    closeRect.sizeDelta = {120, 120};
    close.addComponent<Label>().text = "X";
    // The handler captures this network, so the placeholder must not outlive it; the destructor
    // removes it for that reason.
    close.addComponent<Button>().bind("#ads.leave", [this] { leave(); });
    placeholder_ = Ref<Object>(screen);

    queue(AdEvent::Kind::opened);
}

Object* SimulatedAdNetwork::placeholder() const { return placeholder_.get(); }

// With a watch time of 5, an advertisement shown at 20 has 3 seconds left at 22; the clamp keeps a
// late frame from giving a negative value.
double SimulatedAdNetwork::secondsLeft() const {
    return showing_ ? std::max(0.0, settings.watchTime - (now() - showStart_)) : 0.0;
}

void SimulatedAdNetwork::removePlaceholder() {
    if (Object* o = placeholder_.get())
        if (!o->isDestroyed()) world_.destroy(*o);
    placeholder_.reset();
}

// Clearing the flag first makes a later watchToEnd or leave return false, so one showing cannot be
// closed twice. Earned is queued ahead of closed, so the game learns of the reward before the
// advertisement ends.
void SimulatedAdNetwork::finish(bool watched) {
    showing_ = false;
    removePlaceholder();
    if (watched) queue(AdEvent::Kind::earned);
    queue(AdEvent::Kind::closed);
}

bool SimulatedAdNetwork::watchToEnd() {
    if (!showing_) return false;
    finish(true);
    return true;
}

bool SimulatedAdNetwork::leave() {
    if (!showing_) return false;
    finish(false);
    return true;
}

// Runs the transitions before handing over an event, so with an empty queue an outcome decided in
// this update is reported in it too. When the watch time runs out, earned is reported now and
// closed in the next update.
void SimulatedAdNetwork::update(double t) {
    if (initState_ == InitState::pending && t >= initDue_) {
        if (settings.initSucceeds) {
            initState_ = InitState::done;
            queue(AdEvent::Kind::initialized);
        } else {
            initState_ = InitState::failed;
            queue(AdEvent::Kind::initialized, {kInitFailed, "the network could not start (simulated)"});
        }
    }
    if (slot_ == Slot::loading && t >= slotDue_) {
        if (settings.fill) {
            slot_ = Slot::loaded;
            queue(AdEvent::Kind::loaded);
        } else {
            queue(AdEvent::Kind::loadFailed, {kNoFill, "no fill"});
            // With the default delays and no fill, a load started at 10 fails at 11, is retried at
            // 14 and fails again at 15, given frames at those times. Retry is consulted at the
            // failure; turning it off later does not cancel a retry already waiting.
            slot_ = retry_ ? Slot::waitingRetry : Slot::empty;
            slotDue_ = t + settings.retryDelay;
        }
    } else if (slot_ == Slot::waitingRetry && t >= slotDue_) {
        // A restarted load is first checked in the next update, even with a load delay of 0,
        // because loading is tested in the other branch.
        startLoad(t);
    }
    if (showing_) {
        // Something else removed the placeholder: the advertisement is gone as if the player left it.
        Object* screen = placeholder_.get();
        if (!screen || screen->isDestroyed()) finish(false);
        else if (t - showStart_ >= settings.watchTime) finish(true);
    }
    // One event a frame, as a real network's callbacks come one by one.
    if (!waiting_.empty()) {
        AdEvent e = std::move(waiting_.front());
        waiting_.pop_front();
        report(std::move(e));
    }
}

}  // namespace dw
