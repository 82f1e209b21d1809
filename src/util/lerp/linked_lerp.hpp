// Linked lerping: several values of one visual object move toward their targets so that they arrive together.
//
// Each frame, for the group of values of one object, the owner calls
//   ld.Reset();                       // the frame record starts with a linked portion of 1
//   Portion(values, ld);              // each value lowers the linked portion to what its speed limit allows
//   Lerp(values, ld, canTeleport);    // each value covers that fraction of its remaining distance
// having set the targets beforehand. The value that is slowest for its distance moves at exactly its speed limit;
// the others move proportionally and land in the same frame. A value can instead move at its own speed
// (UnlinkedSpeed), follow without limiting (Unlimited) or stay put (LerpDisabled). Outside a running application
// every value jumps to its target.
//
// The per-frame path allocates nothing: the record is reused and portions are passed by reference.
//
// Encoding: every value writes a nested run; "b" (and "bb" for GraphicAlpha) holds the base class's run. The
// BaseAnyValue run is "ch" (allowChangeParameters) and, when that is set, "eio" (2-vector values only), "lm" (the
// mode as an integer) and "sp" (the speed limit, in SpeedThreshold mode only). A mode number that this version does
// not know is kept and written back, and behaves as LerpDisabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/core/object.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "util/cfg/cfg.hpp"
#include "util/lerp/iterable.hpp"
#include "util/lerp/mb_math.hpp"
#include "util/lerp/shader_property.hpp"

namespace util {

enum class LerpSpeedMode : int32_t {
    SpeedThreshold = 0,  // the speed limit takes part in the linked portion; moves by the linked portion
    Unlimited = 1,       // moves by the linked portion without limiting it
    LerpDisabled = 2,    // does not move
    UnlinkedSpeed = 3,   // moves at its own speed limit, ignoring the linked portion
};

// The frame record of one group of linked values (one per animated object, reused every frame).
class LerpData {
public:
    float linkedPortion = 1;    // fraction of the remaining distance every linked value covers this frame, 0..1
    float teleportPortion = 0;  // lower bound on the portion when a lerp may teleport; set by the owner
    float _minPortion = 1;      // smallest portion wanted by a value moving at its own speed this frame
    int _resets = 0;            // number of Reset calls (shown by the inspector)
    // Name of the value that last lowered (or confirmed) the linked portion; kept across Reset.
    std::string dominantParameter = "None";

    void Reset() {
        linkedPortion = 1;
        teleportPortion = 0;
        _minPortion = 1;
        ++_resets;
    }
    float Portion(bool canTeleport) const {
        return canTeleport && teleportPortion > linkedPortion ? teleportPortion : linkedPortion;
    }
    // The smaller of _minPortion and linkedPortion.
    float MinPortion() const { return _minPortion < linkedPortion ? _minPortion : linkedPortion; }
    // Lowers _minPortion to `value` when smaller.
    void MinPortion(float value) {
        if (value < _minPortion) _minPortion = value;
    }
    const std::string& ToString() const { return dominantParameter; }
};

class ILinkedLerping {
public:
    virtual ~ILinkedLerping() = default;
    virtual void Portion(LerpData& ld) = 0;
    virtual void Lerp(LerpData& ld, bool canTeleport) = 0;
};

class IManageFading {
public:
    virtual ~IManageFading() = default;
    virtual void FadeAway() = 0;
    virtual bool TryFadeIn() = 0;
};

namespace LinkedLerp {

class BaseAnyValue : public AbstractCfg, public ILinkedLerping {
public:
    LerpSpeedMode lerpMode = LerpSpeedMode::SpeedThreshold;
    bool easeInOut = false;
    // Whether the value was applied since it was made (or since its value was set directly): until then a Lerp
    // writes the driven object even when it is already at the target, to bring it in line with the stored state.
    bool defaultSet = false;
    float speedLimit = 1;               // units of the value per second
    bool allowChangeParameters = true;  // the stored text carries the mode, speed and target

    void Lerp(LerpData& ld, bool canTeleport) override;
    void Portion(LerpData& ld) override;
    // Takes part in the linked portion: SpeedThreshold mode while the application runs.
    virtual bool UsingLinkedThreshold() const;
    // Moves at all: a mode other than LerpDisabled (and other than one this version does not know).
    virtual bool Enabled() const;
    virtual bool EaseInOutImplemented() const { return false; }
    virtual std::string_view Name() const = 0;
    // Moves the value by `linkedPortion` (clamped to 0..1); false when there was nothing to do.
    virtual bool LerpInternal(float linkedPortion) = 0;
    // Lowers `linkedPortion` to what the speed limit allows (MbMath::SpeedToMinPortion).
    virtual bool Portion(float& linkedPortion) = 0;

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;

protected:
    // The portion Lerp applies (its step 2).
    float LerpPortion(const LerpData& ld, bool canTeleport);
    // Hands the nested run of a base class to that class's reader.
    template <class F>
    static void DecodeBase(std::string_view data, std::string_view tag, F&& decode) {
        DecodeExtensions::Decode_Base(data, DecodeDelegate(std::forward<F>(decode)), nullptr, tag);
    }
    static bool Playing() { return MbMath::FrameClock::Playing(); }
};

// --- 2-vectors: layout rectangles ---

class BaseVector2Lerp : public BaseAnyValue {
public:
    dw::Vec2 targetValue;
    float _easePortion = 0.1f;  // speed factor of ease in and out, 0.1..1

    BaseVector2Lerp() { lerpMode = LerpSpeedMode::LerpDisabled; }

    virtual dw::Vec2 CurrentValue() const = 0;
    virtual void CurrentValue(dw::Vec2 value) = 0;

    bool UsingLinkedThreshold() const override;
    bool EaseInOutImplemented() const override { return true; }
    bool LerpInternal(float linkedPortion) override;
    using BaseAnyValue::Portion;
    bool Portion(float& linkedPortion) override;

    // "t" is the current value; reading it sets the target.
    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;

protected:
    // Portion(float&) from a current value already read.
    bool PortionAt(dw::Vec2 current, float& linkedPortion);
};

class RectangleTransformAnchoredPositionValue : public BaseVector2Lerp {
public:
    dw::CachedRef<dw::LayoutRect> rectTransform;

    explicit RectangleTransformAnchoredPositionValue(dw::LayoutRect* rect = nullptr, float speed = 1)
        : rectTransform(rect) {
        speedLimit = speed;
    }
    std::string_view Name() const override { return "Anchored Position"; }
    bool Enabled() const override { return BaseVector2Lerp::Enabled() && rectTransform; }
    // The rectangle's anchored position, or the target without a rectangle.
    dw::Vec2 CurrentValue() const override;
    void CurrentValue(dw::Vec2 value) override;
    // As the base class's, reaching the rectangle once.
    void Lerp(LerpData& ld, bool canTeleport) override;
    void Portion(LerpData& ld) override;
    using BaseVector2Lerp::Portion;
    bool LerpInternal(float linkedPortion) override;

protected:
    // The part of the rectangle driven.
    virtual dw::Vec2& Field(dw::LayoutRect& rect) const { return rect.anchoredPosition; }

private:
    bool moveOn(dw::LayoutRect* rect, float linkedPortion);
};

class RectangleTransformWidthHeight : public RectangleTransformAnchoredPositionValue {
public:
    using RectangleTransformAnchoredPositionValue::RectangleTransformAnchoredPositionValue;
    std::string_view Name() const override { return "Width Height"; }

protected:
    // The rectangle's size.
    dw::Vec2& Field(dw::LayoutRect& rect) const override { return rect.sizeDelta; }
};

// --- floats ---

class BaseFloatLerp : public BaseAnyValue {
public:
    virtual float TargetValue() const = 0;
    virtual void TargetValue(float value) = 0;
    virtual float Value() const = 0;
    virtual void Value(float value) = 0;
    virtual bool CanLerp() const { return true; }

    bool LerpInternal(float linkedPortion) override;
    using BaseAnyValue::Portion;
    bool Portion(float& linkedPortion) override;

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// A float held by the value itself.
class FloatValue : public BaseFloatLerp {
public:
    std::string _name = "Float value";
    float targetValue = 0;
    // An editing range (stored).
    bool minMax = false;
    float min = 0, max = 1;
    float value = 0;

    FloatValue() = default;
    explicit FloatValue(std::string name) : _name(std::move(name)) {}
    FloatValue(std::string name, float startValue)
        : _name(std::move(name)), targetValue(startValue), value(startValue) {}
    FloatValue(std::string name, float startValue, float lerpSpeed) : FloatValue(std::move(name), startValue) {
        speedLimit = lerpSpeed;
    }
    FloatValue(std::string name, float startValue, float lerpSpeed, float min, float max)
        : FloatValue(std::move(name), startValue, lerpSpeed) {
        minMax = true;
        this->min = min;
        this->max = max;
    }

    std::string_view Name() const override { return _name; }
    float TargetValue() const override { return targetValue; }
    void TargetValue(float v) override { targetValue = v; }
    float Value() const override { return value; }
    void Value(float v) override { value = v; }

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// The alpha of a UI graphic's colour.
class GraphicAlpha : public BaseFloatLerp {
public:
    float targetValue = 0;
    bool setZeroOnStart = true;

    GraphicAlpha() = default;
    explicit GraphicAlpha(dw::Graphic* graphic) { Graphic(graphic); }

    dw::Graphic* Graphic() const { return graphic.get(); }
    // Holds the graphic; when setZeroOnStart is set and the value was never applied, sets its alpha to 0 and marks
    // the value applied.
    void Graphic(dw::Graphic* g);

    std::string_view Name() const override { return "Graphic Alpha"; }
    float TargetValue() const override { return targetValue; }
    void TargetValue(float v) override { targetValue = v; }
    // The graphic's alpha, or the target without a graphic.
    float Value() const override;
    void Value(float v) override;

    CfgEncoder Encode() const override;
    // After a whole text: the graphic's alpha becomes 0 when setZeroOnStart is set and the value was never applied.
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;

private:
    dw::Ref<dw::Graphic> graphic;
};

// A cross-fade between queued textures on a material: [0] the texture shown ("_MainTex_Current"), [1] the texture
// faded to ("_Next_MainTex"), [2] one texture queued after it. The float is the fade position ("_Transition": 0 shows
// the current texture, 1 the next); reaching 1 moves the queue on, and the target is the queue's length - 1.
class BaseMaterialTextureTransition : public BaseFloatLerp {
public:
    enum class OnStart : int32_t { Nothing = 0, ClearTexture = 1, LoadCurrent = 2 };

    float _portion = 0;  // the fade position
    ShaderProperty::FloatValue* transitionProperty = &CustomShaderParameters::TransitionPortion();
    ShaderProperty::TextureValue* currentTexturePrTextureValue = &CustomShaderParameters::CurrentTexture();
    ShaderProperty::TextureValue* nextTexturePrTextureValue = &CustomShaderParameters::NextTexture();
    OnStart _onStart = OnStart::Nothing;
    std::vector<dw::Ref<dw::Texture>> _targetTextures;

    BaseMaterialTextureTransition() { _targetTextures.reserve(3); }

    // The material faded on, or null.
    virtual dw::Material* Material() = 0;

    // The last queued texture, or null.
    dw::Texture* TargetTexture() const;
    // Queues a texture to fade to (see the .cpp for the queue's rules); nothing for null or without a material.
    void TargetTexture(dw::Texture* texture);

    float TargetValue() const override;
    void TargetValue(float) override {}  // follows from the queue
    float Value() const override { return _portion; }
    // Sets the fade position, moving the queue on for every whole step past 1, and writes "_Transition".
    void Value(float v) override;

    CfgEncoder Encode() const override;
    // Starts from OnStart::Nothing; after the entries, ClearTexture clears the material's textures and the queue.
    void Decode(std::string_view data) override;
    bool Decode(std::string_view tg, std::string_view data) override;
};

class GraphicMaterialTextureTransition : public BaseMaterialTextureTransition {
public:
    explicit GraphicMaterialTextureTransition(float speed = 1) { speedLimit = speed; }

    dw::Graphic* Graphic() const { return _graphic.get(); }
    // Holds another graphic and, while the application runs, gives it its own copy of its material.
    void Graphic(dw::Graphic* graphic);

    std::string_view Name() const override { return "Texture Transition"; }
    dw::Material* Material() override;

private:
    dw::Ref<dw::Graphic> _graphic;
};

class RendererMaterialTextureTransition : public BaseMaterialTextureTransition {
public:
    explicit RendererMaterialTextureTransition(dw::Renderer* renderer = nullptr, float speed = 1) {
        speedLimit = speed;
        Renderer(renderer);
    }

    dw::Renderer* Renderer() const { return _graphic.get(); }
    // Holds another renderer and, while the application runs, gives it its own copy of its material.
    void Renderer(dw::Renderer* renderer);

    std::string_view Name() const override { return "Renderer Texture Transition"; }
    // The renderer's own material while the application runs, its shared one otherwise.
    dw::Material* Material() override;

private:
    dw::Ref<dw::Renderer> _graphic;
};

// --- colours ---

class BaseColorValue : public BaseAnyValue {
public:
    dw::Color targetValue{1, 1, 1, 1};

    virtual dw::Color Value() const = 0;
    virtual void Value(dw::Color value) = 0;

    std::string_view Name() const override { return "Color"; }
    bool LerpInternal(float linkedPortion) override;
    using BaseAnyValue::Portion;
    bool Portion(float& linkedPortion) override;

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// A colour held by the value itself.
class ColorValue : public BaseColorValue {
public:
    std::string _name = "Float value";
    dw::Color currentValue{0, 0, 0, 0};

    ColorValue() = default;
    explicit ColorValue(std::string name) : _name(std::move(name)) {}

    dw::Color Value() const override { return currentValue; }
    void Value(dw::Color v) override { currentValue = v; }
};

// A UI graphic's colour.
class GraphicColor : public BaseColorValue {
public:
    dw::CachedRef<dw::Graphic> graphic;

    GraphicColor() = default;
    explicit GraphicColor(dw::Graphic* g) : graphic(g) {}

    std::string_view Name() const override { return "Graphic Color"; }
    // The graphic's colour, or the target without a graphic.
    dw::Color Value() const override;
    void Value(dw::Color v) override;
    // As the colour rule says, reaching the graphic once.
    bool LerpInternal(float linkedPortion) override;
    using BaseColorValue::Portion;
    bool Portion(float& linkedPortion) override;
    // As BaseAnyValue's, without the calls between.
    void Portion(LerpData& ld) override;
    void Lerp(LerpData& ld, bool canTeleport) override;
};

// --- transforms ---

// A transform's local position; the base of the world position and local scale values, which read and write
// another part of the transform.
class TransformLocalPosition : public BaseAnyValue {
public:
    dw::CachedRef<dw::Transform> transform;
    dw::Vec3 targetValue;

    explicit TransformLocalPosition(dw::Transform* t = nullptr, float speed = 1) : transform(t) { speedLimit = speed; }

    // The transform must be present.
    dw::Vec3 Value() const { return Read(*transform); }
    void Value(dw::Vec3 value) { Write(*transform, value); }

    std::string_view Name() const override { return "Local Position"; }
    bool Enabled() const override { return BaseAnyValue::Enabled() && transform; }
    // Without a transform the value takes no part (the portion is left alone).
    bool Portion(float& linkedPortion) override;
    // As BaseAnyValue's, without the calls between.
    void Portion(LerpData& ld) override;
    // As BaseAnyValue's, reaching the transform once.
    void Lerp(LerpData& ld, bool canTeleport) override;
    bool LerpInternal(float linkedPortion) override;

protected:
    virtual dw::Vec3 Read(const dw::Transform& t) const { return t.localPosition(); }
    virtual void Write(dw::Transform& t, dw::Vec3 value) const { t.setLocalPosition(value); }

private:
    bool moveOn(dw::Transform& t, float linkedPortion);
};

class TransformPosition : public TransformLocalPosition {
public:
    using TransformLocalPosition::TransformLocalPosition;
    std::string_view Name() const override { return "Position"; }

protected:
    dw::Vec3 Read(const dw::Transform& t) const override { return t.position(); }
    void Write(dw::Transform& t, dw::Vec3 value) const override { t.setPosition(value); }
};

class TransformLocalScale : public TransformLocalPosition {
public:
    using TransformLocalPosition::TransformLocalPosition;
    std::string_view Name() const override { return "Local Scale"; }

protected:
    dw::Vec3 Read(const dw::Transform& t) const override { return t.localScale(); }
    void Write(dw::Transform& t, dw::Vec3 value) const override { t.setLocalScale(value); }
};

// --- material parameters ---

// A material parameter, driven through a shader property wrapper that keeps the current value. The material is
// `material` when present, else the renderer's (its own copy while the application runs, its shared one
// otherwise); without either, the value is written as a global shader value of that name.
class BaseShaderValue : public BaseAnyValue {
public:
    dw::CachedRef<dw::Material> material;
    dw::CachedRef<dw::Renderer> rendy;
    // The display name; the constructors give the parameter name to the wrapper only.
    std::string name;

    std::string_view Name() const override { return name; }
    std::string_view DisplayName() const { return name; }
    void DisplayName(std::string value) { name = std::move(value); }

    dw::Material* Material() const;
    // Writes the current value to Material().
    void Set() { Set(Material()); }
    virtual void Set(dw::Material* material) = 0;
    virtual bool LerpSubInternal(float portion) = 0;
    bool LerpInternal(float linkedPortion) override;
};

class MaterialFloat : public BaseShaderValue {
public:
    ShaderProperty::FloatValue _property;
    float targetValue = 0;

    MaterialFloat(std::string parameterName, float startValue, float startSpeed, dw::Renderer* renderer,
                  dw::Material* material);

    float Value() const { return _property.lastValue; }
    // Also marks the value unapplied, so the next Lerp writes the parameter even at the target.
    void Value(float v) {
        _property.lastValue = v;
        defaultSet = false;
    }

    using BaseAnyValue::Portion;
    bool Portion(float& linkedPortion) override;
    // As BaseAnyValue's, without the calls between.
    void Portion(LerpData& ld) override;
    void Lerp(LerpData& ld, bool canTeleport) override;
    bool LerpSubInternal(float portion) override;
    using BaseShaderValue::Set;
    void Set(dw::Material* material) override;
};

class MaterialColor : public BaseShaderValue {
public:
    ShaderProperty::ColorValue _property;
    dw::Color targetValue{0, 0, 0, 0};

    MaterialColor(std::string parameterName, dw::Color startColor, float startSpeed, dw::Material* material,
                  dw::Renderer* renderer);

    dw::Color Value() const { return _property.lastValue; }
    // Also marks the value unapplied, so the next Lerp writes the parameter even at the target.
    void Value(dw::Color v) {
        _property.lastValue = v;
        defaultSet = false;
    }

    using BaseAnyValue::Portion;
    bool Portion(float& linkedPortion) override;
    bool LerpSubInternal(float portion) override;
    using BaseShaderValue::Set;
    void Set(dw::Material* material) override;
};

}  // namespace LinkedLerp

// The frame calls over a list or array of values, in order. Elements may be values, pointers, references
// (dw::Ref) or smart pointers; absent elements, and components marked destroyed, are skipped, and an absent (null)
// collection does nothing.
namespace LinkedLerpingExtensions {

namespace detail {
// The value's own frame calls: straight through a library value's class (no adjustment to the interface).
template <class T>
auto& lerping(T& v) {
    if constexpr (std::is_base_of_v<LinkedLerp::BaseAnyValue, T>) return static_cast<LinkedLerp::BaseAnyValue&>(v);
    else return static_cast<ILinkedLerping&>(v);
}

template <class E>
auto* present(E& e) {
    auto* p = [&] {
        if constexpr (std::is_pointer_v<E>) return e;
        else if constexpr (requires { e.get(); }) return e.get();
        else return &e;
    }();
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
    if constexpr (std::is_base_of_v<dw::Component, T>)
        if (p && p->isDestroyed()) return decltype(p)(nullptr);
    return p;
}
}  // namespace detail

// The frame time is read once for the whole list.
template <Iterable C>
void Portion(C&& list, LerpData& ld) {
    MbMath::FrameClock clock;
    for (auto& e : list)
        if (auto* v = detail::present(e)) detail::lerping(*v).Portion(ld);
}
template <Iterable C>
void Portion(C* list, LerpData& ld) {
    if (list) Portion(*list, ld);
}

template <Iterable C>
void Lerp(C&& list, LerpData& ld, bool canTeleport) {
    MbMath::FrameClock clock;
    for (auto& e : list)
        if (auto* v = detail::present(e)) detail::lerping(*v).Lerp(ld, canTeleport);
}
template <Iterable C>
void Lerp(C* list, LerpData& ld, bool canTeleport) {
    if (list) Lerp(*list, ld, canTeleport);
}

template <Iterable C>
void FadeAway(C&& list) {
    for (auto& e : list)
        if (auto* v = detail::present(e)) static_cast<IManageFading&>(*v).FadeAway();
}
template <Iterable C>
void FadeAway(C* list) {
    if (list) FadeAway(*list);
}

// Asks every element, also after one said yes; true when any did.
template <Iterable C>
bool TryFadeIn(C&& list) {
    bool any = false;
    for (auto& e : list)
        if (auto* v = detail::present(e))
            if (static_cast<IManageFading&>(*v).TryFadeIn()) any = true;
    return any;
}
template <Iterable C>
bool TryFadeIn(C* list) {
    return list && TryFadeIn(*list);
}

}  // namespace LinkedLerpingExtensions

}  // namespace util
