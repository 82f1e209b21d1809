/*
 * Reads a light's orientation from its object's transform on each call, and finds a world's first
 * enabled directional light by scanning.
 */
#include "platform/render/light.hpp"

#include "platform/core/world.hpp"

namespace dw {

Quat Light::rotation() const { return transform().rotation(); }
Vec3 Light::direction() const { return transform().forward(); }

Light* Light::firstDirectional(const World& world) {
    for (Light* l : world.findObjectsOfType<Light>())
        if (l->enabled() && l->type == LightType::directional) return l;
    return nullptr;
}

}  // namespace dw
