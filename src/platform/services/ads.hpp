// Rewarded advertising: what the game relies on of an advertising network, and the service that delivers the
// network's events to the game.
//
// The game talks to `world.service<Ads>()`: it configures the network (privacy dialog, automatic retry), subscribes
// to `initialized`, calls `initialize`, then `load`s an advertisement, asks `isLoaded` and `show`s it. Whatever
// thread the network reports on, every event reaches the game's handlers on the main thread through the frame loop's
// queue, at the start of a later frame than the call that caused it, never in the middle of a pass.
//
// For a shown advertisement the events are: opened, then earned only when the player watched it to the end, then
// closed, so every advertisement that opened ends with closed; or open failed instead of all three.
//
// The network behind the service is replaceable (`setNetwork`); without one it is the local SimulatedAdNetwork.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/inbox.hpp"
#include "platform/core/signal.hpp"
#include "platform/core/world.hpp"

namespace dw {

class SimulatedAdNetwork;

struct AdInfo {
    std::string adUnitId;     // the network's name of the advertisement slot
    std::string networkName;  // who served it
};

struct AdError {
    int code = 0;  // the network's error code; 0 no error
    std::string message;
};

struct AdsConfiguration {
    bool privacyDialog = false;  // show the network's user-privacy (consent) dialog when it starts
};

struct AdEvent {
    enum class Kind { initialized, loaded, loadFailed, opened, openFailed, closed, earned };
    Kind kind = Kind::loaded;
    bool success = false;  // initialized only
    AdInfo ad;
    AdError error;  // initialized (on failure), loadFailed, openFailed
};
std::string_view adEventName(AdEvent::Kind kind);

// An advertising network behind the service. Calls come from the main thread; events go to `report`, which may be
// called from any thread.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    virtual std::string_view name() const = 0;
    // Before initialise; later calls are the network's matter (the simulated one ignores them with a warning).
    virtual void configure(const AdsConfiguration& config) = 0;
    // Rewarded advertisements: after a failed load the network tries again by itself, after a delay of its choosing.
    virtual void setRetryOnLoadFailure(bool on) = 0;
    // Starts the network; it reports `initialized` once, with success or an error.
    virtual void initialize() = 0;
    // Begins loading one rewarded advertisement; reports loaded or load failed.
    virtual void load() = 0;
    // True when an advertisement can be shown now.
    virtual bool isLoaded() const = 0;
    // Shows the loaded advertisement full screen; reports opened or open failed.
    virtual void show() = 0;
    // Main thread, once per frame (timers of a simulated network). `now`: seconds of game time.
    virtual void update(double /*now*/) {}

    using Reporter = std::function<void(AdEvent)>;
    // Set by the service before any other call.
    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }

protected:
    void report(AdEvent event) const {
        if (reporter_) reporter_(std::move(event));
    }

private:
    Reporter reporter_;
};

class Ads : public WorldService, public WorldSystem {
public:
    explicit Ads(World& world);
    ~Ads() override;

    // --- the network ---
    // Replaces the network (a real one, or a test double). Events the old one reported but the game has not yet
    // received are still delivered.
    void setNetwork(std::unique_ptr<AdNetwork> network);
    AdNetwork& network() { return *network_; }
    // The simulated network when it is the one in use, else null.
    SimulatedAdNetwork* simulated();

    // --- what the game calls (forwarded to the network) ---
    void configure(const AdsConfiguration& config) { network_->configure(config); }
    void setRetryOnLoadFailure(bool on) { network_->setRetryOnLoadFailure(on); }
    void initialize() { network_->initialize(); }
    void load() { network_->load(); }
    bool isLoaded() const { return network_->isLoaded(); }
    void show() { network_->show(); }

    // --- events, on the main thread ---
    Signal<bool, const AdError&> initialized;  // success, and the error when it failed
    Signal<const AdInfo&> loaded;
    Signal<const AdInfo&, const AdError&> loadFailed;
    Signal<const AdInfo&> opened;
    Signal<const AdInfo&, const AdError&> openFailed;
    Signal<const AdInfo&> closed;
    Signal<const AdInfo&> earned;

    // The names of the latest events delivered ("loaded", "opened", ...), oldest first, at most 32 (scripts, tests).
    const std::deque<std::string>& history() const { return history_; }

    // WorldSystem: once per frame, after removals.
    void endOfFrame() override;

private:
    void deliver(const AdEvent& event);
    World& world_;
    std::unique_ptr<AdNetwork> network_;
    CallInbox inbox_;
    std::deque<std::string> history_;
};

}  // namespace dw
