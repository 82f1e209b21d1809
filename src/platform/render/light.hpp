// Lights. A light shines along its object's forward axis (directional and spot lights).
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace dw {

class World;

enum class LightType { directional, point, spot, area };

DW_ENUM(LightType, {"directional", LightType::directional}, {"point", LightType::point}, {"spot", LightType::spot},
        {"area", LightType::area})

class Light : public Component {
    DW_COMPONENT(Light)
public:
    LightType type = LightType::point;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;      // world units (point and spot lights)
    float spotAngle = 30;  // degrees (spot lights)

    Quat rotation() const;
    // The direction the light travels in: the object's forward axis.
    Vec3 direction() const;

    static void describe(Fields<Light>& f) {
        f.field("type", &Light::type);
        f.field("color", &Light::color);
        f.field("intensity", &Light::intensity);
        f.field("range", &Light::range);
        f.field("spotAngle", &Light::spotAngle);
    }

    // The first enabled directional light on an active object, in creation order; null when there is none.
    static Light* firstDirectional(const World& world);
};

}  // namespace dw
