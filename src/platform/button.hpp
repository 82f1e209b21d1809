// A screen button: when clicked while interactable and shown, runs its bound calls in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/component.hpp"
#include "platform/reflect.hpp"

namespace dw {

class Button : public Component {
    DW_COMPONENT(Button)
public:
    bool interactable = true;
    // Calls bound to the click, in binding order. `label` names the binding for logs and dumps
    // ("#ui:UI_Manager.ShowSettingsUI").
    struct Binding {
        std::string label;
        std::function<void()> call;
    };
    std::vector<Binding> onClick;

    void bind(std::string label, std::function<void()> call) { onClick.push_back({std::move(label), std::move(call)}); }

    enum class ClickResult { clicked, notInteractable, notShown };
    // Runs the bindings if the button can be pressed now.
    ClickResult click();
    // Shown: enabled, on an object active in the hierarchy, not destroyed.
    bool shown() const { return isActiveAndEnabled(); }

    static void describe(Fields<Button>& f) {
        f.field("interactable", &Button::interactable);
        f.field("onClick", &Button::onClick);
    }
};

// A binding in content: "#object:Component.Operation", "#object:Component.Operation(3)" or
// "#object:Component.Operation(\"text\")"; the operation must be one the component declares.
std::string read(const Json& j, Button::Binding& b, ReadContext& c);
void write(Json& out, const Button::Binding& b);

}  // namespace dw
