/*
 * Keeps the latest axis, key and mouse button values set from outside. An axis never set reads as
 * zero, and releaseAll resets everything except the mouse position.
 */
#include "platform/system/input.hpp"

namespace dw {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

void Input::setKey(std::string_view name, bool down) {
    if (down) keys_.insert(std::string(name));
    else keys_.erase(std::string(name));
}

void Input::releaseAll() {
    for (auto& [k, v] : axes_) v = 0;
    keys_.clear();
    for (bool& b : buttons_) b = false;
}

}  // namespace dw
