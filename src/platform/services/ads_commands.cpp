/*
 * Registers one script command, "ads", whose subcommands steer the simulated advertising network
 * and print its state as JSON. The check callback validates the words and returns an error text,
 * or an empty string when they fit; the run callback relies on that and acts on the network.
 * Actions change the network's state at once, while the events they cause leave through its
 * per-frame update.
 */
#include "platform/services/ads_commands.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/core/world.hpp"
#include "platform/host/script.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/simulated_ads.hpp"
#include "platform/system/log.hpp"

namespace dw {

namespace {

using nlohmann::ordered_json;

const char* slotName(SimulatedAdNetwork::Slot s) {
    switch (s) {
        case SimulatedAdNetwork::Slot::empty: return "empty";
        case SimulatedAdNetwork::Slot::loading: return "loading";
        case SimulatedAdNetwork::Slot::waitingRetry: return "waiting to retry";
        case SimulatedAdNetwork::Slot::loaded: return "loaded";
    }
    return "unknown";
}

// The keys print in the order they are assigned here, because ordered_json keeps insertion order.
// "events" holds what was already delivered to the game, so it can lag behind "slot" and
// "showing", which change as soon as the network decides.
ordered_json status(Ads& ads, SimulatedAdNetwork& net) {
    ordered_json j;
    j["network"] = std::string(net.name());
    j["initialised"] = net.initialised();
    j["privacyDialog"] = net.privacyDialogShown();
    j["retry"] = net.retryOnLoadFailure();
    j["fill"] = net.settings.fill;
    j["slot"] = slotName(net.slot());
    j["showing"] = net.showing();
    j["loads"] = net.loadsStarted();
    ordered_json events = ordered_json::array();
    for (const std::string& e : ads.history()) events.push_back(e);
    j["events"] = std::move(events);
    return j;
}

}  // namespace

void addAdsCommands(ScriptRunner& runner) {
    ScriptRunner::Command cmd;
    cmd.minArgs = 1;
    cmd.maxArgs = 2;
    cmd.usage = "ads fill on|off | ads watch | ads close | ads fail-open | ads status";
    cmd.check = [](const ScriptRunner::Line& l) -> std::string {
        const std::string& sub = l.words[1];
        if (sub == "fill") {
            // The words include the command itself: "ads fill on" counts three, "ads status" two.
            if (l.words.size() != 3 || (l.words[2] != "on" && l.words[2] != "off")) return "'ads fill' takes on or off";
            return {};
        }
        if (sub == "watch" || sub == "close" || sub == "fail-open" || sub == "status") {
            if (l.words.size() != 2) return fmt::format("'ads {}' takes no argument", sub);
            return {};
        }
        return fmt::format("unknown ads command '{}'", sub);
    };
    cmd.run = [&runner](const ScriptRunner::Line& l) -> std::string {
        Ads& ads = runner.world().service<Ads>();
        // Looked up on each run, since setNetwork may have destroyed the network that an earlier
        // command used.
        SimulatedAdNetwork* net = ads.simulated();
        if (!net)
            return fmt::format("the ads commands drive the simulated network, but the network in use is {}",
                               ads.network().name());
        const std::string& sub = l.words[1];
        if (sub == "fill") {
            // The check lets through on and off alone, so anything but "on" means off here. The
            // network reads fill when a load falls due, so a switch also decides a load already
            // under way.
            net->settings.fill = l.words[2] == "on";
        } else if (sub == "fail-open") {
            net->failNextOpen();
        } else if (sub == "watch" || sub == "close") {
            bool done = sub == "watch" ? net->watchToEnd() : net->leave();
            if (!done)
                runner.out()
                    << ordered_json{{"line", l.number}, {"ads", sub}, {"ignored", "no advertisement on screen"}}.dump()
                    << '\n';
        } else if (sub == "status") {
            runner.out() << ordered_json{{"line", l.number}, {"ads", status(ads, *net)}}.dump() << '\n';
            runner.out().flush();
        }
        return {};
    };
    runner.addCommand("ads", std::move(cmd));
}

}  // namespace dw
