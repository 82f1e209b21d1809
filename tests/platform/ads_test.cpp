/*
 * Checks the advertising service against a simulated network, first through the C++ interface and
 * then through script commands. Requests go to Ads, the network answers with events, and Ads hands
 * these to its signals on a later frame; the fixture notes each arrival, and the tests compare the
 * names, frames and error codes. An advertisement has to be initialised, loaded and shown in that
 * order, and calls out of turn come back as failure events. Two small helpers cover a listener
 * that is destroyed and a network that answers from another thread.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/host/script.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/ads_commands.hpp"
#include "platform/services/simulated_ads.hpp"
#include "platform/ui/button.hpp"
#include "support/recorder.hpp"
#include "support/run_binary.hpp"

using namespace dw;
using testing_support::runDeskwork;
using testing_support::TempDir;
using testing_support::WorldFixture;

namespace {

// One arrival at the game. The code stays 0 for events that carry no error.
struct Delivered {
    std::string name;
    int64_t frame;
    int code;
};

// A world whose simulated network loads in 0.1 s and plays an advertisement for 1 s; every event delivered to the
// game is noted with the frame it arrived in.
struct AdsFixture : WorldFixture {
    // Order matters: net is initialised through ads. Once setNetwork has put another network in
    // place, simulated() returns null and net no longer stands for the one in use.
    Ads& ads = world->service<Ads>();
    SimulatedAdNetwork& net = *ads.simulated();
    std::vector<Delivered> got;

    AdsFixture() {
        net.settings.loadDelay = 0.1;
        net.settings.watchTime = 1.0;
        net.settings.retryDelay = 0.5;
        // Holds the fixture's address, and the handlers below keep copies of it, so the fixture
        // must stay where it was built while the signals are connected.
        auto note = [this](const char* n, int code = 0) { got.push_back({n, world->time().frameCount(), code}); };
        // One signal reports both outcomes of initialising; ok decides which name is noted.
        ads.initialized.connect([=](bool ok, const AdError& e) { note(ok ? "initialized" : "init failed", e.code); });
        ads.loaded.connect([=](const AdInfo&) { note("loaded"); });
        ads.loadFailed.connect([=](const AdInfo&, const AdError& e) { note("load failed", e.code); });
        ads.opened.connect([=](const AdInfo&) { note("opened"); });
        ads.openFailed.connect([=](const AdInfo&, const AdError& e) { note("open failed", e.code); });
        ads.closed.connect([=](const AdInfo&) { note("closed"); });
        ads.earned.connect([=](const AdInfo&) { note("earned"); });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& d : got) out.push_back(d.name);
        return out;
    }
    // Runs frames until `name` has arrived (at most 10 s).
    void until(const std::string& name) {
        // 500 frames of 0.02 s. The search covers everything noted so far, so a name that is
        // already there returns at once without running a frame; clear got first to wait for a
        // second one.
        for (int i = 0; i < 500; ++i) {
            for (auto& d : got)
                if (d.name == name) return;
            frames(1);
        }
        // FAIL leaves only this helper. The calling test goes on and should check the events
        // itself.
        FAIL() << "no '" << name << "' event";
    }
    // Initialised, with one advertisement loaded; the events so far are forgotten.
    void ready() {
        ads.configure({.privacyDialog = true});
        ads.setRetryOnLoadFailure(true);
        ads.initialize();
        // Loading before this event would come back as a failure, so the helper waits for it.
        until("initialized");
        ads.load();
        until("loaded");
        // Lets the tests compare full lists that begin with their own first call.
        got.clear();
    }
    const Delivered* find(const std::string& name) const {
        for (auto& d : got)
            if (d.name == name) return &d;
        return nullptr;
    }
};

}  // namespace

TEST(Ads, AWatchedAdvertisementReportsOpenedEarnedClosedEachOnALaterFrame) {
    AdsFixture f;
    f.ready();
    EXPECT_TRUE(f.net.privacyDialogShown());
    ASSERT_TRUE(f.ads.isLoaded());
    // Taken before show() so that the first event can be proved to arrive on a later frame.
    int64_t shownAt = f.world->time().frameCount();
    f.ads.show();
    // The advertisement counts as used from the moment show() is called, not from when it opens or
    // closes.
    EXPECT_FALSE(f.ads.isLoaded());
    ASSERT_NE(f.net.placeholder(), nullptr);
    EXPECT_TRUE(f.net.placeholder()->persistent());
    EXPECT_TRUE(f.got.empty());  // nothing arrives inside the call

    f.frames(45);  // 0.9 s: not yet watched to the end
    EXPECT_EQ(f.names(), std::vector<std::string>{"opened"});
    f.until("closed");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"opened", "earned", "closed"}));
    // Three strict comparisons: no two of the events may share a frame, and opened may not arrive
    // in the frame of the call.
    EXPECT_GT(f.got[0].frame, shownAt);
    EXPECT_GT(f.got[1].frame, f.got[0].frame);
    EXPECT_GT(f.got[2].frame, f.got[1].frame);
    EXPECT_GE(f.world->time().time(), 1.0);
    // One more frame lets the removal of the placeholder take effect before it is looked up.
    f.frames(1);
    EXPECT_EQ(f.world->findObject("AdPlaceholder"), nullptr);
}

TEST(Ads, LeavingEarlyReportsOpenedAndClosedWithoutEarned) {
    // The network's own leave() and a click on the Close button must end the same way.
    for (bool byButton : {false, true}) {
        AdsFixture f;
        f.ready();
        f.ads.show();
        f.until("opened");
        if (byButton) {
            Object* close = f.world->findObject("Close");
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->getComponent<Button>()->click(), Button::ClickResult::clicked);
        } else {
            EXPECT_TRUE(f.net.leave());
        }
        // Leaving again returns false, whichever way was used first, and must add no second closed
        // event.
        EXPECT_FALSE(f.net.leave());  // already gone
        // 2 s, twice the watch time, so a reward that still came after leaving would show up in
        // the list.
        f.frames(100);
        EXPECT_EQ(f.names(), (std::vector<std::string>{"opened", "closed"})) << (byButton ? "button" : "leave");
        EXPECT_GT(f.got[1].frame, f.got[0].frame);
        EXPECT_EQ(f.world->findObject("AdPlaceholder"), nullptr);
    }
}

TEST(Ads, WatchToEndRewardsAtOnce) {
    AdsFixture f;
    f.ready();
    f.ads.show();
    // The advertisement has to be on screen before it can be watched to its end.
    f.frames(2);
    EXPECT_TRUE(f.net.watchToEnd());
    f.frames(3);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"opened", "earned", "closed"}));
    // The whole run, loading included, took less than the watch time of 1 s, so the reward cannot
    // come from playing it out.
    EXPECT_LT(f.world->time().time(), 1.0);
}

TEST(Ads, NoFillFailsEveryLoadAndTheRetryPicksUpOnceFillReturns) {
    AdsFixture f;
    f.net.settings.fill = false;
    f.ads.setRetryOnLoadFailure(true);
    f.ads.initialize();
    f.until("initialized");
    f.ads.load();
    // Each round is a 0.5 s wait plus a 0.1 s load, so failures fall at about 0.1, 0.7, 1.3 and
    // 1.9 s: four within the 2 s.
    f.frames(100);  // 2 s: loads at 0.1 s, then every 0.6 s
    int failures = 0;
    for (auto& d : f.got)
        if (d.name == "load failed") {
            ++failures;
            EXPECT_EQ(d.code, SimulatedAdNetwork::kNoFill);
        }
    EXPECT_EQ(failures, 4);
    EXPECT_EQ(f.net.loadsStarted(), 4);
    EXPECT_FALSE(f.ads.isLoaded());
    f.net.settings.fill = true;
    // No new load() is needed: the retry that is already pending starts the fifth load, which now
    // finds fill.
    f.until("loaded");
    EXPECT_TRUE(f.ads.isLoaded());
    EXPECT_EQ(f.net.loadsStarted(), 5);
}

TEST(Ads, WithoutRetryAFailedLoadStaysFailed) {
    AdsFixture f;
    f.net.settings.fill = false;
    f.ads.initialize();
    f.until("initialized");
    f.ads.load();
    // 4 s is long enough for several rounds of retrying, yet a single failure is expected.
    f.frames(200);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"initialized", "load failed"}));
    // Empty, not waiting to retry: nothing more happens until the game calls load() again.
    EXPECT_EQ(f.net.slot(), SimulatedAdNetwork::Slot::empty);
}

TEST(Ads, AFailedOpenReportsOnlyOpenFailedAndUsesTheAdvertisementUp) {
    AdsFixture f;
    f.ready();
    f.net.failNextOpen();
    f.ads.show();
    // Longer than a full showing, so a stray opened, earned or closed event would be caught as
    // well.
    f.frames(100);
    ASSERT_EQ(f.names(), std::vector<std::string>{"open failed"});
    EXPECT_EQ(f.got[0].code, SimulatedAdNetwork::kOpenFailed);
    // The failed opening still spends the advertisement, so the game has to load another before it
    // shows again.
    EXPECT_FALSE(f.ads.isLoaded());
    EXPECT_EQ(f.world->findObject("AdPlaceholder"), nullptr);

    // Only the next show failed: a fresh advertisement opens.
    f.got.clear();
    f.ads.load();
    f.until("loaded");
    f.ads.show();
    f.until("closed");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"loaded", "opened", "earned", "closed"}));
}

TEST(Ads, CallsOutOfOrderAreReportedAsFailures) {
    AdsFixture f;
    f.ads.load();  // before initialise
    f.ads.show();  // nothing loaded
    // Even these refusals are not delivered inside the call; they need a frame to arrive.
    f.frames(3);
    ASSERT_EQ(f.names(), (std::vector<std::string>{"load failed", "open failed"}));
    EXPECT_EQ(f.got[0].code, SimulatedAdNetwork::kNotInitialized);
    EXPECT_EQ(f.got[1].code, SimulatedAdNetwork::kNotLoaded);

    f.got.clear();
    // The early calls leave nothing behind that stops a normal start.
    f.ready();
    f.ads.show();
    // Only the second call fails. The first showing carries on and still pays its reward.
    f.ads.show();  // already showing
    f.until("closed");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"opened", "open failed", "earned", "closed"}));
}

TEST(Ads, AFailedInitialisationIsReportedOnce) {
    AdsFixture f;
    f.net.settings.initSucceeds = false;
    f.ads.initialize();
    // The second call comes before the first has been answered and must not add a second event.
    f.ads.initialize();
    f.frames(5);
    ASSERT_EQ(f.names(), std::vector<std::string>{"init failed"});
    EXPECT_EQ(f.got[0].code, SimulatedAdNetwork::kInitFailed);
    EXPECT_FALSE(f.net.initialised());
}

namespace {
class AdUser : public Component {
    DW_COMPONENT(AdUser)
public:
    // Belongs to the test, so it can still be read after the component is gone.
    int* calls = nullptr;
    void listen() {
        // Passing the component as the owner ties the connection to its lifetime. The handler uses
        // this, so a call after the component's removal would touch a dead object.
        world().service<Ads>().loaded.connect(*this, [this](const AdInfo&) { ++*calls; });
    }
};
}  // namespace

TEST(Ads, HandlersOfRemovedComponentsAreNotCalled) {
    AdsFixture f;
    int calls = 0;
    Object& o = f.world->createObject("user");
    auto& user = o.addComponent<AdUser>();
    user.calls = &calls;
    user.listen();
    f.ads.initialize();
    f.until("initialized");
    f.ads.load();
    // Destroyed while the load is under way, 0.1 s before its event. The fixture's own handler
    // still receives it, which ends the wait below.
    f.world->destroy(o);
    f.until("loaded");
    EXPECT_EQ(calls, 0);
}

namespace {
// A network that answers on its own thread, as a real SDK may.
class ThreadedNetwork final : public AdNetwork {
public:
    std::string_view name() const override { return "Threaded"; }
    void configure(const AdsConfiguration&) override {}
    void setRetryOnLoadFailure(bool) override {}
    void initialize() override {}
    void load() override {
        // Joined before load() returns, so the report has certainly been made by then and the test
        // does not depend on timing. Delivery must still wait for a later frame.
        std::thread([this] {
            AdEvent e;
            e.kind = AdEvent::Kind::loaded;
            e.ad.networkName = "Threaded";
            report(e);
        }).join();
    }
    bool isLoaded() const override { return false; }
    void show() override {}
};
}  // namespace

TEST(Ads, EventsFromAnotherThreadArriveOnTheMainThreadOnALaterFrame) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Ends the test here, as starting a std::thread would fail in such a build.
    GTEST_SKIP() << "this build has no threads";
#endif
    AdsFixture f;
    // The signals belong to Ads, not to the network, so the fixture's handlers stay connected and
    // still note the event.
    f.ads.setNetwork(std::make_unique<ThreadedNetwork>());
    EXPECT_EQ(f.ads.simulated(), nullptr);
    std::thread::id where;
    f.ads.loaded.connect([&](const AdInfo& ad) {
        where = std::this_thread::get_id();
        EXPECT_EQ(ad.networkName, "Threaded");
    });
    int64_t asked = f.world->time().frameCount();
    f.ads.load();
    f.frames(2);
    ASSERT_EQ(f.names(), std::vector<std::string>{"loaded"});
    EXPECT_GT(f.got[0].frame, asked);
    // The handler must have run on the thread that runs the frames, not on the one that reported.
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(AdsScript, CommandsAreCheckedBeforeTheRun) {
    WorldFixture f;
    std::ostringstream out, err;
    ScriptRunner runner(*f.world, out, 0.02f);
    addAdsCommands(runner);
    // Each bad line follows a valid run command. Were the script executed line by line, the frame
    // count checked below would no longer be 0.
    for (const char* bad : {"ads\n", "ads fill\n", "ads fill maybe\n", "ads watch now\n", "ads rewind\n"}) {
        std::istringstream script(std::string("run 1\n") + bad);
        EXPECT_EQ(runner.run(script, "s", err), 2) << bad;
    }
    EXPECT_EQ(f.world->time().frameCount(), 0);
    EXPECT_NE(err.str().find("s line 2: unknown ads command 'rewind'"), std::string::npos) << err.str();
}

TEST(AdsScript, TheBinaryDrivesTheSimulatedNetwork) {
    TempDir data;
    // The demo scene starts the network and keeps an advertisement loaded; adButton shows it.
    std::string script = "run 1.5\n"
                         "click adButton\n"
                         "run 0.5\n"
                         "dump AdPlaceholder\n"
                         "ads watch\n"
                         "run 0.5\n"
                         "ads status\n"  // opened, earned, closed; the next one is loading
                         "run 1.5\n"
                         "click adButton\n"
                         "run 0.2\n"
                         "ads close\n"
                         "run 0.2\n"
                         "ads close\n"  // nothing on screen any more
                         "ads fill off\n"
                         "run 2\n"
                         "ads fail-open\n"
                         "ads status\n"
                         "quit\n";
    // The dash makes the program read its script from standard input.
    auto r = runDeskwork("--headless --scene Demo --data-dir '" + data.path() + "' --script -", script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = testing_support::jsonLines(r.out);
    // Four commands print a line: the dump, the two status requests and the second close, which
    // finds nothing to close.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[0]["object"]["name"], "AdPlaceholder");
    const auto& first = lines[1]["ads"];
    EXPECT_EQ(first["privacyDialog"], true);
    EXPECT_EQ(first["events"], nlohmann::json({"initialized", "loaded", "opened", "earned", "closed"}));
    EXPECT_EQ(first["slot"], "loading");
    EXPECT_EQ(lines[2]["ignored"], "no advertisement on screen");
    const auto& last = lines[3]["ads"];
    EXPECT_EQ(last["fill"], false);
    // The list runs from the start of the program, so it repeats the first five events. The second
    // showing has no earned because it was closed early, and with fill off the load after it
    // fails.
    EXPECT_EQ(last["events"], nlohmann::json({"initialized", "loaded", "opened", "earned", "closed", "loaded", "opened",
                                              "closed", "load failed"}));
    EXPECT_EQ(last["slot"], "waiting to retry");
}
