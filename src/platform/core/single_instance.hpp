// Components of which one instance lives across scene loads (a game's save keeper, its sound player).
#pragma once

#include <concepts>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/object.hpp"
#include "platform/core/world.hpp"

namespace dw {

// Call from onCreate. The first live instance is kept in `instance` and its object made persistent; a copy that a
// later scene brings destroys its own object, so fields set in the kept one are not reset by a scene load.
// True when `self` is the instance kept.
template <class T>
requires std::derived_from<T, Component>
bool keepSingleInstance(T& self, Ref<T>& instance) {
    if (instance && instance.get() != &self) {
        self.world().destroy(self.object());
        return false;
    }
    instance = &self;
    self.object().setPersistent(true);
    return true;
}

}  // namespace dw
