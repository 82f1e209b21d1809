/*
 * Enabled targets add themselves to a list shared through the world, and refresh rebuilds one
 * marker for each of them from the camera's projection.
 */
#include "platform/ui/indicator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/object.hpp"

namespace dw {

void IndicatorTarget::onEnable() { world().service<IndicatorTargets>().targets_.push_back(this); }

// The list holds raw pointers, so a target has to leave it here; the others keep their order.
void IndicatorTarget::onDisable() {
    auto& list = world().service<IndicatorTargets>().targets_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The pointer is good only until the next refresh, which clears the markers.
const OffScreenIndicator::Marker* OffScreenIndicator::markerFor(const IndicatorTarget& target) const {
    for (const Marker& m : markers_)
        if (m.target == &target) return &m;
    return nullptr;
}

void OffScreenIndicator::refresh() {
    markers_.clear();
    Camera* cam = camera.get();
    if (!cam) cam = world().service<Cameras>().main();
    if (!cam) return;
    Rect r = cam->pixelRect();
    Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    float bound = clamp01(screenBoundOffset);
    Vec2 half{r.width * 0.5f * bound, r.height * 0.5f * bound};
    for (IndicatorTarget* t : world().service<IndicatorTargets>().targets()) {
        if (t->isDestroyed()) continue;
        Vec3 world = t->transform().position();
        Vec3 s = cam->worldToScreenPoint(world);
        Marker m;
        m.target = Ref<IndicatorTarget>(t);
        m.distance = distance(world, cam->position());
        // This tests the full camera rectangle, not the inner one, so a target between the two
        // keeps its own screen point.
        m.onScreen = s.z > 0 && s.x >= r.x && s.x <= r.x + r.width && s.y >= r.y && s.y <= r.y + r.height;
        if (m.onScreen) {
            m.position = {s.x, s.y};
        } else {
            Vec2 d{s.x - centre.x, s.y - centre.y};
            // Behind the camera the projection is mirrored through the centre: mirror it back.
            if (s.z <= 0) d = -d;
            if (d.sqrLength() < 1e-12f) d = {0, -1};  // straight behind: point down
            // Finds the factor that stretches the direction to the nearer side of the inner
            // rectangle. On an 800 by 600 screen with a bound of 0.9, half is (360, 270); a
            // direction of (800, 300) gives factors 0.45 and 0.9, and the smaller one puts the
            // marker at (360, 135) from the centre. Infinity takes an axis without movement out of
            // the choice.
            float kx = std::fabs(d.x) > 0 ? half.x / std::fabs(d.x) : INFINITY;
            float ky = std::fabs(d.y) > 0 ? half.y / std::fabs(d.y) : INFINITY;
            float k = std::min(kx, ky);
            m.position = centre + d * k;
            m.angle = std::atan2(d.y, d.x) * kRadToDeg;
            if (m.angle <= -180) m.angle += 360;  // atan2 gives -180 for a direction of (-x, -0)
        }
        markers_.push_back(m);
    }
}

}  // namespace dw
