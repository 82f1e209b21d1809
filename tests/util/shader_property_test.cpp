// Shader property wrappers: identifiers, writes to materials, blocks, renderers and globals, tags, and encodings.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/render_assets.hpp"
#include "platform/render/renderer.hpp"
#include "support/recorder.hpp"
#include "util/cfg/cfg.hpp"
#include "util/lerp/shader_property.hpp"

using namespace util;
namespace sp = util::ShaderProperty;
using dw::Color;
using dw::Material;
using dw::Vec2;
using dw::Vec4;

namespace {
// Flattens a wrapper's encoding to plain text so the tests can compare it with literals. Each
// entry reads tag|length|data|, and the length counts the characters of the data.
std::string text(const ICfg& cfg) { return cfg.Encode().ToString(); }

// A shader that declares a tint and tags, falling back to a base shader with more tags.
struct Shaders {
    // Glass refers to base, and materials are given the address of glass, so a test declares this
    // fixture before its materials to have it outlive them.
    dw::Shader base{"Base"};
    dw::Shader glass{"Glass"};
    Shaders() {
        base.setTag("Queue", "Geometry");
        // Set on the base only, so a lookup from glass finds it just when fallbacks are searched.
        base.setTag("ShaderTip", "opaque surfaces");
        // The key is a property name followed by a tag name: "_MainTex" and "Usage" give
        // "_MainTexUsage".
        base.setTag("_MainTexUsage", "albedo");
        glass.setTag("Queue", "Transparent");
        glass.fallback = dw::Ref<dw::Shader>(base);
        // A material reads this default until a colour is written to it, and the entry also makes
        // the property count as declared.
        glass.defaults.setColor("_SpTint", {0.5f, 0.5f, 0.5f, 1});
    }
};
}  // namespace

TEST(ShaderPropertyEncoding, SharedWrappersAreWrittenAsStored) {
    EXPECT_EQ(text(CustomShaderParameters::TransitionPortion()), "n|11|_Transition|");
    // The name sits in a nested block: "n|13|_Next_MainTex|" is 19 characters, hence b|19. The tag
    // list is written even when empty, as tgs|0||.
    EXPECT_EQ(text(CustomShaderParameters::NextTexture()), "b|19|n|13|_Next_MainTex||tgs|0||");
    EXPECT_EQ(CustomShaderParameters::CurrentTexture().ToString(), "_MainTex_Current");
    EXPECT_EQ(CustomShaderParameters::ImageProjectionPosition().ToString(), "_imgProjPos");
    // Made once: every use sees the same wrapper.
    EXPECT_EQ(&CustomShaderParameters::NextTexture(), &CustomShaderParameters::NextTexture());
}

TEST(ShaderPropertyEncoding, AVectorReadsItsNameIdentifierAndGlobalFlag) {
    auto v = DecodeExtensions::DecodeInto<sp::VectorValue>("n|11|_imgProjPos|nm|1|y|");
    EXPECT_EQ(v._name, "_imgProjPos");
    // The text holds only the name, so the identifier has to be worked out again while decoding.
    EXPECT_EQ(v.id, dw::shaderPropertyId("_imgProjPos"));
    EXPECT_TRUE(v.nonMaterialProperty);
    EXPECT_EQ(text(v), "n|11|_imgProjPos|nm|1|y|");
}

TEST(ShaderPropertyEncoding, TextureWrappersKeepTheirUsageTags) {
    sp::TextureValue t("_SpDetail", "detail");
    // "detail" was already given to the constructor. Adding it again changes nothing, so the list
    // ends with two tags and not three.
    t.AddUsageTag("detail").AddUsageTag("mask");
    EXPECT_EQ(t._usageTags, (std::vector<std::string>{"detail", "mask"}));
    auto back = DecodeExtensions::DecodeInto<sp::TextureValue>(text(t));
    EXPECT_EQ(back._name, "_SpDetail");
    EXPECT_EQ(back.id, t.id);
    EXPECT_TRUE(back.HasUsageTag("mask"));
    EXPECT_FALSE(back.HasUsageTag("albedo"));
    EXPECT_EQ(back._usageTags.size(), 2u);
}

TEST(ShaderPropertyIdentity, WrappersOfOneNameAreEqualWhateverTheirKind) {
    sp::FloatValue f("_SpShared");
    sp::ColorValue c("_SpShared");
    sp::FloatValue other("_SpOther");
    sp::FloatValue unnamed;
    // Identifiers of named properties start at 1, which leaves 0 free to mean a wrapper without a
    // name.
    EXPECT_GE(f.id, 1);
    EXPECT_TRUE(f.Equals(c));
    EXPECT_FALSE(f.Equals(other));
    EXPECT_TRUE(f == "_SpShared");
    EXPECT_FALSE(f == "_spshared");  // ordinal comparison
    EXPECT_EQ(f.GetHashCode(), f.id);
    EXPECT_EQ(unnamed.id, 0);
    EXPECT_TRUE(unnamed == "");
    unnamed._name = "_SpShared";
    // Assigning _name directly leaves the identifier at 0. UpdateIndex must follow, or the wrapper
    // would still carry the identifier of an unnamed one.
    unnamed.UpdateIndex();
    EXPECT_TRUE(unnamed.Equals(f));
}

TEST(ShaderPropertyValues, ColourWrappersStartAtTheirConstructorsColour) {
    EXPECT_EQ(sp::ColorValue().lastValue, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(sp::ColorValue("_SpTint").lastValue, (Color{0.5f, 0.5f, 0.5f, 1}));
    // Passing true as the second argument changes the starting colour from half grey to clear. The
    // global test further down relies on this.
    EXPECT_EQ(sp::ColorValue("_SpTint", true).lastValue, Color::clear());
    EXPECT_EQ(sp::ColorValue("_SpTint", Color{1, 0, 0, 1}).lastValue, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(sp::TextureValue("_SpDetail", "detail").HasUsageTag("detail"));
}

TEST(ShaderPropertyValues, WritesGoToTheMaterialAndTheValueIsRecordedWithoutOne) {
    Shaders s;
    Material m(&s.glass, "glass");
    sp::ColorValue tint("_SpTint");
    EXPECT_TRUE(sp::Has(&m, tint));  // declared by the shader
    EXPECT_FALSE(sp::Has(nullptr, tint));
    EXPECT_EQ(sp::Get(m, tint), (Color{0.5f, 0.5f, 0.5f, 1}));

    // No material: only the value is kept.
    EXPECT_EQ(tint.SetOn(static_cast<Material*>(nullptr), Color{1, 0, 0, 1}), nullptr);
    // The null material is passed back as the result, yet red is still kept in the wrapper. The
    // real material stays at its shader's grey until the next Set.
    EXPECT_EQ(tint.lastValue, (Color{1, 0, 0, 1}));
    EXPECT_EQ(m.getColor("_SpTint"), (Color{0.5f, 0.5f, 0.5f, 1}));
    sp::Set(m, tint);  // writes the kept value
    EXPECT_EQ(m.getColor("_SpTint"), (Color{1, 0, 0, 1}));
    // Set returns the material it was given, and this overload takes the new value directly
    // instead of using the kept one.
    EXPECT_EQ(sp::Set(&m, tint, Color{0, 1, 0, 1}), &m);
    EXPECT_EQ(tint.Get(m), (Color{0, 1, 0, 1}));

    sp::FloatValue glow("_SpGlow");
    sp::VectorValue wind("_SpWind");
    sp::MatrixValue warp("_SpWarp");
    glow.SetOn(&m, 2.5f);
    wind.SetOn(&m, Vec4{1, 2, 3, 4});
    warp.SetOn(&m, dw::Mat4::translation({1, 0, 0}));
    EXPECT_EQ(m.getFloat("_SpGlow"), 2.5f);
    EXPECT_EQ(m.getVector("_SpWind"), (Vec4{1, 2, 3, 4}));
    EXPECT_EQ(sp::Get(m, warp), dw::Mat4::translation({1, 0, 0}));
}

TEST(ShaderPropertyValues, TexturesWithOffsetAndTilingAndTheirFallbacks) {
    // With no shader there are no declared defaults, so what is read back here comes from the
    // writes alone.
    Material m(nullptr, "plain");
    dw::Texture bricks("bricks", 64, 64);
    sp::TextureValue tex("_SpAlbedo");
    tex.SetOn(&m, &bricks);
    EXPECT_EQ(tex.Get(m), &bricks);
    sp::SetOffset(&m, tex, {0.25f, 0.5f});
    tex.SetTiling(&m, {2, 3});
    EXPECT_EQ(sp::GetOffset(&m, tex), (Vec2{0.25f, 0.5f}));
    EXPECT_EQ(tex.GetTiling(&m), (Vec2{2, 3}));
    // Without a material the getters return the neutral transform: offset (0, 0) here and tiling
    // (1, 1) below, which leave texture coordinates unchanged.
    EXPECT_EQ(tex.GetOffset(nullptr), (Vec2{0, 0}));
    EXPECT_EQ(sp::GetTiling(nullptr, tex), (Vec2{1, 1}));
    tex.SetOffset(nullptr, {9, 9});  // nothing to do, and no harm
    {
        // The inner scope destroys this texture while the material and the wrapper still refer to
        // it. Neither may hand out the dangling pointer afterwards.
        dw::Texture gone("gone", 1, 1);
        tex.SetOn(&m, &gone);
    }
    EXPECT_EQ(tex.Get(m), nullptr);           // a freed texture reads as absent on the material
    EXPECT_EQ(tex.lastValue.get(), nullptr);  // ... and in the wrapper
}

TEST(ShaderPropertyValues, RendererWritesGoToTheParameterBlockOfTheSlot) {
    testing_support::WorldFixture w;
    auto& r = w.world->createObject("desk").addComponent<dw::MeshRenderer>();
    Material shared(nullptr, "desk");
    // Both slots share one material, so any difference between them can come only from their
    // parameter blocks.
    r.setSharedMaterials({&shared, &shared});
    sp::FloatValue glow("_SpGlow");
    sp::ColorValue tint("_SpTint");

    EXPECT_EQ(glow.SetOn(&r, 0.75f), &r);  // slot 0
    // Setting lastValue by hand writes nothing to the renderer; the next call, which passes a slot
    // and no colour, sends it.
    tint.lastValue = Color{0, 0, 1, 1};
    tint.SetOn(&r, 1);                     // slot 1, with the kept value
    // The write must add to what the slot's block already holds. Starting from an empty block
    // would lose the 0.75 set above.
    sp::Set(&r, tint, Color{1, 1, 0, 1});  // slot 0 keeps its float beside the new colour
    dw::ParameterBlock b0, b1;
    r.getParameterBlock(b0, 0);
    r.getParameterBlock(b1, 1);
    EXPECT_EQ(b0.getFloat("_SpGlow"), 0.75f);
    EXPECT_EQ(b0.getColor("_SpTint"), (Color{1, 1, 0, 1}));
    EXPECT_EQ(b1.getColor("_SpTint"), (Color{0, 0, 1, 1}));
    // The float went to slot 0 only, so the other slot's block has no entry under its identifier.
    EXPECT_FALSE(b1.holds(glow.id));
    EXPECT_EQ(shared.getColor("_SpTint"), Color::clear());  // the shared material is untouched
    EXPECT_EQ(glow.SetOn(static_cast<dw::Renderer*>(nullptr), 1.0f), nullptr);

    dw::ParameterBlock own;
    // A free-standing block can be written too, with no renderer involved.
    sp::Set(own, glow, 4.0f);
    EXPECT_EQ(own.getFloat("_SpGlow"), 4.0f);
}

TEST(ShaderPropertyValues, OnlyTheFloatWrapperRecordsAGlobalValueItSets) {
    sp::FloatValue sun("_SpSunHeight", true);
    sp::ColorValue sky("_SpSkyTint", true);
    sun.GlobalValue(0.8f);
    sky.SetGlobal(Color{0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(sun.lastValue, 0.8f);
    // The sky wrapper still holds the clear colour it started with, although the global was
    // written. Code that needs the current global must read it back and not rely on lastValue.
    EXPECT_EQ(sky.lastValue, Color::clear());
    EXPECT_EQ(dw::shaderGlobals().getFloat("_SpSunHeight"), 0.8f);
    // The stored global wins over the white passed in.
    EXPECT_EQ(sky.GetGlobal(Color::white()), (Color{0.1f, 0.2f, 0.3f, 1}));
    // A new wrapper of the same name sees the colour, because globals are shared by name and do
    // not belong to the wrapper that set them.
    EXPECT_EQ(sp::ColorValue("_SpSkyTint").GlobalValue(), (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST(ShaderTags, ReadTheShadersTagsWithOrWithoutFallbacks) {
    Shaders s;
    Material glass(&s.glass, "glass");
    Material bare(nullptr, "bare");
    const ShaderTag& queue = ShaderTags::Queue();
    const ShaderTag& tip = ShaderTags::ShaderTip();

    EXPECT_TRUE(queue.Has(&glass));
    EXPECT_FALSE(tip.Has(&glass));  // only the fallback has it, and Has does not search
    EXPECT_FALSE(queue.Has(nullptr));
    EXPECT_FALSE(ShaderTagExtensions::Has(&bare, queue));
    EXPECT_EQ(tip.Get(&glass, true), "opaque surfaces");
    // The search stops at glass, which lacks the tag, so the caller's default is returned. A null
    // material gives the default as well.
    EXPECT_EQ(tip.Get(&glass, false, "none"), "none");
    EXPECT_EQ(tip.Get(nullptr, true, "none"), "none");

    ShaderTag usage("Usage");
    sp::TextureValue mainTex("_MainTex");
    // The property name goes before the tag, so this looks up "_MainTexUsage". Glass has no such
    // tag, and the fallback supplies "albedo".
    EXPECT_EQ(usage.Get(&glass, "_MainTex", true), "albedo");
    // With fallbacks off and no default passed, a missing tag reads as an empty string.
    EXPECT_EQ(usage.Get(&glass, mainTex, false), "");
    EXPECT_EQ(ShaderTagExtensions::Get(&glass, usage, mainTex, true), "albedo");

    EXPECT_TRUE(ShaderTags::Queues::Transparent().Has(&glass, false));
    // Glass answers "Transparent", which ends the search before the "Geometry" of its base is
    // reached, even with fallbacks on.
    EXPECT_FALSE(ShaderTags::Queues::Geometry().Has(&glass, true));  // the shader's own value comes first
    EXPECT_FALSE(ShaderTags::Queues::Overlay().Has(nullptr, true));
    EXPECT_EQ(ShaderTags::Queues::AlphaTest().value, "AlphaTest");
    EXPECT_EQ(ShaderTags::Queues::Background().tag.tag, "Queue");
    // Pairs an expected value with its tag, so Has compares the value found and does not merely
    // test that the tag exists.
    ShaderTagValue albedo("albedo", usage);
    EXPECT_TRUE(ShaderTagExtensions::Has(&glass, albedo, mainTex, true));
    // The tag lives on the base shader only, so without the fallback there is nothing to match.
    EXPECT_FALSE(albedo.Has(&glass, mainTex, false));
}
