// Shader property wrappers: one named shader parameter (float, colour, 4-vector, 4x4 matrix or texture) with its
// identifier looked up once and the last value written through it. They write and read the parameter on a material,
// on a renderer's parameter block or as a global shader value, and are encodable so a configuration can name the
// parameters it drives. Also: shader tags (a tag name, a tag name with an expected value) and the shared wrappers
// that texture cross-fades use.
//
// Encoding: "n" = the name (always), "nm" = "y" when the parameter is a global one. A texture wrapper writes "b" =
// that run nested, then "tgs" = its usage tags; "_Next_MainTex" is "b|19|n|13|_Next_MainTex||tgs|0||".
//
// The shared instances (CustomShaderParameters, ShaderTags) are made on first use and live for the process; they
// are written by whoever uses them, from the frame loop's thread only.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/renderer.hpp"
#include "util/cfg/cfg.hpp"

namespace util {

namespace ShaderProperty {

class BaseShaderPropertyIndex : public AbstractCfg {
public:
    int id = 0;  // the parameter's identifier (dw::shaderPropertyId); 0 without a name
    // The parameter's name; empty for a wrapper made without one (an absent name and an empty one are the same).
    std::string _name;
    bool nonMaterialProperty = false;  // used as a global shader value, not on materials

    BaseShaderPropertyIndex() = default;
    explicit BaseShaderPropertyIndex(std::string name);
    BaseShaderPropertyIndex(std::string name, bool nonMaterial);

    // Looks the identifier up again from `_name`.
    void UpdateIndex() { id = dw::shaderPropertyId(_name); }

    // Another wrapper (of any kind): the same identifier.
    bool Equals(const BaseShaderPropertyIndex& other) const { return id == other.id; }
    // Any text: the name, compared ordinally.
    bool Equals(std::string_view text) const { return _name == text; }
    bool operator==(const BaseShaderPropertyIndex& other) const { return Equals(other); }
    bool operator==(std::string_view text) const { return Equals(text); }
    int GetHashCode() const { return id; }
    const std::string& ToString() const { return _name; }
    virtual std::string_view DisplayName() const { return _name; }
    // The inspector's entry for this wrapper; the inspector has no interface yet, so it shows and changes nothing.
    virtual bool Inspect() { return false; }

    // Writes `lastValue` to the material's / block's parameter of this identifier.
    virtual void SetOn(dw::Material& material) = 0;
    virtual void SetOn(dw::ParameterBlock& block) = 0;
    // Reads the renderer's block for that material slot, applies SetOn(block) and stores it back. Nothing for null.
    dw::Renderer* SetOn(dw::Renderer* renderer, int materialIndex);

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// A wrapper of a parameter of kind T. A texture wrapper keeps its last texture as a reference that reads as absent
// once the texture is freed.
template <class T>
class ShaderPropertyIndexGeneric : public BaseShaderPropertyIndex {
public:
    using Value = T;
    using Stored = std::conditional_t<std::is_pointer_v<T>, dw::Ref<std::remove_pointer_t<T>>, T>;
    Stored lastValue{};  // the last value written through the wrapper

    using BaseShaderPropertyIndex::BaseShaderPropertyIndex;
    using BaseShaderPropertyIndex::SetOn;

    // The material's current value of the parameter.
    virtual T Get(const dw::Material& material) const = 0;
    // The global shader value of the parameter. Setting it records it as `lastValue` only for the float wrapper.
    virtual T GlobalValue() const = 0;
    virtual void GlobalValue(T value) = 0;
    void SetGlobal(T value) { GlobalValue(value); }
    T GetGlobal(T /*unused*/) const { return GlobalValue(); }

    // lastValue = value; then SetOn(*material) when there is a material.
    dw::Material* SetOn(dw::Material* material, T value) {
        lastValue = value;
        if (material) SetOn(*material);
        return material;
    }
    // lastValue = value; then SetOn(renderer, 0).
    dw::Renderer* SetOn(dw::Renderer* renderer, T value) {
        lastValue = value;
        return SetOn(renderer, 0);
    }
    void SetOn(dw::ParameterBlock& block, T value) {
        lastValue = value;
        SetOn(block);
    }

    T last() const {
        if constexpr (std::is_pointer_v<T>) return lastValue.get();
        else return lastValue;
    }
};

class FloatValue : public ShaderPropertyIndexGeneric<float> {
public:
    using ShaderPropertyIndexGeneric::GlobalValue;
    using ShaderPropertyIndexGeneric::SetOn;
    using ShaderPropertyIndexGeneric::ShaderPropertyIndexGeneric;
    void SetOn(dw::Material& material) override { material.setFloat(id, lastValue); }
    void SetOn(dw::ParameterBlock& block) override { block.setFloat(id, lastValue); }
    float Get(const dw::Material& material) const override { return material.getFloat(id); }
    float GlobalValue() const override { return dw::shaderGlobals().getFloat(id); }
    void GlobalValue(float value) override {
        lastValue = value;
        dw::shaderGlobals().setFloat(id, value);
    }
};

class ColorValue : public ShaderPropertyIndexGeneric<dw::Color> {
public:
    // Without a name or with the name alone: mid grey.
    ColorValue() { lastValue = kMidGrey; }
    explicit ColorValue(std::string name) : ShaderPropertyIndexGeneric(std::move(name)) { lastValue = kMidGrey; }
    ColorValue(std::string name, bool nonMaterial) : ShaderPropertyIndexGeneric(std::move(name), nonMaterial) {
        lastValue = dw::Color::clear();
    }
    ColorValue(std::string name, dw::Color startingColor) : ShaderPropertyIndexGeneric(std::move(name)) {
        lastValue = startingColor;
    }
    using ShaderPropertyIndexGeneric::GlobalValue;
    using ShaderPropertyIndexGeneric::SetOn;
    void SetOn(dw::Material& material) override { material.setColor(id, lastValue); }
    void SetOn(dw::ParameterBlock& block) override { block.setColor(id, lastValue); }
    dw::Color Get(const dw::Material& material) const override { return material.getColor(id); }
    dw::Color GlobalValue() const override { return dw::shaderGlobals().getColor(id); }
    void GlobalValue(dw::Color value) override { dw::shaderGlobals().setColor(id, value); }

private:
    static constexpr dw::Color kMidGrey{0.5f, 0.5f, 0.5f, 1};
};

class VectorValue : public ShaderPropertyIndexGeneric<dw::Vec4> {
public:
    using ShaderPropertyIndexGeneric::GlobalValue;
    using ShaderPropertyIndexGeneric::SetOn;
    using ShaderPropertyIndexGeneric::ShaderPropertyIndexGeneric;
    void SetOn(dw::Material& material) override { material.setVector(id, lastValue); }
    void SetOn(dw::ParameterBlock& block) override { block.setVector(id, lastValue); }
    dw::Vec4 Get(const dw::Material& material) const override { return material.getVector(id); }
    dw::Vec4 GlobalValue() const override { return dw::shaderGlobals().getVector(id); }
    void GlobalValue(dw::Vec4 value) override { dw::shaderGlobals().setVector(id, value); }
};

class MatrixValue : public ShaderPropertyIndexGeneric<dw::Mat4> {
public:
    using ShaderPropertyIndexGeneric::GlobalValue;
    using ShaderPropertyIndexGeneric::SetOn;
    using ShaderPropertyIndexGeneric::ShaderPropertyIndexGeneric;
    void SetOn(dw::Material& material) override { material.setMatrix(id, lastValue); }
    void SetOn(dw::ParameterBlock& block) override { block.setMatrix(id, lastValue); }
    dw::Mat4 Get(const dw::Material& material) const override { return material.getMatrix(id); }
    dw::Mat4 GlobalValue() const override { return dw::shaderGlobals().getMatrix(id); }
    void GlobalValue(dw::Mat4 value) override { dw::shaderGlobals().setMatrix(id, value); }
};

class TextureValue : public ShaderPropertyIndexGeneric<dw::Texture*> {
public:
    std::vector<std::string> _usageTags;

    using ShaderPropertyIndexGeneric::ShaderPropertyIndexGeneric;
    TextureValue(std::string name, std::string_view tag) : ShaderPropertyIndexGeneric(std::move(name)) {
        AddUsageTag(tag);
    }
    TextureValue(std::string name, const char* tag) : TextureValue(std::move(name), std::string_view(tag)) {}

    using ShaderPropertyIndexGeneric::GlobalValue;
    using ShaderPropertyIndexGeneric::SetOn;
    void SetOn(dw::Material& material) override { material.setTexture(id, lastValue.get()); }
    void SetOn(dw::ParameterBlock& block) override { block.setTexture(id, lastValue.get()); }
    dw::Texture* Get(const dw::Material& material) const override { return material.getTexture(id); }
    dw::Texture* GlobalValue() const override { return dw::shaderGlobals().getTexture(id); }
    void GlobalValue(dw::Texture* value) override { dw::shaderGlobals().setTexture(id, value); }

    // Adds the tag unless present; chains.
    TextureValue& AddUsageTag(std::string_view tag);
    bool HasUsageTag(std::string_view tag) const;

    // The texture's offset / tiling on the material; (0, 0) / (1, 1) without a material.
    dw::Vec2 GetOffset(const dw::Material* material) const;
    dw::Vec2 GetTiling(const dw::Material* material) const;
    // Nothing without a material.
    void SetOffset(dw::Material* material, dw::Vec2 value) const;
    void SetTiling(dw::Material* material, dw::Vec2 value) const;

    CfgEncoder Encode() const override;
    bool Decode(std::string_view tg, std::string_view data) override;
    using AbstractCfg::Decode;
};

// --- helpers, material first ---

// The material is present and has a parameter of the property's identifier.
bool Has(const dw::Material* material, const BaseShaderPropertyIndex& property);
// Writes the property's last value.
inline dw::Material& Set(dw::Material& material, BaseShaderPropertyIndex& property) {
    property.SetOn(material);
    return material;
}
template <class T>
dw::Material* Set(dw::Material* material, ShaderPropertyIndexGeneric<T>& property, std::type_identity_t<T> value) {
    return property.SetOn(material, value);
}
inline dw::ParameterBlock& Set(dw::ParameterBlock& block, BaseShaderPropertyIndex& property) {
    property.SetOn(block);
    return block;
}
template <class T>
dw::ParameterBlock& Set(dw::ParameterBlock& block, ShaderPropertyIndexGeneric<T>& property,
                        std::type_identity_t<T> value) {
    property.SetOn(block, value);
    return block;
}
template <class T>
dw::Renderer* Set(dw::Renderer* renderer, ShaderPropertyIndexGeneric<T>& property, std::type_identity_t<T> value) {
    return property.SetOn(renderer, value);
}
template <class T>
T Get(const dw::Material& material, const ShaderPropertyIndexGeneric<T>& property) {
    return property.Get(material);
}
inline dw::Vec2 GetOffset(const dw::Material* material, const TextureValue& property) {
    return property.GetOffset(material);
}
inline dw::Vec2 GetTiling(const dw::Material* material, const TextureValue& property) {
    return property.GetTiling(material);
}
inline void SetOffset(dw::Material* material, const TextureValue& property, dw::Vec2 value) {
    property.SetOffset(material, value);
}
inline void SetTiling(dw::Material* material, const TextureValue& property, dw::Vec2 value) {
    property.SetTiling(material, value);
}

}  // namespace ShaderProperty

// A tag that a shader declares (string key-value pairs such as "Queue" = "Transparent").
class ShaderTag {
public:
    std::string tag;

    ShaderTag() = default;
    explicit ShaderTag(std::string name) : tag(std::move(name)) {}

    // The material is present and its own shader's value of the tag (no fallback search) is not empty.
    bool Has(const dw::Material* material) const;
    // The material's value of the tag; `defaultValue` when it has none (or there is no material).
    std::string Get(const dw::Material* material, bool searchFallBacks, std::string_view defaultValue = {}) const;
    // The value of the tag named `prefix` followed by `tag` (default "").
    std::string Get(const dw::Material* material, std::string_view prefix, bool searchFallBacks) const;
    // The same with the property's name as prefix.
    std::string Get(const dw::Material* material, const ShaderProperty::BaseShaderPropertyIndex& property,
                    bool searchFallBacks) const;
};

// A shader tag with the value it is expected to have.
class ShaderTagValue {
public:
    ShaderTag tag;
    std::string value;

    ShaderTagValue(std::string value, ShaderTag tag) : tag(std::move(tag)), value(std::move(value)) {}

    // `value` equals the material's value of the tag (default ""), ordinal comparison; false without a material.
    bool Has(const dw::Material* material, bool searchFallBacks) const;
    // The same for the tag prefixed with the property's name.
    bool Has(const dw::Material* material, const ShaderProperty::BaseShaderPropertyIndex& property,
             bool searchFallBacks) const;
};

// The tag operations with the material first.
namespace ShaderTagExtensions {
inline bool Has(const dw::Material* material, const ShaderTag& tag) { return tag.Has(material); }
inline std::string Get(const dw::Material* material, const ShaderTag& tag, bool searchFallBacks,
                       std::string_view defaultValue = {}) {
    return tag.Get(material, searchFallBacks, defaultValue);
}
inline std::string Get(const dw::Material* material, const ShaderTag& tag, std::string_view prefix,
                       bool searchFallBacks) {
    return tag.Get(material, prefix, searchFallBacks);
}
inline std::string Get(const dw::Material* material, const ShaderTag& tag,
                       const ShaderProperty::BaseShaderPropertyIndex& property, bool searchFallBacks) {
    return tag.Get(material, property, searchFallBacks);
}
inline bool Has(const dw::Material* material, const ShaderTagValue& tagValue, bool searchFallBacks) {
    return tagValue.Has(material, searchFallBacks);
}
inline bool Has(const dw::Material* material, const ShaderTagValue& tagValue,
                const ShaderProperty::BaseShaderPropertyIndex& property, bool searchFallBacks) {
    return tagValue.Has(material, property, searchFallBacks);
}
}  // namespace ShaderTagExtensions

// The wrappers that texture cross-fades rely on (the blending shader reads these names).
class CustomShaderParameters {
public:
    static ShaderProperty::VectorValue& ImageProjectionPosition();  // "_imgProjPos"
    static ShaderProperty::TextureValue& NextTexture();             // "_Next_MainTex": the texture faded to
    static ShaderProperty::TextureValue& CurrentTexture();          // "_MainTex_Current": the texture shown
    static ShaderProperty::FloatValue& TransitionPortion();         // "_Transition": 0 current .. 1 next
};

class ShaderTags {
public:
    static const ShaderTag& ShaderTip();  // "ShaderTip"
    static const ShaderTag& Queue();      // "Queue"

    // The values of the "Queue" tag.
    class Queues {
    public:
        static const ShaderTagValue& Background();
        static const ShaderTagValue& Geometry();
        static const ShaderTagValue& AlphaTest();
        static const ShaderTagValue& Transparent();
        static const ShaderTagValue& Overlay();
    };
};

}  // namespace util
