// The off-screen indicator: while a marked world target is off screen, a marker at the screen edge points toward it.
// State only; the windowed host draws the markers.
//
// Targets register themselves while they are enabled and shown. Every frame after the updates (onLateUpdate), the
// indicator projects each target with its camera and records one marker per target: on screen, or off screen with
// the point on the edge of the inner screen rectangle in the target's direction and the arrow's angle.
#pragma once

#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/render/camera.hpp"

namespace dw {

// Marks its object as a target of the off-screen indicator (a tutorial point).
class IndicatorTarget : public Component {
    DW_COMPONENT(IndicatorTarget)
public:
    Color color = Color::white();
    bool showArrow = true;  // mark the target at the edge while it is off screen
    bool showBox = false;   // mark it where it is while it is on screen
    static void describe(Fields<IndicatorTarget>& f) {
        f.field("color", &IndicatorTarget::color);
        f.field("showArrow", &IndicatorTarget::showArrow);
        f.field("showBox", &IndicatorTarget::showBox);
    }

protected:
    void onEnable() override;
    void onDisable() override;
};

// The targets currently shown, in the order they were enabled.
class IndicatorTargets : public WorldService {
public:
    explicit IndicatorTargets(World&) {}
    const std::vector<IndicatorTarget*>& targets() const { return targets_; }

private:
    friend class IndicatorTarget;
    std::vector<IndicatorTarget*> targets_;
};

class OffScreenIndicator : public Component {
    DW_COMPONENT(OffScreenIndicator)
public:
    // The camera to project with; null: the main camera.
    Ref<Camera> camera;
    // The inner rectangle markers sit on, as a fraction of the half screen in each direction (0.9: a tenth in).
    float screenBoundOffset = 0.9f;
    static void describe(Fields<OffScreenIndicator>& f) {
        f.field("camera", &OffScreenIndicator::camera);
        f.field("screenBoundOffset", &OffScreenIndicator::screenBoundOffset);
    }

    struct Marker {
        Ref<IndicatorTarget> target;
        bool onScreen = false;
        Vec2 position;    // pixels: the target's screen point on screen, the edge point off screen
        float angle = 0;  // degrees in (-180, 180], counter-clockwise from +x: from the screen centre toward the target
        float distance = 0;  // world units from the camera to the target
    };
    // The markers of the last update, in target order.
    const std::vector<Marker>& markers() const { return markers_; }
    // The marker of a target, or null (not shown, or not updated yet).
    const Marker* markerFor(const IndicatorTarget& target) const;
    // Recomputes the markers now (onLateUpdate does this every frame). Without a camera there are none.
    void refresh();

protected:
    void onLateUpdate() override { refresh(); }

private:
    std::vector<Marker> markers_;
};

}  // namespace dw
