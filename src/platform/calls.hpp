// Calls bound by name: content binds a button to "UI_Manager.ShowSettingsUI" on an object, and the click runs the
// operation registered under that type and name. Registration is per type, once for the process (like reflection).
#pragma once

#include <functional>
#include <string_view>

#include "platform/component.hpp"

namespace dw::calls {

using Call = std::function<void(Component&)>;

// Registers (or replaces) the operation `method` of components whose type name is `typeName`.
void add(std::string_view typeName, std::string_view method, Call call);

// Registers a member function of a component type declared with DW_COMPONENT.
template <class T>
void add(std::string_view method, void (T::*fn)()) {
    add(T::kTypeName, method, [fn](Component& c) {
        if (auto* t = dynamic_cast<T*>(&c)) (t->*fn)();
    });
}

// The operation, or null.
const Call* find(std::string_view typeName, std::string_view method);

}  // namespace dw::calls
