#include "demo_scene.hpp"

#include "platform/reflect.hpp"
#include "platform/world.hpp"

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

}  // namespace

void registerDemoComponents(dw::ComponentRegistry& registry) {
    registry.add<Walker>();
    registry.add<Ticker>();
}

}  // namespace demo
