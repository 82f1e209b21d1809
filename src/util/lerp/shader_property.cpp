/*
 * Implements the untemplated parts of shader parameter wrappers and shader tags, plus the shared
 * instances of both. Materials and blocks are addressed by `id`, so the constructors here and the
 * decoding of a name each end in UpdateIndex. Encoding covers the name, the flag and the usage
 * tags but not `lastValue`. Tag queries return text, which ShaderTagValue compares with its
 * expected value.
 */
#include "util/lerp/shader_property.hpp"

#include <algorithm>

namespace util {

namespace ShaderProperty {

BaseShaderPropertyIndex::BaseShaderPropertyIndex(std::string name) : _name(std::move(name)) { UpdateIndex(); }

BaseShaderPropertyIndex::BaseShaderPropertyIndex(std::string name, bool nonMaterial)
    : _name(std::move(name)), nonMaterialProperty(nonMaterial) {
    UpdateIndex();
}

dw::Renderer* BaseShaderPropertyIndex::SetOn(dw::Renderer* renderer, int materialIndex) {
    // The sign is tested before the casts below, because -1 as size_t would become a huge slot
    // number.
    if (!renderer || materialIndex < 0) return renderer;
    dw::ParameterBlock block;
    // Read first, so that the other parameters the block holds are stored back along with this
    // one.
    renderer->getParameterBlock(block, static_cast<size_t>(materialIndex));
    // Virtual: the derived wrapper writes its `lastValue`, which must therefore be set beforehand.
    SetOn(block);
    renderer->setParameterBlock(block, static_cast<size_t>(materialIndex));
    return renderer;
}

CfgEncoder BaseShaderPropertyIndex::Encode() const {
    CfgEncoder encoder;
    encoder.Add_String("n", _name).Add_IfTrue("nm", nonMaterialProperty);
    return encoder;
}

bool BaseShaderPropertyIndex::Decode(std::string_view tg, std::string_view data) {
    if (tg == "n") {
        _name = std::string(data);
        // `id` is derived from `_name`; left stale, it would keep addressing the parameter of the
        // former name.
        UpdateIndex();
    } else if (tg == "nm") {
        nonMaterialProperty = DecodeExtensions::ToBool(data);
    } else {
        return false;
    }
    return true;
}

TextureValue& TextureValue::AddUsageTag(std::string_view tag) {
    if (!HasUsageTag(tag)) _usageTags.emplace_back(tag);
    return *this;
}

bool TextureValue::HasUsageTag(std::string_view tag) const {
    return std::find(_usageTags.begin(), _usageTags.end(), tag) != _usageTags.end();
}

dw::Vec2 TextureValue::GetOffset(const dw::Material* material) const {
    return material ? material->getTextureOffset(id) : dw::Vec2{0, 0};
}

dw::Vec2 TextureValue::GetTiling(const dw::Material* material) const {
    return material ? material->getTextureScale(id) : dw::Vec2{1, 1};
}

void TextureValue::SetOffset(dw::Material* material, dw::Vec2 value) const {
    if (material) material->setTextureOffset(id, value);
}

void TextureValue::SetTiling(dw::Material* material, dw::Vec2 value) const {
    if (material) material->setTextureScale(id, value);
}

CfgEncoder TextureValue::Encode() const {
    CfgEncoder encoder;
    // For "_Next_MainTex" the nested run is "n|13|_Next_MainTex|", 5 + 13 + 1 = 19 characters,
    // hence the 19 after "b".
    encoder.Add("b", BaseShaderPropertyIndex::Encode()).Add("tgs", _usageTags);
    return encoder;
}

bool TextureValue::Decode(std::string_view tg, std::string_view data) {
    if (tg == "b") {
        // The qualified call bypasses virtual dispatch. A plain Decode(t, d) would come back to
        // this override, which rejects "n" and "nm", and the name would be lost.
        DecodeExtensions::Decode_Base(
            data, [this](std::string_view t, std::string_view d) { return BaseShaderPropertyIndex::Decode(t, d); },
            nullptr, tg);
    } else if (tg == "tgs") {
        DecodeExtensions::Decode_List(data, _usageTags);
    } else {
        return false;
    }
    return true;
}

bool Has(const dw::Material* material, const BaseShaderPropertyIndex& property) {
    return material && material->hasProperty(property.id);
}

}  // namespace ShaderProperty

// --- shader tags ---

bool ShaderTag::Has(const dw::Material* material) const {
    // With an empty default, a missing tag and a tag with an empty value both count as absent.
    return material && !material->getTag(tag, false, {}).empty();
}

std::string ShaderTag::Get(const dw::Material* material, bool searchFallBacks, std::string_view defaultValue) const {
    return material ? material->getTag(tag, searchFallBacks, defaultValue) : std::string(defaultValue);
}

std::string ShaderTag::Get(const dw::Material* material, std::string_view prefix, bool searchFallBacks) const {
    if (!material) return {};
    std::string name;
    name.reserve(prefix.size() + tag.size());
    // No separator is added: prefix "_MainTex" with tag "Queue" asks for "_MainTexQueue".
    name.append(prefix).append(tag);
    return material->getTag(name, searchFallBacks, {});
}

std::string ShaderTag::Get(const dw::Material* material, const ShaderProperty::BaseShaderPropertyIndex& property,
                           bool searchFallBacks) const {
    // A wrapper without a name gives an empty prefix, so the plain tag is read.
    return Get(material, std::string_view(property._name), searchFallBacks);
}

bool ShaderTagValue::Has(const dw::Material* material, bool searchFallBacks) const {
    // Get returns the default "" for a null material, which would equal an empty `value`; the
    // material test rules that match out.
    return material && tag.Get(material, searchFallBacks, {}) == value;
}

bool ShaderTagValue::Has(const dw::Material* material, const ShaderProperty::BaseShaderPropertyIndex& property,
                         bool searchFallBacks) const {
    return material && tag.Get(material, property, searchFallBacks) == value;
}

// --- shared instances: made on first use and never freed, so users running during static destruction still find
// them ---

namespace {
struct SharedParameters {
    ShaderProperty::VectorValue imageProjectionPosition{"_imgProjPos"};
    ShaderProperty::TextureValue nextTexture{"_Next_MainTex"};
    ShaderProperty::TextureValue currentTexture{"_MainTex_Current"};
    ShaderProperty::FloatValue transitionPortion{"_Transition"};
};
SharedParameters& sharedParameters() {
    // The first call to any of the four accessors builds the whole set, so the identifiers are
    // looked up then and not during static initialisation.
    static SharedParameters* shared = new SharedParameters();
    return *shared;
}

struct SharedTags {
    ShaderTag shaderTip{"ShaderTip"};
    // Must stay declared above the ShaderTagValue members: members are initialised in declaration
    // order, and each of those copies `queue`.
    ShaderTag queue{"Queue"};
    ShaderTagValue background{"Background", queue};
    ShaderTagValue geometry{"Geometry", queue};
    ShaderTagValue alphaTest{"AlphaTest", queue};
    ShaderTagValue transparent{"Transparent", queue};
    ShaderTagValue overlay{"Overlay", queue};
};
const SharedTags& sharedTags() {
    static const SharedTags* shared = new SharedTags();
    return *shared;
}
}  // namespace

// The reference is mutable and shared: a `lastValue` set by one user stays there for the next.
ShaderProperty::VectorValue& CustomShaderParameters::ImageProjectionPosition() {
    return sharedParameters().imageProjectionPosition;
}
ShaderProperty::TextureValue& CustomShaderParameters::NextTexture() { return sharedParameters().nextTexture; }
ShaderProperty::TextureValue& CustomShaderParameters::CurrentTexture() { return sharedParameters().currentTexture; }
ShaderProperty::FloatValue& CustomShaderParameters::TransitionPortion() { return sharedParameters().transitionPortion; }

const ShaderTag& ShaderTags::ShaderTip() { return sharedTags().shaderTip; }
const ShaderTag& ShaderTags::Queue() { return sharedTags().queue; }
const ShaderTagValue& ShaderTags::Queues::Background() { return sharedTags().background; }
const ShaderTagValue& ShaderTags::Queues::Geometry() { return sharedTags().geometry; }
const ShaderTagValue& ShaderTags::Queues::AlphaTest() { return sharedTags().alphaTest; }
const ShaderTagValue& ShaderTags::Queues::Transparent() { return sharedTags().transparent; }
const ShaderTagValue& ShaderTags::Queues::Overlay() { return sharedTags().overlay; }

}  // namespace util
