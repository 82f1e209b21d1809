// A screen button: when clicked while it can be pressed, runs its bound calls in binding order.
//
// It can be pressed when it is enabled on a shown object (not destroyed), visible on screen (visibility.hpp: not
// scaled to nothing or faded out, e.g. inside a panel whose "Icon_hide" state has finished) and interactable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/component.hpp"

namespace dw {

class Button : public Component {
    DW_COMPONENT(Button)
public:
    bool interactable = true;

    // One call of the click. Either a function, or an operation bound by name: `method` of the component `target`,
    // run through the registry of calls.hpp (content binds buttons this way). `label` names it in logs and dumps.
    struct Binding {
        std::string label;
        std::function<void()> call;
        Ref<Component> target;
        std::string method;
    };
    std::vector<Binding> onClick;

    void bind(std::string label, std::function<void()> call) {
        onClick.push_back({std::move(label), std::move(call), {}, {}});
    }
    // Binds the operation registered as "<target's type>.<method>" (calls::add).
    void bind(Component& target, std::string method);

    enum class ClickResult { clicked, notShown, notVisible, notInteractable };
    // Runs the bindings if the button can be pressed now. A binding whose target is gone, or whose operation is
    // not registered, is skipped with a warning; the others still run.
    ClickResult click();
    // Enabled, on an object active in the hierarchy, not destroyed.
    bool shown() const { return isActiveAndEnabled(); }
    // Shown and visible on screen.
    bool visible() const;
};

// "clicked", "not shown", "not visible", "not interactable".
const char* clickResultName(Button::ClickResult r);

}  // namespace dw
