/*
 * Passes a component's requests for enabling, routines and delayed calls to its world, with the
 * component itself as the owner. The owning object is picked up during construction from a static
 * slot that a ConstructingOwner scope fills. The base per-frame hooks set a bit in skipHooks_ and
 * flag the world's live lists as stale.
 */
#include "platform/core/component.hpp"

#include "platform/core/world.hpp"

namespace dw {
namespace detail {
namespace {
Object*& constructingOwner() {
    static Object* owner = nullptr;
    return owner;
}
}  // namespace

// Keeps the owner already in the slot, so when one component's constructor adds another, the outer
// owner is back once the inner scope ends. Scopes must end in reverse order.
ConstructingOwner::ConstructingOwner(Object* o) : previous(constructingOwner()) { constructingOwner() = o; }
ConstructingOwner::~ConstructingOwner() { constructingOwner() = previous; }
}  // namespace detail

Component::Component() : object_(detail::constructingOwner()) {
    // Components only come to life through Object::addComponent, which sets the owner first.
}

Component::~Component() = default;

// Reached only by components that do not override the hook: the pass drops them at the end of the frame.
void Component::onFixedUpdate() {
    // An override that calls this base version sets the bit too and would be dropped from the
    // pass.
    skipHooks_ |= 1;
    world().liveStale_ = true;
}
void Component::onUpdate() {
    skipHooks_ |= 2;
    world().liveStale_ = true;
}
void Component::onLateUpdate() {
    skipHooks_ |= 4;
    world().liveStale_ = true;
}

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool e) { world().setComponentEnabled(*this, e); }

bool Component::isActiveAndEnabled() const { return enabled_ && !isDestroyed() && object_->activeInHierarchy(); }

RoutineHandle Component::startRoutine(Routine routine) {
    // The component's own enabled flag is not tested, so a disabled one on an active object can
    // still start routines.
    if (!routine || isDestroyed() || !object_->activeInHierarchy()) return {};
    return world().startRoutine(*this, std::move(routine), nullptr);
}

void Component::stopRoutine(RoutineHandle handle) { world().stopRoutine(*this, handle); }
void Component::stopAllRoutines() { world().stopRoutinesOf(*this); }

void Component::invoke(std::string_view name, float delaySeconds, std::function<void()> call) {
    // The period of -1 marks a call that does not repeat.
    world().addDelayedCall(*this, name, delaySeconds, -1, std::move(call));
}

void Component::invokeRepeating(std::string_view name, float delaySeconds, float periodSeconds,
                                std::function<void()> call) {
    world().addDelayedCall(*this, name, delaySeconds, periodSeconds, std::move(call));
}

void Component::cancelInvoke(std::string_view name) { world().cancelDelayedCalls(*this, name, false); }
void Component::cancelInvoke() { world().cancelDelayedCalls(*this, {}, true); }
bool Component::isInvoking(std::string_view name) const { return world().hasDelayedCall(*this, name, false); }
bool Component::isInvoking() const { return world().hasDelayedCall(*this, {}, true); }

}  // namespace dw
