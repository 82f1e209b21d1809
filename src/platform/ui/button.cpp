/*
 * Turns a click into calls on other components. Binding by operation name stores a closure that
 * looks the operation up when it runs, and click runs the stored closures once the button passes
 * its checks.
 */
#include "platform/ui/button.hpp"

#include "platform/core/object.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/visibility.hpp"

namespace dw {

// The closure holds references instead of raw pointers, because the target or the button itself
// may be gone by the time it runs. A lost button only costs the name in the warning, shown as "?".
void Button::bind(Component& target, std::string operation) {
    std::string label = std::string(target.typeName()) + "." + operation;
    Ref<Component> ref(target);
    Ref<Button> self(this);
    onClick.push_back({label, [ref, self, label, operation] {
                           std::string name = self ? self->object().name() : std::string("?");
                           Component* t = ref.get();
                           if (!t || t->isDestroyed()) {
                               log::warn("button '{}': the target of '{}' is gone; the call is skipped", name, label);
                               return;
                           }
                           if (!callOperation(*t, operation))
                               log::warn("button '{}': {} declares no operation '{}'; the call is skipped", name,
                                         t->typeName(), operation);
                       }});
}

bool Button::visible() const { return shown() && visibleOnScreen(object()); }

// The order of the checks decides which reason is reported: a disabled button that is also not
// interactable gives notShown. Bindings added or removed during the click take effect from the
// next one.
Button::ClickResult Button::click() {
    if (!shown()) return ClickResult::notShown;
    if (!visibleOnScreen(object())) return ClickResult::notVisible;
    if (!interactable) return ClickResult::notInteractable;
    // A binding may change the list (rebinding): run a copy.
    auto calls = onClick;
    for (auto& b : calls)
        if (b.call) b.call();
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
