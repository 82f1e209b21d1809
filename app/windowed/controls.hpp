// The player's controls in the window: presses on buttons, the on-screen joystick and the keyboard's direction keys.
//
// A press (mouse or finger, in logical screen pixels with the origin at the lower left) that starts on a button
// that can be pressed holds that button; releasing it over the same button clicks it, at the start of the next
// frame, as the headless script's clicks do. A press anywhere else starts the joystick where it lands, unless
// another pointer already holds it: the offset of the pointer from the press point, up to `radius`, gives the axes
// (right and up positive, -1..1 each, within the unit circle); releasing centres it. Without the joystick the
// direction keys give the axes. No SDL here: the host translates its events.
#pragma once

#include <cstdint>

#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/ui/button.hpp"
#include "windowed/scene_view.hpp"

namespace windowed {

class Controls {
public:
    // radius: logical pixels of pointer travel for a full axis.
    explicit Controls(float radius = 150) : radius_(radius > 1 ? radius : 1) {}

    // Pointer ids are the host's (0 for the mouse, others for fingers). `ui` is what was drawn last.
    void press(int64_t pointer, dw::Vec2 point, const UiView& ui);
    void move(int64_t pointer, dw::Vec2 point);
    void release(int64_t pointer, dw::Vec2 point, const UiView& ui, dw::World& world);
    // Everything let go without a click (focus lost, scene switched under a press).
    void cancel();

    enum class Direction { left, right, up, down };
    void setKey(Direction d, bool down);

    // -1..1: the joystick while it is held, else the keys (a diagonal normalised to length 1).
    dw::Vec2 axes() const;
    // Writes the axes to the world's "Horizontal" and "Vertical".
    void apply(dw::Input& input) const;

    bool stickHeld() const { return stickPointer_ >= 0; }
    dw::Vec2 stickOrigin() const { return origin_; }
    // Where the knob is drawn: the pointer, kept within the radius.
    dw::Vec2 stickKnob() const;
    float radius() const { return radius_; }
    // The button under a press in progress, or null.
    dw::Button* heldButton(int64_t pointer) const;

private:
    float radius_;
    int64_t stickPointer_ = -1;
    dw::Vec2 origin_, current_;
    struct Held {
        int64_t pointer = -1;
        dw::Ref<dw::Button> button;
    };
    static constexpr int kMaxHeld = 8;
    Held held_[kMaxHeld];
    bool keys_[4] = {};
};

}  // namespace windowed
