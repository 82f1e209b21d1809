// A local advertising network: no advertisements come from anywhere, but it behaves the way the game relies on.
//
// Initialise reports its result after `initDelay` (showing the privacy dialog first when configured: the simulated
// player accepts at once). A load finishes `loadDelay` later: loaded, or load failed with "no fill" while `fill` is
// off; with automatic retry on, a failed load is tried again `retryDelay` later, for as long as it keeps failing.
// Showing puts a full-screen placeholder object ("AdPlaceholder", with a close button "Close") on screen for
// `watchTime`; then the advertisement counts as watched to the end: earned, then closed. Leaving early (`leave`, the
// close button) reports closed without earned. At most one event is reported per frame, so opened, earned and closed
// reach the game on three different frames. All times are seconds of game time.
#pragma once

#include <deque>

#include "platform/core/handle.hpp"
#include "platform/services/ads.hpp"

namespace dw {

class Object;

class SimulatedAdNetwork final : public AdNetwork {
public:
    struct Settings {
        double initDelay = 0;
        bool initSucceeds = true;
        double loadDelay = 1.0;
        double retryDelay = 3.0;
        double watchTime = 5.0;
        bool fill = true;       // false: loads fail with "no fill"
        bool failOpen = false;  // true: every show fails to open
    };
    // Error codes of the reported errors.
    static constexpr int kNotInitialized = 1;
    static constexpr int kInitFailed = 2;
    static constexpr int kNotLoaded = 3;
    static constexpr int kAlreadyShowing = 4;
    static constexpr int kOpenFailed = 5;
    static constexpr int kNoFill = 204;

    enum class Slot { empty, loading, waitingRetry, loaded };

    explicit SimulatedAdNetwork(World& world);
    ~SimulatedAdNetwork() override;

    Settings settings;

    std::string_view name() const override { return "Simulated"; }
    void configure(const AdsConfiguration& config) override;
    void setRetryOnLoadFailure(bool on) override { retry_ = on; }
    void initialize() override;
    void load() override;
    bool isLoaded() const override { return slot_ == Slot::loaded; }
    void show() override;
    void update(double now) override;

    // --- the simulated player, while an advertisement shows (false when none shows) ---
    // Skips to the end of the advertisement, as if watched: earned, then closed.
    bool watchToEnd();
    // Leaves early: closed, without earned.
    bool leave();
    // The next show fails to open (once).
    void failNextOpen() { failNextOpen_ = true; }

    // --- state, for scripts and tests ---
    bool initialised() const { return initState_ == InitState::done; }
    bool initialising() const { return initState_ == InitState::pending; }
    bool privacyDialogShown() const { return privacyDialogShown_; }
    bool retryOnLoadFailure() const { return retry_; }
    Slot slot() const { return slot_; }
    bool showing() const { return showing_; }
    // Seconds until the advertisement showing counts as watched (0 when none shows).
    double secondsLeft() const;
    // Loads begun, by the game or by the automatic retry.
    int loadsStarted() const { return loadsStarted_; }
    Object* placeholder() const;
    // Events decided but not yet reported.
    size_t eventsWaiting() const { return waiting_.size(); }

private:
    enum class InitState { none, pending, done, failed };
    void queue(AdEvent::Kind kind, AdError error = {});
    void finish(bool watched);
    void startLoad(double now);
    void removePlaceholder();
    double now() const;

    World& world_;
    AdsConfiguration config_;
    InitState initState_ = InitState::none;
    double initDue_ = 0;
    bool privacyDialogShown_ = false;
    bool retry_ = false;
    Slot slot_ = Slot::empty;
    double slotDue_ = 0;  // loading: when it finishes; waitingRetry: when the retry starts
    int loadsStarted_ = 0;
    bool showing_ = false;
    double showStart_ = 0;
    bool failNextOpen_ = false;
    Ref<Object> placeholder_;
    std::deque<AdEvent> waiting_;
};

}  // namespace dw
