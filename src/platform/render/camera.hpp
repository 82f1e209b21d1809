// Cameras: a view into the world from their object's transform, and the projection between world and screen.
//
// Screen points are pixels with the origin at the lower-left corner of the screen (Device::screenWidth/Height), x to
// the right, y up; a screen point's z is its depth, the distance in front of the camera along its forward axis
// (negative behind it). Viewport points are the same in 0..1 of the camera's viewport.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/math/ray.hpp"

namespace dw {

class Camera : public Component {
    DW_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees, kept within 1..179 by the projection
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect viewport{0, 0, 1, 1};  // the part of the screen it draws into, in 0..1 of the screen
    int depth = 0;              // drawing order among cameras (lower first)
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0};
    // The camera also renders a depth texture, for shaders that read scene depth.
    bool rendersDepthTexture = false;

    Vec3 position() const;
    Quat rotation() const;
    // The viewport in pixels.
    Rect pixelRect() const;
    float aspect() const;  // width over height of the pixel rectangle; 1 when it has no height

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    // The world point at the screen point's pixel position and depth.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // The ray from the near plane through a screen point, pointing away from the camera.
    Ray screenPointToRay(Vec2 screen) const;

    // For the windowed host: camera space looks down -Z (the drawing convention), clip depth -1..1.
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    static void describe(Fields<Camera>& f) {
        f.field("fieldOfView", &Camera::fieldOfView);
        f.field("nearClipPlane", &Camera::nearClipPlane);
        f.field("farClipPlane", &Camera::farClipPlane);
        f.field("depth", &Camera::depth);
        f.field("backgroundColor", &Camera::backgroundColor);
        f.field("rendersDepthTexture", &Camera::rendersDepthTexture);
    }

    // Tag that marks the main camera.
    static constexpr const char* kMainCameraTag = "MainCamera";

protected:
    void onCreate() override;

private:
    float tanHalfFov() const;
    // Camera-space direction (z = 1) through a viewport point.
    Vec3 viewportDirection(float vx, float vy) const;
};

// The world's cameras, for finding the main one.
class Cameras : public WorldService {
public:
    explicit Cameras(World&) {}
    // The first enabled camera on an active object tagged "MainCamera", in creation order; without one, the first
    // enabled camera on an active object; null when there is none.
    Camera* main() const;
    // Every live camera whose object has been active at least once, in creation order.
    std::vector<Camera*> all() const;

private:
    friend class Camera;
    std::vector<Ref<Camera>> cameras_;
};

}  // namespace dw
