/*
 * Runs a button's bound calls when it is clicked, after testing that it is shown, visible and
 * interactable, in that order; the first test that fails is the result. A binding holds either a
 * function, which is called directly, or a target and a method name, which are looked up in the
 * call registry at click time.
 */
#include "platform/button.hpp"

#include "platform/calls.hpp"
#include "platform/log.hpp"
#include "platform/object.hpp"
#include "platform/visibility.hpp"

namespace dw {

void Button::bind(Component& target, std::string method) {
    // Built before method is moved into the binding below.
    std::string label = std::string(target.typeName()) + "." + method;
    onClick.push_back({std::move(label), {}, Ref<Component>(target), std::move(method)});
}

bool Button::visible() const { return shown() && visibleOnScreen(object()); }

Button::ClickResult Button::click() {
    if (!shown()) return ClickResult::notShown;
    if (!visibleOnScreen(object())) return ClickResult::notVisible;
    if (!interactable) return ClickResult::notInteractable;
    // A binding may change the list (rebinding): run a copy.
    auto calls = onClick;
    for (auto& b : calls) {
        if (b.call) {
            b.call();
            continue;
        }
        if (b.method.empty()) continue;
        // The target may have been destroyed since it was bound, or by an earlier call of this
        // same click, so it is tested for each binding.
        Component* target = b.target.get();
        if (!target || target->isDestroyed()) {
            log::warn("button '{}': the target of '{}' is gone; the call is skipped", object().name(), b.label);
            continue;
        }
        const calls::Call* call = calls::find(target->typeName(), b.method);
        if (!call) {
            log::warn("button '{}': no operation '{}.{}' is registered; register it with dw::calls::add",
                      object().name(), target->typeName(), b.method);
            continue;
        }
        (*call)(*target);
    }
    return ClickResult::clicked;
}

const char* clickResultName(Button::ClickResult r) {
    switch (r) {
        case Button::ClickResult::clicked: return "clicked";
        case Button::ClickResult::notShown: return "not shown";
        case Button::ClickResult::notVisible: return "not visible";
        case Button::ClickResult::notInteractable: return "not interactable";
    }
    return "?";
}

}  // namespace dw
