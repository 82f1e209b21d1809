/*
 * Turns anchors, pivot, offset and size into a rectangle, first in the parent's space and then, by
 * recursion up the parent chain, on the screen. The corner offsets are not stored: the two corner
 * setters rewrite sizeDelta and anchoredPosition until the getters give the requested corner.
 */
#include "platform/ui/layout_rect.hpp"

#include "platform/core/object.hpp"
#include "platform/ui/widgets.hpp"

namespace dw {

Vec3 LayoutRect::anchoredPosition3D() const {
    return {anchoredPosition.x, anchoredPosition.y, transform().localPosition().z};
}

void LayoutRect::setAnchoredPosition3D(Vec3 p) {
    anchoredPosition = {p.x, p.y};
    Vec3 lp = transform().localPosition();
    transform().setLocalPosition({lp.x, lp.y, p.z});
}

void LayoutRect::setOffsetMin(Vec2 v) {
    Vec2 d = v - offsetMin();
    sizeDelta -= d;
    // With pivot 0.5, width 100 and position 0 the corners are -50 and 50. Setting the lower one
    // to -30 gives d = 20, width 80 and position 10, so the upper stays at 50.
    anchoredPosition += Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}

void LayoutRect::setOffsetMax(Vec2 v) {
    Vec2 d = v - offsetMax();
    sizeDelta += d;
    anchoredPosition += Vec2{d.x * pivot.x, d.y * pivot.y};
}

Rect LayoutRect::rectIn(const Rect& parent) const {
    float ax0 = parent.x + parent.width * anchorMin.x, ay0 = parent.y + parent.height * anchorMin.y;
    float ax1 = parent.x + parent.width * anchorMax.x, ay1 = parent.y + parent.height * anchorMax.y;
    Vec2 lo = offsetMin(), hi = offsetMax();
    // When both anchors coincide, the size is sizeDelta alone.
    return {ax0 + lo.x, ay0 + lo.y, (ax1 + hi.x) - (ax0 + lo.x), (ay1 + hi.y) - (ay0 + lo.y)};
}

Rect LayoutRect::screenRect(float screenWidth, float screenHeight) const {
    Rect screen{0, 0, screenWidth, screenHeight};
    if (isScreenCanvas(object())) return screen;
    Rect parent = screen;
    if (Object* p = object().parent())
        if (auto* pr = p->getComponent<LayoutRect>()) parent = pr->screenRect(screenWidth, screenHeight);
    return rectIn(parent);
}

bool LayoutRect::isScreenCanvas(const Object& o) {
    auto* c = o.getComponent<Canvas>();
    return c && c->renderMode == Canvas::RenderMode::screenSpaceOverlay;
}

Canvas* LayoutRect::canvas() const {
    for (Object* o = &object(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace dw
