/*
 * Turns pointer and key events into joystick axes and button clicks. A press binds its pointer
 * either to a button slot or to the joystick; moves and releases then find their target by pointer
 * id, and axes and apply read the state that results. An id below 0 marks a free slot or an idle
 * joystick, which is why press ignores negative ids.
 */
#include "windowed/controls.hpp"

#include <cmath>

namespace windowed {

void Controls::press(int64_t pointer, dw::Vec2 point, const UiView& ui) {
    if (pointer < 0) return;
    if (dw::Button* b = ui.buttonAt(point)) {
        for (Held& h : held_) {
            if (h.pointer < 0 || h.pointer == pointer) {
                h.pointer = pointer;
                h.button = dw::Ref<dw::Button>(b);
                return;
            }
        }
        return;  // more fingers on buttons than we track: this one does nothing
    }
    if (stickPointer_ >= 0) return;
    stickPointer_ = pointer;
    origin_ = current_ = point;
}

void Controls::move(int64_t pointer, dw::Vec2 point) {
    if (pointer == stickPointer_) current_ = point;
}

void Controls::release(int64_t pointer, dw::Vec2 point, const UiView& ui, dw::World& world) {
    if (pointer == stickPointer_) {
        stickPointer_ = -1;
        origin_ = current_ = {};
        return;
    }
    for (Held& h : held_) {
        if (h.pointer != pointer) continue;
        // Copied before the slot is cleared. The posted function keeps its own reference and asks
        // it again, since the button may be gone when it runs.
        dw::Ref<dw::Button> pressed = h.button;
        h = Held{};
        // A click needs the release over the button it began on (sliding off cancels it).
        if (pressed && ui.buttonAt(point) == pressed.get())
            world.post([pressed] {
                if (dw::Button* b = pressed.get()) b->click();
            });
        return;
    }
}

void Controls::cancel() {
    stickPointer_ = -1;
    origin_ = current_ = {};
    for (Held& h : held_) h = Held{};
    for (bool& k : keys_) k = false;
}

void Controls::setKey(Direction d, bool down) { keys_[static_cast<int>(d)] = down; }

// With a radius of 150 and the pointer 300 to the right, the offset is scaled by 0.5 and the knob
// stays 150 from the origin.
dw::Vec2 Controls::stickKnob() const {
    dw::Vec2 d = current_ - origin_;
    float len = d.length();
    if (len > radius_) d = d * (radius_ / len);
    return origin_ + d;
}

// The held joystick overrides the keys. Opposite keys cancel out; up with right gives (1, 1),
// shortened to about 0.71 each. The constructor keeps the radius at 1 or more, so the division is
// defined.
dw::Vec2 Controls::axes() const {
    if (stickHeld()) return (stickKnob() - origin_) / radius_;
    dw::Vec2 v{0, 0};
    if (keys_[static_cast<int>(Direction::left)]) v.x -= 1;
    if (keys_[static_cast<int>(Direction::right)]) v.x += 1;
    if (keys_[static_cast<int>(Direction::up)]) v.y += 1;
    if (keys_[static_cast<int>(Direction::down)]) v.y -= 1;
    float len = v.length();
    return len > 1 ? v / len : v;
}

void Controls::apply(dw::Input& input) const {
    dw::Vec2 a = axes();
    input.setAxis("Horizontal", a.x);
    input.setAxis("Vertical", a.y);
}

dw::Button* Controls::heldButton(int64_t pointer) const {
    for (const Held& h : held_)
        if (h.pointer == pointer) return h.button.get();
    return nullptr;
}

}  // namespace windowed
