/*
 * Holds the widget logic that needs more than a field: a graphic's private material, a slider's
 * value rules, and the JSON form of fonts and sprites. The slider's changes of value all end in
 * assign, which clamps, compares, stores and then notifies.
 */
#include "platform/ui/widgets.hpp"

#include <nlohmann/json.hpp>

#include "platform/ui/font.hpp"

#include <cmath>

namespace dw {

Material& Graphic::ownMaterial() {
    // The copy is reused only while `material` still points at it. If another material was set
    // since, that one is cloned and the earlier copy is destroyed, so don't keep the returned
    // reference across such a change.
    if (own_ && material.get() == own_.get()) return *own_;
    Material* current = material.get();
    own_ = current ? current->clone() : std::make_unique<Material>(nullptr, "UI Material (Instance)");
    material = Ref<Material>(own_.get());
    return *own_;
}

void Slider::setRange(float minValue, float maxValue) {
    if (!(minValue == minValue) || !(maxValue == maxValue)) return;
    if (maxValue < minValue) std::swap(minValue, maxValue);
    min_ = minValue;
    max_ = maxValue;
    // Value 8 in 0..10 becomes 5 when the range shrinks to 0..5, and listeners are told.
    assign(value_, true);
}

void Slider::setWholeNumbers(bool whole) {
    whole_ = whole;
    assign(value_, true);
}

float Slider::clampValue(float v) const {
    float c = clamp(v, min_, max_);
    return whole_ ? roundHalfEven(c) : c;
}

void Slider::assign(float v, bool notify) {
    if (!(v == v)) return;
    float c = clampValue(v);
    if (c == value_) return;
    // Stored before the calls, so a listener that reads value() or sets the same value again sees
    // no further change.
    value_ = c;
    if (!notify) return;
    // A listener may change the list: call a copy.
    auto listeners = onValueChanged;
    for (auto& f : listeners)
        if (f) f(value_);
}

void Slider::setValue(float v) { assign(v, true); }
void Slider::setValueWithoutNotify(float v) { assign(v, false); }

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::setNormalizedValue(float f) {
    if (!(f == f)) return;
    setValue(min_ + (max_ - min_) * clamp01(f));
}

std::string read(const Json& j, Ref<Font>& font, ReadContext& c) {
    // The returned text is the error; an empty one means success.
    if (j.is_null()) {
        font = nullptr;
        return {};
    }
    if (!j.is_string())
        return "expected a font resource path such as \"Fonts/JapaneseFont\", got " + reflect::describe(j);
    font = c.world().service<Fonts>().load(j.get<std::string>());
    return {};
}

void write(Json& out, const Ref<Font>& font) {
    if (Font* f = font.get()) out = f->path();
    else out = nullptr;
}

std::string read(const Json& j, Sprite& sprite, ReadContext&) {
    if (j.is_null()) {
        sprite = {};
        return {};
    }
    if (!j.is_string()) return "expected a picture name, got " + reflect::describe(j);
    sprite = {};
    sprite.name = j.get<std::string>();
    return {};
}

void write(Json& out, const Sprite& sprite) {
    if (sprite.empty()) out = nullptr;
    else out = sprite.name;
}

}  // namespace dw
