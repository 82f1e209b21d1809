// Screen-space and world-space widgets. The headless host keeps their state; the windowed host draws them.
//
// Screen widgets sit on objects with a LayoutRect under a Canvas. Every UI graphic (labels, images) has a colour and
// a material; whether one can be seen is visibleOnScreen (visibility.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/atlas.hpp"
#include "platform/component.hpp"
#include "platform/font.hpp"
#include "platform/material.hpp"
#include "platform/math.hpp"

namespace dw {

// The root of a tree of screen widgets. A screen-space canvas covers the whole screen: its children's layout
// rectangles are placed within the screen rectangle.
class Canvas : public Component {
    DW_COMPONENT(Canvas)
public:
    enum class RenderMode { screenSpaceOverlay, worldSpace };
    RenderMode renderMode = RenderMode::screenSpaceOverlay;
    int sortingOrder = 0;  // canvases draw in ascending order
};

// A UI graphic: something a canvas draws with a colour and a material.
class Graphic : public Component {
    DW_COMPONENT(Graphic)
public:
    Color color = Color::white();
    // The material drawn with; null: the host's default UI material. Not owned (see ownMaterial).
    Ref<Material> material;
    // Receives clicks for buttons on its object.
    bool raycastTarget = true;

    void setAlpha(float a) { color.a = a; }
    // The graphic's own copy of its current material (a blank material when it has none), made on first use and
    // owned by the graphic; `material` then points at it. Setting `material` elsewhere leaves the copy unused.
    Material& ownMaterial();
    // The material that is drawn (`material`, or null for the default).
    Material* currentMaterial() const { return material.get(); }

private:
    std::unique_ptr<Material> own_;
};

// A screen text label.
class Label : public Graphic {
    DW_COMPONENT(Label)
public:
    Label() { color = Color::black(); }
    std::string text;
    // The font resource (Fonts::load("Fonts/JapaneseFont")); null: the default font.
    Ref<Font> font;
    bool bold = false;
    float fontSize = 36;  // pixels
};

// A picture on the screen, optionally drawn only in part (progress and price bars).
class Image : public Graphic {
    DW_COMPONENT(Image)
public:
    enum class Type { simple, sliced, tiled, filled };
    enum class FillMethod { horizontal, vertical, radial360 };
    Sprite sprite;  // empty: a plain rectangle of the colour
    Type type = Type::simple;
    FillMethod fillMethod = FillMethod::horizontal;

    const std::string& spriteName() const { return sprite.name; }
    // How much of a filled image is drawn, 0..1 (values outside are clamped, NaN reads as 0).
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = f == f ? clamp01(f) : 0.0f; }

private:
    float fillAmount_ = 1;
};

// A slider: a value between a minimum and a maximum, shown by a fill (the HUD's progress, settings).
class Slider : public Component {
    DW_COMPONENT(Slider)
public:
    bool interactable = true;
    // Called with the new value each time it changes through setValue or setNormalizedValue.
    std::vector<std::function<void(float)>> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // Sets the range (swapped when given in reverse) and clamps the value into it, notifying a change.
    void setRange(float minValue, float maxValue);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool whole);

    float value() const { return value_; }
    // Clamps into the range (rounds for whole numbers; NaN is ignored) and notifies when the value changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // 0..1 within the range; 0 for an empty range.
    float normalizedValue() const;
    void setNormalizedValue(float f);

private:
    float clampValue(float v) const;
    void assign(float v, bool notify);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

// A text mesh placed in the world (price labels, overhead labels).
class TextMesh : public Component {
    DW_COMPONENT(TextMesh)
public:
    std::string text;
    Color color = Color::white();
    Ref<Font> font;  // null: the default font
    bool bold = false;
    float fontSize = 1;  // world units
};

}  // namespace dw
