// A layout rectangle: the screen-space placement of a widget inside its parent's rectangle.
//
// The anchors (0..1 fractions of the parent's rectangle) give a reference region; `anchoredPosition` is the pivot's
// offset from the anchors' reference point and `sizeDelta` how much larger than the anchor region the rectangle
// is. The offsets are the same placement seen from the corners:
//   offsetMin = anchoredPosition - sizeDelta * pivot,  offsetMax = offsetMin + sizeDelta.
// The object's transform carries the third coordinate (anchoredPosition3D.z is its local z).
#pragma once

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/math/math.hpp"

namespace dw {

class Canvas;

class LayoutRect : public Component {
    DW_COMPONENT(LayoutRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    static void describe(Fields<LayoutRect>& f) {
        f.field("anchorMin", &LayoutRect::anchorMin);
        f.field("anchorMax", &LayoutRect::anchorMax);
        f.field("anchoredPosition", &LayoutRect::anchoredPosition);
        f.field("sizeDelta", &LayoutRect::sizeDelta);
        f.field("pivot", &LayoutRect::pivot);
    }

    Vec3 anchoredPosition3D() const;
    void setAnchoredPosition3D(Vec3 p);
    Vec2 offsetMin() const {
        return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
    }
    Vec2 offsetMax() const { return offsetMin() + sizeDelta; }
    // Moving one corner keeps the other where it is.
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);

    // The rectangle in the parent's space, given the parent's rectangle (pivot-independent placement).
    Rect rectIn(const Rect& parent) const;
    // This rectangle in screen space: the parent chain up to the nearest screen-space canvas or object without a
    // LayoutRect, whose rectangle is the screen (0, 0, width, height). A screen-space canvas's own rectangle is the
    // screen.
    Rect screenRect(float screenWidth, float screenHeight) const;
    // The nearest canvas on this object or a parent, or null.
    Canvas* canvas() const;

private:
    static bool isScreenCanvas(const Object& o);
};

}  // namespace dw
