// The window's controls: the on-screen joystick, the direction keys, and presses that click buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "windowed/controls.hpp"

using namespace dw;
using testing_support::WorldFixture;
using windowed::Controls;

namespace {

// Each axis is compared on its own within 1e-5, because diagonal axes come from a square root and
// need not match to the last bit.
void expectAxes(const Controls& c, float h, float v) {
    EXPECT_NEAR(c.axes().x, h, 1e-5);
    EXPECT_NEAR(c.axes().y, v, 1e-5);
}

// A screen with one button of 200 × 200 pixels at the centre that counts its clicks.
struct ButtonFixture : WorldFixture {
    int clicks = 0;
    Button* button = nullptr;
    windowed::UiView ui;
    // The resolution puts the screen's centre at (540, 960), where the button lands. `ui` is
    // gathered once, here, so it stays a snapshot while a test later disables or destroys the
    // button.
    ButtonFixture() {
        world->device().setResolution(1080, 1920, false);
        Object& canvas = world->createObject("Canvas");
        canvas.addComponent<Canvas>();
        Object& o = world->createObject("button", &canvas.transform());
        o.addComponent<LayoutRect>().sizeDelta = {200, 200};
        button = &o.addComponent<Button>();
        // The callback keeps `this`, so the fixture must stay where it was built for as long as
        // the button lives.
        button->bind("count", [this] { ++clicks; });
        windowed::gatherScreen(*world, ui);
    }
};

// The button covers x 440 to 640 and y 860 to 1060, so the second point is well outside it.
constexpr Vec2 kOnButton{540, 960};
constexpr Vec2 kOffButton{100, 100};

}  // namespace

TEST(Joystick, TheOffsetFromThePressPointUpToTheRadiusGivesTheAxes) {
    Controls c(100);
    windowed::UiView empty;
    WorldFixture f;
    c.press(1, {500, 500}, empty);
    EXPECT_TRUE(c.stickHeld());
    expectAxes(c, 0, 0);
    c.move(1, {550, 500});
    expectAxes(c, 0.5f, 0);
    c.move(1, {500, 400});
    expectAxes(c, 0, -1);
    // Beyond the radius the knob stays on the rim: a unit vector, the direction kept.
    c.move(1, {800, 800});
    // The offset (300, 300) is about 424 long, over the radius of 100, so it is cut to length 1:
    // about 0.707 on each axis.
    expectAxes(c, std::sqrt(0.5f), std::sqrt(0.5f));
    EXPECT_NEAR(c.stickKnob().x, 500 + 100 * std::sqrt(0.5f), 1e-3);
    c.release(1, {800, 800}, empty, *f.world);
    EXPECT_FALSE(c.stickHeld());
    expectAxes(c, 0, 0);
}

TEST(Joystick, OnePointerHoldsItAndANewPressStartsWhereItLands) {
    Controls c(100);
    windowed::UiView empty;
    WorldFixture f;
    c.press(1, {500, 500}, empty);
    c.press(2, {100, 100}, empty);  // a second finger does not take the stick over
    c.move(2, {200, 100});
    // Had pointer 2 taken the stick, its move of 100 pixels would read as a full 1 to the right.
    expectAxes(c, 0, 0);
    c.release(2, {200, 100}, empty, *f.world);
    EXPECT_TRUE(c.stickHeld());
    c.release(1, {500, 500}, empty, *f.world);
    c.press(2, {100, 100}, empty);
    c.move(2, {100, 150});
    // The new press at (100, 100) is the origin now, so 50 pixels up over a radius of 100 gives
    // 0.5.
    expectAxes(c, 0, 0.5f);
    EXPECT_EQ(c.stickOrigin(), (Vec2{100, 100}));
}

TEST(Joystick, KeysGiveTheAxesWhileTheStickIsNotHeld) {
    Controls c(100);
    windowed::UiView empty;
    c.setKey(Controls::Direction::up, true);
    expectAxes(c, 0, 1);
    c.setKey(Controls::Direction::right, true);
    expectAxes(c, std::sqrt(0.5f), std::sqrt(0.5f));  // a diagonal is no faster
    // Left and right are both down and cancel out, which leaves up alone.
    c.setKey(Controls::Direction::left, true);
    expectAxes(c, 0, 1);
    // The three keys are still down here, yet the held stick alone decides the axes.
    c.press(1, {0, 0}, empty);
    c.move(1, {0, -50});
    expectAxes(c, 0, -0.5f);
    // Cancelling lets go of the keys as well as the stick; a remembered up key would still give
    // (0, 1).
    c.cancel();
    EXPECT_FALSE(c.stickHeld());
    expectAxes(c, 0, 0);

    WorldFixture f;
    c.setKey(Controls::Direction::down, true);
    c.apply(f.world->input());
    EXPECT_EQ(f.world->input().axis("Horizontal"), 0);
    EXPECT_EQ(f.world->input().axis("Vertical"), -1);
}

TEST(ButtonPress, AReleaseOverTheSameButtonClicksItAtTheStartOfTheNextFrame) {
    ButtonFixture f;
    Controls c;
    c.press(0, kOnButton, f.ui);
    EXPECT_FALSE(c.stickHeld());  // a press on a button is not the joystick
    EXPECT_EQ(c.heldButton(0), f.button);
    // 50 pixels from the centre is still inside the button's half width of 100.
    c.move(0, {kOnButton.x + 50, kOnButton.y});
    c.release(0, {kOnButton.x + 50, kOnButton.y}, f.ui, *f.world);
    // The release only queues the click; the callback runs within the next frame.
    EXPECT_EQ(f.clicks, 0);
    f.frames(1);
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(c.heldButton(0), nullptr);
}

TEST(ButtonPress, SlidingOffTheButtonOrTheButtonGoingAwayCancelsTheClick) {
    ButtonFixture f;
    Controls c;
    c.press(0, kOnButton, f.ui);
    c.release(0, kOffButton, f.ui, *f.world);
    c.press(0, kOnButton, f.ui);
    f.button->interactable = false;
    c.release(0, kOnButton, f.ui, *f.world);
    // Made pressable again so that the third try can fail only because the object is gone.
    f.button->interactable = true;
    c.press(0, kOnButton, f.ui);
    f.world->destroy(f.button->object());
    f.frames(1);  // removed at the end of the frame, before the release
    c.release(0, kOnButton, f.ui, *f.world);
    f.frames(2);
    EXPECT_EQ(f.clicks, 0);
}

TEST(ButtonPress, APressOffEveryButtonStartsTheJoystickAndClicksNothing) {
    ButtonFixture f;
    Controls c;
    c.press(0, kOffButton, f.ui);
    EXPECT_TRUE(c.stickHeld());
    // What a pointer does is settled at its press, so ending over the button turns nothing into a
    // click.
    c.move(0, kOnButton);
    c.release(0, kOnButton, f.ui, *f.world);
    f.frames(1);
    EXPECT_EQ(f.clicks, 0);
}
