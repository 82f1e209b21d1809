/*
 * Computes world placement by walking up the parent chain on each request, since a transform
 * stores only local values. World-space setters convert back into the parent's space and raise
 * changes_. A change of parent or active flag ends in the world's propagateActive, which is given
 * the object's new state in the hierarchy.
 */
#include "platform/core/object.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/assert.hpp"
#include "platform/core/world.hpp"

namespace dw {

// --- Transform ---

bool Transform::isChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as its own child; setParent relies on that
    // to refuse parenting an object to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        // For "a/b" the first round looks for "a" and leaves "b". The first live child with the
        // name is taken without backtracking to a namesake, and an empty path yields the starting
        // transform.
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object().name() == part && !c->object().isDestroyed()) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    bool underItself = parent && parent->isChildOf(*this);
    DW_ASSERT(!underItself, fmt::format("object {} cannot be parented under its own descendant {}", object().name(),
                                        parent->object().name()));
    // In log mode the assertion returns, and a cycle would make every walk up the parents endless.
    if (underItself) return;
    // Read before the parent changes, because these values are computed through the old one.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scl = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    ++changes_;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
        ++changes_;
        // World scale 6 under a parent scale of 2 gives local scale 3. On an axis where the
        // parent's scale is zero the world value is stored undivided.
        localScale_ = {ps.x != 0 ? scl.x / ps.x : scl.x, ps.y != 0 ? scl.y / ps.y : scl.y,
                       ps.z != 0 ? scl.z / ps.z : scl.z};
    }
    Object& o = object();
    bool parentActive = parent_ ? parent_->object().activeInHierarchy() : true;
    o.world().propagateActive(o, parentActive && o.activeSelf());
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    // Undoes transformPoint in reverse order: ancestors first, then position, rotation and scale.
    // A zero scale axis cannot be undone and gives 0.
    Vec3 q = localRotation_.inverse() * (p - localPosition_);
    return {localScale_.x != 0 ? q.x / localScale_.x : 0, localScale_.y != 0 ? q.y / localScale_.y : 0,
            localScale_.z != 0 ? q.z / localScale_.z : 0};
}

void Transform::setRotation(Quat q) {
    localRotation_ = (parent_ ? parent_->rotation().inverse() * q : q).normalized();
    ++changes_;
}

void Transform::translate(Vec3 delta, Space space) {
    if (space == Space::self) delta = rotation() * delta;
    setPosition(position() + delta);
}

void Transform::rotate(Vec3 eulerDeg, Space space) {
    Quat r = Quat::euler(eulerDeg);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::self) localRotation_ = (localRotation_ * r).normalized(), ++changes_;
    else setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // Within a millionth of a unit of the target there is no usable direction, so the rotation
    // stays as it is.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// --- Object ---

Object::Object(World& world, std::string name, uint64_t serial)
    : world_(&world), name_(std::move(name)), serial_(serial), transform_(this) {}

Object::~Object() {
    // Components go first: their destructors may still look at the object.
    components_.clear();
}

void Object::setActive(bool active) {
    // A destroyed object only records the flag; nothing is propagated, so no hooks run.
    if (destroyed_) {
        activeSelf_ = active;
        return;
    }
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = parent() ? parent()->activeInHierarchy() : true;
    world_->propagateActive(*this, parentActive && active);
}

bool Object::persistent() const {
    const Object* o = this;
    while (o->parent()) o = o->parent();
    // Only the root's flag counts, so a root's own setting has no effect while it sits under a
    // parent.
    return o->persistent_;
}

void Object::setPersistent(bool p) {
    Object* o = this;
    while (o->parent()) o = o->parent();
    o->persistent_ = p;
}

Object* Object::findChild(std::string_view path) const {
    Transform* t = transform_.find(path);
    return t ? &t->object() : nullptr;
}

void Object::attach(Component* c) { world_->registerComponent(*c); }

}  // namespace dw
