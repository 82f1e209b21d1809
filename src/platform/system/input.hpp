// Input as the host reports it: named axes (the on-screen joystick's "Horizontal" and "Vertical"), keys and the
// mouse for the development camera.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/math/math.hpp"

namespace dw {

class Input {
public:
    // -1..1 for the joystick axes; 0 for an axis never set.
    float axis(std::string_view name) const;
    void setAxis(std::string_view name, float value);
    bool key(std::string_view name) const { return keys_.count(std::string(name)) != 0; }
    void setKey(std::string_view name, bool down);
    Vec2 mousePosition() const { return mouse_; }
    void setMousePosition(Vec2 p) { mouse_ = p; }
    bool mouseButton(int button) const { return button >= 0 && button < 3 && buttons_[button]; }
    void setMouseButton(int button, bool down) {
        if (button >= 0 && button < 3) buttons_[button] = down;
    }
    void releaseAll();

private:
    std::map<std::string, float, std::less<>> axes_;
    std::set<std::string> keys_;
    Vec2 mouse_;
    bool buttons_[3]{};
};

}  // namespace dw
