/*
 * Converts points between the world, the viewport and screen pixels, and finds the world's main
 * camera. The conversions share pixelRect(), aspect() and tanHalfFov(), so both directions agree
 * on one rectangle and one angle. Each camera enters the world's Cameras list when it is created;
 * main() and all() read that list and skip entries whose camera is gone.
 */
#include "platform/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/object.hpp"

namespace dw {

namespace {
// Depths closer to zero than this are pushed off it, so points in the camera's plane still project somewhere.
constexpr float kMinDepth = 1e-6f;
}  // namespace

void Camera::onCreate() {
    auto& list = world().service<Cameras>().cameras_;
    // Drop cameras that are gone, so the list does not grow over scene loads.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& r) { return !r; }), list.end());
    // Appending keeps creation order, which decides between several cameras that qualify in
    // main().
    list.emplace_back(this);
}

Vec3 Camera::position() const { return transform().position(); }
Quat Camera::rotation() const { return transform().rotation(); }

// Clamps the two edges, not the size, so a viewport hanging off the screen is cut: x = -0.5 with
// width 1 gives edges 0 and 0.5, the left half.
Rect Camera::pixelRect() const {
    float w = static_cast<float>(world().device().screenWidth());
    float h = static_cast<float>(world().device().screenHeight());
    float x0 = clamp01(viewport.x), y0 = clamp01(viewport.y);
    float x1 = clamp01(viewport.x + viewport.width), y1 = clamp01(viewport.y + viewport.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// The clamp keeps the tangent finite and positive; projectionMatrix() must use the same limits, or
// drawing and picking would disagree.
float Camera::tanHalfFov() const { return std::tan(clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad * 0.5f); }

// Left unnormalised so that z stays 1. With a 90 degree field of view and aspect 2, viewport point
// (1, 1) gives (2, 1, 1).
Vec3 Camera::viewportDirection(float vx, float vy) const {
    float t = tanHalfFov();
    return {(vx * 2 - 1) * t * aspect(), (vy * 2 - 1) * t, 1};
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 local = rotation().inverse() * (world - position());
    float z = local.z;
    // Only the divisor is pushed off zero, keeping its sign; the returned z is the true depth.
    // Behind the camera the divisor is negative, which mirrors x and y, so callers should test z
    // first.
    float d = std::fabs(z) < kMinDepth ? (z < 0 ? -kMinDepth : kMinDepth) : z;
    float t = tanHalfFov();
    float nx = local.x / (d * t * aspect());
    float ny = local.y / (d * t);
    return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec3 v = worldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    Rect r = pixelRect();
    float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
    float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
    // As the direction has z = 1, multiplying by screen.z gives a depth along the forward axis,
    // not a distance along the ray.
    return position() + rotation() * (viewportDirection(vx, vy) * screen.z);
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    Rect r = pixelRect();
    float vx = r.width > 0 ? (screen.x - r.x) / r.width : 0.5f;
    float vy = r.height > 0 ? (screen.y - r.y) / r.height : 0.5f;
    Vec3 dir = rotation() * viewportDirection(vx, vy);
    // The origin uses the direction before normalising, which puts it on the near plane itself.
    return {position() + dir * nearClipPlane, dir.normalized()};
}

Mat4 Camera::worldToCameraMatrix() const {
    // Unit scale keeps the object's own scale out of the view, as in worldToViewportPoint().
    Mat4 view = Mat4::trs(position(), rotation(), Vec3::one()).inverse();
    return Mat4::scaling({1, 1, -1}) * view;
}

Mat4 Camera::projectionMatrix() const {
    return Mat4::perspective(clamp(fieldOfView, 1.0f, 179.0f), aspect(), nearClipPlane, farClipPlane);
}

Camera* Cameras::main() const {
    Camera* fallback = nullptr;
    for (auto& ref : cameras_) {
        Camera* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (c->object().compareTag(Camera::kMainCameraTag)) return c;
        if (!fallback) fallback = c;
    }
    return fallback;
}

std::vector<Camera*> Cameras::all() const {
    std::vector<Camera*> out;
    for (auto& r : cameras_)
        if (Camera* c = r.get()) out.push_back(c);
    return out;
}

}  // namespace dw
