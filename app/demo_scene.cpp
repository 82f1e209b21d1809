#include "demo_scene.hpp"

#include "platform/ads.hpp"
#include "platform/button.hpp"
#include "platform/world.hpp"

namespace demo {
namespace {

// Walks by the joystick axes at a fixed speed, every physics step.
class Walker : public dw::Component {
    DW_COMPONENT(Walker)
protected:
    void onFixedUpdate() override {
        auto& in = world().input();
        dw::Vec3 dir{in.axis("Horizontal"), 0, in.axis("Vertical")};
        transform().translate(dir * (speed * world().time().deltaTime()), dw::Space::world);
    }

public:
    float speed = 2.0f;
};

// Counts a tick every second with a routine, and counts clicks on the bound button.
class Ticker : public dw::Component {
    DW_COMPONENT(Ticker)
public:
    int ticks = 0;
    int clicks = 0;

    void Click() { ++clicks; }

protected:
    void onStart() override { startRoutine(Tick()); }

private:
    dw::Routine Tick() {
        for (;;) {
            co_await dw::wait(1.0f);
            ++ticks;
            transform().setLocalScale(dw::Vec3::one() * (1.0f + 0.1f * static_cast<float>(ticks % 5)));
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

void registerDemoScene(dw::World& world) {
    world.registerScene("Demo", [](dw::World& w) {
        dw::Object& walker = w.createObject("walker");
        walker.setId("walker");
        walker.setTag("Player");
        walker.addComponent<Walker>();

        dw::Object& ticker = w.createObject("ticker");
        ticker.setId("ticker");
        auto& tick = ticker.addComponent<Ticker>();
        ticker.transform().setPosition({0, 1, 0});

        dw::Object& button = w.createObject("tickButton");
        button.setId("tickButton");
        auto& b = button.addComponent<dw::Button>();
        dw::Ref<Ticker> ref(tick);
        b.bind("#ticker:Ticker.Click", [ref] {
            if (Ticker* tk = ref.get()) tk->Click();
        });

        dw::Object& locked = w.createObject("lockedButton");
        locked.setId("lockedButton");
        locked.addComponent<dw::Button>().interactable = false;

        dw::Object& adButton = w.createObject("adButton");
        adButton.setId("adButton");
        auto& adDemo = adButton.addComponent<AdDemo>();
        dw::Ref<AdDemo> adRef(adDemo);
        adButton.addComponent<dw::Button>().bind("#adButton:AdDemo.Show", [adRef] {
            if (AdDemo* a = adRef.get()) a->Show();
        });
    });
}

}  // namespace demo
