// Scene objects and their transforms.
//
// An object has a name, a tag, its own active flag, a transform in a parent/child hierarchy and a list of
// components. It is active in the hierarchy when it and all its parents are active. Objects are owned by their
// world; user code holds `Ref<Object>` or `Ref<Transform>` when it keeps one beyond the current call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"

namespace dw {

class World;
class Object;
class Component;
namespace detail {
struct ReuseRecord;
}

enum class Space { self, world };

class Transform : public Handled {
public:
    Object& object() const { return *object_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Reparents; with worldPositionStays the world position, rotation and (approximately) scale are kept.
    // Reparenting under one's own descendant is refused.
    void setParent(Transform* parent, bool worldPositionStays = true);
    bool isChildOf(const Transform& ancestor) const;
    Transform& root();
    // A descendant by a "/"-separated path of names, or null.
    Transform* find(std::string_view path) const;

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p, ++changes_; }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) { localRotation_ = q.normalized(), ++changes_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s, ++changes_; }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { localRotation_ = Quat::euler(deg), ++changes_; }

    // Inline: physics and navigation read these for every collider and agent of every step.
    Vec3 position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }
    void setPosition(Vec3 p) { localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p, ++changes_; }
    Quat rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }  // each in [0, 360)
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 lossyScale() const { return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_; }
    void setPositionAndRotation(Vec3 p, Quat q) {
        setPosition(p);
        setRotation(q);
    }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Moves by `delta`, given in the object's own axes (Space::self) or in world axes.
    void translate(Vec3 delta, Space space = Space::self);
    // Turns by Euler angles in degrees, about the object's own axes or the world's.
    void rotate(Vec3 eulerDeg, Space space = Space::self);
    // Turns so that forward points at the target, up toward `up`.
    void lookAt(Vec3 target, Vec3 up = Vec3::up());

    Vec3 transformPoint(Vec3 local) const {
        Vec3 p = localRotation_ * scale(localScale_, local) + localPosition_;
        return parent_ ? parent_->transformPoint(p) : p;
    }
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // Goes up with every write of the local position, rotation or scale and every change of parent (it may wrap).
    // While it and each ancestor's count stand, the world placement stands: physics skips still colliders on it.
    uint32_t changeCount() const { return changes_; }

private:
    friend class Object;
    friend class World;
    explicit Transform(Object* o) : object_(o) {}
    Object* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    uint32_t changes_ = 0;
};

class Object : public Handled {
public:
    ~Object() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    // The object's id in the content it came from ("" for objects made in code); unique within one scene file.
    const std::string& id() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }
    // Creation order across the whole world.
    uint64_t serial() const { return serial_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Showing runs creation (first time) and enable hooks of the subtree at once; the first frame waits for the next
    // first-frame pass. Hiding runs the disable hooks and stops the subtree's routines.
    void setActive(bool active);
    // Marked for destruction: no more hooks or trigger reports; removed at the end of the frame.
    bool isDestroyed() const { return destroyed_; }
    // Survives scene loads (applies to the root of the object's hierarchy).
    bool persistent() const;
    void setPersistent(bool p);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Object* parent() const { return transform_.parent_ ? &transform_.parent_->object() : nullptr; }
    // A descendant by a "/"-separated path of names, or null.
    Object* findChild(std::string_view path) const;

    template <class T, class... A>
    T& addComponent(A&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    Object(World& world, std::string name, uint64_t serial);
    void attach(Component* c);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string id_;
    uint64_t serial_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    // Set on every object of a reusable copy (World::instantiateReusable); the root owns it.
    detail::ReuseRecord* copy_ = nullptr;
    std::unique_ptr<detail::ReuseRecord> ownCopy_;
};

}  // namespace dw

#include "platform/core/component.hpp"

namespace dw {

template <class T, class... A>
T& Object::addComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from dw::Component");
    detail::ConstructingOwner scope(this);
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *owned;
    components_.push_back(std::move(owned));
    attach(&ref);
    return ref;
}

template <class T>
T* Object::getComponent() const {
    for (auto& c : components_)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (Transform* ch : transform_.children())
        if (T* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* Object::getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent())
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

}  // namespace dw
