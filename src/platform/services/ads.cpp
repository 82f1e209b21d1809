/*
 * Keeps a replaceable advertising network behind a world service and carries its events to the
 * main thread. The network's reporter pushes a call into the inbox; endOfFrame updates the network
 * and posts the inbox to the world, and the posted call records the event and emits the matching
 * signal. The constructor installs the simulated network before registering with the world,
 * because endOfFrame uses the network without a null check.
 */
#include "platform/services/ads.hpp"

#include "platform/services/simulated_ads.hpp"
#include "platform/system/log.hpp"

namespace dw {

std::string_view adEventName(AdEvent::Kind kind) {
    switch (kind) {
        case AdEvent::Kind::initialized: return "initialized";
        case AdEvent::Kind::loaded: return "loaded";
        case AdEvent::Kind::loadFailed: return "load failed";
        case AdEvent::Kind::opened: return "opened";
        case AdEvent::Kind::openFailed: return "open failed";
        case AdEvent::Kind::closed: return "closed";
        case AdEvent::Kind::earned: return "earned";
    }
    return "unknown";
}

Ads::Ads(World& world) : world_(world) {
    setNetwork(std::make_unique<SimulatedAdNetwork>(world));
    world_.addSystem(this);
}

Ads::~Ads() {
    world_.removeSystem(this);
    // The network may still hold its reporter; it must not reach this service once it is gone.
    if (network_) network_->setReporter(nullptr);
}

void Ads::setNetwork(std::unique_ptr<AdNetwork> network) {
    if (!network) {
        log::warn("the advertising service needs a network; the current one ({}) stays", network_->name());
        return;
    }
    // The old network is cut off before the move assignment destroys it, so nothing it reports
    // while being torn down reaches the inbox.
    if (network_) network_->setReporter(nullptr);
    network_ = std::move(network);
    // The reporter only queues: it may run on the network's own thread.
    network_->setReporter([this](AdEvent e) { inbox_.push([this, e] { deliver(e); }); });
}

SimulatedAdNetwork* Ads::simulated() { return dynamic_cast<SimulatedAdNetwork*>(network_.get()); }

void Ads::endOfFrame() {
    // The network runs first, so an event it reports during this update is posted at this same
    // frame end.
    network_->update(world_.time().time());
    // Posted now, run at the start of the next frame.
    inbox_.postAll(world_);
}

void Ads::deliver(const AdEvent& e) {
    // Recorded before the signal is emitted, so a handler that reads the history already finds its
    // own event there.
    history_.emplace_back(adEventName(e.kind));
    if (history_.size() > 32) history_.pop_front();
    switch (e.kind) {
        case AdEvent::Kind::initialized: initialized.emit(e.success, e.error); break;
        case AdEvent::Kind::loaded: loaded.emit(e.ad); break;
        case AdEvent::Kind::loadFailed: loadFailed.emit(e.ad, e.error); break;
        case AdEvent::Kind::opened: opened.emit(e.ad); break;
        case AdEvent::Kind::openFailed: openFailed.emit(e.ad, e.error); break;
        case AdEvent::Kind::closed: closed.emit(e.ad); break;
        case AdEvent::Kind::earned: earned.emit(e.ad); break;
    }
}

}  // namespace dw
