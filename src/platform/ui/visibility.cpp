/*
 * Decides visibility by walking from an object up to its root, so a parent that is scaled down or
 * faded hides its whole subtree.
 */
#include "platform/ui/visibility.hpp"

#include <cmath>

#include "platform/core/object.hpp"
#include "platform/ui/animator.hpp"

namespace dw {

namespace {
constexpr float kMinScale = 1e-4f;
constexpr float kMinAlpha = 1e-3f;
}  // namespace

float screenAlpha(const Object& object) {
    float alpha = 1;
    for (const Object* o = &object; o; o = o->parent())
        for (auto& c : o->components())
            if (!c->isDestroyed())
                if (auto* a = dynamic_cast<const Animator*>(c.get())) alpha *= a->alpha();
    return alpha;
}

bool visibleOnScreen(const Object& object) {
    if (object.isDestroyed() || !object.activeInHierarchy()) return false;
    for (const Object* o = &object; o; o = o->parent()) {
        // A mirrored widget (negative scale) still counts, as only the size is compared. The
        // negated test makes a NaN scale count as not visible.
        Vec3 s = o->transform().localScale();
        // Screen widgets are flat: only x and y make them vanish.
        if (!(std::fabs(s.x) > kMinScale && std::fabs(s.y) > kMinScale)) return false;
    }
    return screenAlpha(object) > kMinAlpha;
}

}  // namespace dw
