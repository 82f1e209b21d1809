// A screen button: when clicked while it can be pressed, runs its bound calls in binding order.
//
// It can be pressed when it is enabled on a shown object (not destroyed), visible on screen (visibility.hpp: not
// scaled to nothing or faded out, e.g. inside a panel whose "Icon_hide" state has finished) and interactable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"

namespace dw {

class Button : public Component {
    DW_COMPONENT(Button)
public:
    bool interactable = true;

    // One call of the click. `label` names it in logs and dumps ("#ui:UI_Manager.ShowSettingsUI" for a binding read
    // from content).
    struct Binding {
        std::string label;
        std::function<void()> call;
    };
    std::vector<Binding> onClick;

    void bind(std::string label, std::function<void()> call) { onClick.push_back({std::move(label), std::move(call)}); }
    // Binds an operation that the target's type declares (reflect.hpp), by name; it runs only while the target
    // exists.
    void bind(Component& target, std::string operation);

    enum class ClickResult { clicked, notShown, notVisible, notInteractable };
    // Runs the bindings if the button can be pressed now. A binding whose target is gone, or whose operation is
    // not registered, is skipped with a warning; the others still run.
    ClickResult click();
    // Enabled, on an object active in the hierarchy, not destroyed.
    bool shown() const { return isActiveAndEnabled(); }
    // Shown and visible on screen.
    bool visible() const;

    static void describe(Fields<Button>& f) {
        f.field("interactable", &Button::interactable);
        f.field("onClick", &Button::onClick);
    }
};

// A binding in content: "#object:Component.Operation", "#object:Component.Operation(3)" or
// "#object:Component.Operation(\"text\")"; the operation must be one the component declares.
std::string read(const Json& j, Button::Binding& b, ReadContext& c);
void write(Json& out, const Button::Binding& b);

// "clicked", "not shown", "not visible", "not interactable".
const char* clickResultName(Button::ClickResult r);

}  // namespace dw
