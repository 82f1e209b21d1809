#include "platform/button.hpp"

namespace dw {

Button::ClickResult Button::click() {
    if (!shown()) return ClickResult::notShown;
    if (!interactable) return ClickResult::notInteractable;
    // A binding may change the list (rebinding): run a copy.
    auto calls = onClick;
    for (auto& b : calls)
        if (b.call) b.call();
    return ClickResult::clicked;
}

}  // namespace dw
