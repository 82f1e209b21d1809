// The component base class and its lifecycle.
//
// Lifecycle of a component, in the order the engine calls it:
//   onCreate      once, when its object is first active in the hierarchy (at once when added to an active object;
//                 for a scene or a template copy, after all its objects exist, in creation order).
//   onEnable      each time it becomes enabled while its object is active (right after onCreate the first time).
//   onStart       once, in the first-frame pass of the first frame in which it is enabled and active; passes are
//                 ordered by executionOrder(), then creation; the pass repeats, so a component shown by another
//                 one's onStart starts in the same frame, after it. A component shown at any other point starts in
//                 the next frame.
//   onFixedUpdate every physics step (fixed step of game time), after onStart, while enabled and active.
//   onUpdate      every frame, while enabled and active, after onStart.
//   onLateUpdate  every frame after all updates, delayed calls and routines.
//   onTriggerEnter / onTriggerExit   after each physics step, when a trigger volume reports another collider.
//   onApplicationPause(paused) / onApplicationQuit   app lifecycle, for every active component.
//   onDisable     when it stops being enabled and active (hidden, disabled, or destroyed).
//   onDestroy     once, when the object is removed at the end of the frame (only if onCreate ran).
// Within one phase the order between components is executionOrder(), then creation; nothing else may be relied on.
// Components added during a phase are not called in that phase.
//
// Keep constructors to field defaults: the owner object is reachable there (object()), the world's other objects
// may not exist yet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/handle.hpp"
#include "platform/core/routine.hpp"

namespace dw {

class Object;
class Transform;
class World;
class Collider;

// Declares the component's type name (what dumps, content files and logs call it).
#define DW_COMPONENT(Name)                                                                                             \
public:                                                                                                                \
    static constexpr std::string_view kTypeName = #Name;                                                               \
    std::string_view typeName() const override { return kTypeName; }                                                   \
                                                                                                                       \
private:

namespace detail {
// Set while Object::addComponent constructs a component, so the base constructor knows its owner.
struct ConstructingOwner {
    explicit ConstructingOwner(Object* o);
    ~ConstructingOwner();
    Object* previous;
};
struct Hooks;
}  // namespace detail

class Component : public Handled {
public:
    Component();
    ~Component() override;

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    virtual std::string_view typeName() const { return "Component"; }
    // Lower runs earlier in every phase; default 0. Read once, when the component is added to its object.
    virtual int executionOrder() const { return 0; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    // Marked for removal, itself or with its object.
    bool isDestroyed() const { return destroyed_; }
    bool started() const { return started_; }
    uint64_t serial() const { return serial_; }

    template <class T>
    T* getComponent() const;

    // --- timed routines (see routine.hpp) ---
    // Starts the routine on this component and runs it up to its first wait. Returns an empty handle (and drops the
    // routine unrun) when the object is inactive or destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // --- delayed calls by name ---
    // Run after `delaySeconds` of game time, in order of due time, then of scheduling. They keep running while the
    // object is hidden and are dropped with the component.
    void invoke(std::string_view name, float delaySeconds, std::function<void()> call);
    void invokeRepeating(std::string_view name, float delaySeconds, float periodSeconds, std::function<void()> call);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;
    bool isInvoking() const;

protected:
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    // The per-step and per-frame hooks: the base ones note that the component has nothing to do there, so the
    // passes stop calling it.
    virtual void onUpdate();
    virtual void onFixedUpdate();
    virtual void onLateUpdate();
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}
    // A released copy is taken from its pool (World::instantiateReusable): put back what its life changed, so that
    // it starts as the fresh copy did. Runs before its first-frame hooks.
    virtual void onReuse() {}

private:
    friend class World;
    friend class Object;
    friend struct detail::Hooks;
    Object* object_;
    uint64_t serial_ = 0;
    int order_ = 0;  // executionOrder(), kept from registration for the frame's passes
    bool enabled_ = true;
    bool created_ = false;       // onCreate ran
    bool enableCalled_ = false;  // onEnable ran without a matching onDisable
    bool started_ = false;
    bool destroyed_ = false;     // marked for removal, itself or with its object (the world sets both)
    bool pendingStart_ = false;  // queued for the first-frame pass
    uint8_t inLive_ = 0;         // which pass lists hold it (a bit per pass)
    uint8_t skipHooks_ = 0;      // passes whose hook it does not override (learnt on the first call)
};

namespace detail {
// How engine systems (physics) deliver hooks without making them public.
struct Hooks {
    static void triggerEnter(Component& c, Collider& other) { c.onTriggerEnter(other); }
    static void triggerExit(Component& c, Collider& other) { c.onTriggerExit(other); }
};
}  // namespace detail

}  // namespace dw

#include "platform/core/object.hpp"

namespace dw {
template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
}  // namespace dw
