// Screen-space and world-space widgets. The headless host keeps their state; the windowed host draws them.
//
// Screen widgets sit on objects with a LayoutRect under a Canvas. Every UI graphic (labels, images) has a colour and
// a material; whether one can be seen is visibleOnScreen (visibility.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/ui/atlas.hpp"
#include "platform/ui/font.hpp"

namespace dw {

// The root of a tree of screen widgets. A screen-space canvas covers the whole screen: its children's layout
// rectangles are placed within the screen rectangle.
class Canvas : public Component {
    DW_COMPONENT(Canvas)
public:
    enum class RenderMode { screenSpaceOverlay, worldSpace };
    RenderMode renderMode = RenderMode::screenSpaceOverlay;
    int sortingOrder = 0;  // canvases draw in ascending order
    static void describe(Fields<Canvas>& f) {
        f.field("renderMode", &Canvas::renderMode);
        f.field("sortingOrder", &Canvas::sortingOrder);
    }
};
DW_ENUM(Canvas::RenderMode, {"screenSpaceOverlay", Canvas::RenderMode::screenSpaceOverlay},
        {"worldSpace", Canvas::RenderMode::worldSpace})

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
    static void describe(Fields<Label>& f) {
        f.field("text", &Label::text);
        f.field("color", &Label::color);
        f.field("font", &Label::font);
        f.field("bold", &Label::bold);
        f.field("fontSize", &Label::fontSize);
    }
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

    static void describe(Fields<Image>& f) {
        f.field("color", &Image::color);
        f.field("sprite", &Image::sprite);
        f.field("type", &Image::type);
        f.field("fillMethod", &Image::fillMethod);
        f.property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
    }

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
    void setMinValue(float v) { setRange(v, max_); }
    void setMaxValue(float v) { setRange(min_, v); }

    static void describe(Fields<Slider>& f) {
        f.field("interactable", &Slider::interactable);
        f.property("minValue", &Slider::minValue, &Slider::setMinValue);
        f.property("maxValue", &Slider::maxValue, &Slider::setMaxValue);
        f.property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers);
        f.property("value", &Slider::value, &Slider::setValueWithoutNotify);
    }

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
    static void describe(Fields<TextMesh>& f) {
        f.field("text", &TextMesh::text);
        f.field("color", &TextMesh::color);
        f.field("font", &TextMesh::font);
        f.field("bold", &TextMesh::bold);
        f.field("fontSize", &TextMesh::fontSize);
    }
};

DW_ENUM(Image::Type, {"simple", Image::Type::simple}, {"sliced", Image::Type::sliced}, {"tiled", Image::Type::tiled},
        {"filled", Image::Type::filled})
DW_ENUM(Image::FillMethod, {"horizontal", Image::FillMethod::horizontal}, {"vertical", Image::FillMethod::vertical},
        {"radial360", Image::FillMethod::radial360})

// A font in content is its resource path ("Fonts/JapaneseFont"); a picture is its name.
std::string read(const Json& j, Ref<Font>& font, ReadContext& c);
void write(Json& out, const Ref<Font>& font);
std::string read(const Json& j, Sprite& sprite, ReadContext& c);
void write(Json& out, const Sprite& sprite);

}  // namespace dw
