#include "demo_scene.hpp"

#include "platform/content/reflect.hpp"
#include "platform/core/world.hpp"
#include "platform/services/ads.hpp"

namespace demo {
namespace {

// Walks by the joystick axes at a fixed speed, every physics step.
class Walker : public dw::Component {
    DW_COMPONENT(Walker)
public:
    float speed = 2.0f;
    static void describe(dw::Fields<Walker>& f) { f.field("speed", &Walker::speed); }

protected:
    void onFixedUpdate() override {
        auto& in = world().input();
        dw::Vec3 dir{in.axis("Horizontal"), 0, in.axis("Vertical")};
        transform().translate(dir * (speed * world().time().deltaTime()), dw::Space::world);
    }
};

// Counts a tick every second with a routine, and counts clicks.
class Ticker : public dw::Component {
    DW_COMPONENT(Ticker)
public:
    int ticks = 0;
    int clicks = 0;
    void Click() { ++clicks; }
    static void describe(dw::Fields<Ticker>& f) {
        f.state("ticks", &Ticker::ticks);
        f.state("clicks", &Ticker::clicks);
        f.op("Click", &Ticker::Click);
    }

protected:
    void onStart() override { startRoutine(Tick()); }

private:
    dw::Routine Tick() {
        for (;;) {
            co_await dw::wait(1.0f);
            ++ticks;
        }
    }
};

// Uses the advertising service the way the game will, so scripts can drive the simulated network before the
// game's own scenes exist: starts it, keeps one advertisement loaded, shows it on a click, counts rewards.
class AdDemo : public dw::Component {
    DW_COMPONENT(AdDemo)
public:
    int rewards = 0;

    void Show() {
        auto& ads = world().service<dw::Ads>();
        if (ads.isLoaded()) ads.show();
    }
    static void describe(dw::Fields<AdDemo>& f) {
        f.state("rewards", &AdDemo::rewards);
        f.op("Show", &AdDemo::Show);
    }

protected:
    void onStart() override {
        auto& ads = world().service<dw::Ads>();
        ads.configure({.privacyDialog = true});
        ads.setRetryOnLoadFailure(true);
        auto next = [this](auto&&...) { world().service<dw::Ads>().load(); };
        ads.initialized.connect(*this, [next](bool ok, const dw::AdError&) {
            if (ok) next();
        });
        ads.closed.connect(*this, next);
        ads.openFailed.connect(*this, next);
        ads.earned.connect(*this, [this](const dw::AdInfo&) { ++rewards; });
        ads.initialize();
    }
};

}  // namespace

void registerDemoComponents(dw::ComponentRegistry& registry) {
    registry.add<Walker>();
    registry.add<Ticker>();
    registry.add<AdDemo>();
}

}  // namespace demo
