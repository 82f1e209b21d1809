/*
 * Checks how shader values are looked up and that copies, references and per-renderer overrides
 * stay separate from what they came from. The lookup tests build materials on the stack over a
 * pair of shaders, while the texture, renderer and image tests use a world that makes the textures
 * or objects. A value set on a material wins over its shader's default, and a clone or own
 * material can change without altering its source. Property ids and shader globals belong to the
 * process rather than to a world, so tests that use them cannot assume a fresh state.
 */
#include <gtest/gtest.h>

#include "platform/render/render_assets.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"

using namespace dw;
using testing_support::WorldFixture;

TEST(ShaderIds, NumberNamesFromOneAndGiveTheEmptyNameZero) {
    EXPECT_EQ(shaderPropertyId(""), 0);
    int a = shaderPropertyId("_RenderTestA");
    int b = shaderPropertyId("_RenderTestB");
    // At least 1 rather than exactly 1: other tests in the same process may have numbered names
    // before this one.
    EXPECT_GE(a, 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(shaderPropertyId("_RenderTestA"), a);  // the same for the whole process
    EXPECT_EQ(shaderPropertyName(a), "_RenderTestA");
    EXPECT_EQ(shaderPropertyName(0), "");
    // An id that was never handed out reads as the empty name, just as 0 does, instead of failing.
    EXPECT_EQ(shaderPropertyName(1 << 30), "");
}

namespace {
// A sky shader that declares a colour, a texture and a float, with a tagged fallback.
struct ShaderFixture {
    // Declared before sky, so it is destroyed after the shader whose fallback refers to it.
    Shader base{"Base"};
    Shader sky{"Sky"};
    ShaderFixture() {
        base.setTag("Queue", "Geometry");
        base.setTag("ShaderTip", "plain");
        // Both shaders set Queue, so a lookup has to stop at the nearer one; ShaderTip exists on
        // base alone and is reached only through the fallback.
        sky.setTag("Queue", "Transparent");
        sky.fallback = Ref<Shader>(base);
        sky.defaults.setColor("_Color", {0.5f, 0.5f, 0.5f, 1});
        sky.defaults.setFloat("_Glow", 2);
        // A null default still declares the property, which is why hasProperty("_MainTex") holds
        // although there is no texture to return.
        sky.defaults.setTexture("_MainTex", nullptr);
    }
};
}  // namespace

TEST(Material, UnsetParametersReadTheShaderDefaultThenAZeroValue) {
    ShaderFixture s;
    Material m(&s.sky, "skyMat");
    EXPECT_TRUE(m.hasProperty("_Color"));
    EXPECT_TRUE(m.hasProperty("_MainTex"));
    EXPECT_FALSE(m.hasProperty("_Unknown"));
    // Id 0 is the number of the empty name, so it never counts as a property.
    EXPECT_FALSE(m.hasProperty(0));
    EXPECT_EQ(m.getColor("_Color"), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(m.getFloat("_Glow"), 2.0f);
    EXPECT_EQ(m.getFloat("_Unknown"), 0.0f);
    EXPECT_EQ(m.getColor("_Unknown"), Color::clear());
    // The value for an unknown matrix is the identity, not sixteen zeros, unlike the float and
    // colour above.
    EXPECT_EQ(m.getMatrix("_Unknown"), Mat4::identity());
    m.setColor("_Color", Color::white());
    m.setFloat("_Extra", 7);
    EXPECT_EQ(m.getColor("_Color"), Color::white());
    EXPECT_TRUE(m.hasProperty("_Extra"));                                        // set on the material itself
    EXPECT_EQ(s.sky.defaults.getColor("_Color"), (Color{0.5f, 0.5f, 0.5f, 1}));  // the shader is untouched
    // Kinds are separate: a float and a colour of one name are two values.
    m.setFloat("_Color", 3);
    EXPECT_EQ(m.getColor("_Color"), Color::white());
    EXPECT_EQ(m.getFloat("_Color"), 3.0f);
}

TEST(Material, TexturesWithOffsetAndTilingPerParameter) {
    Texture paper("paper", 64, 32);
    Material m;
    EXPECT_EQ(m.getTextureOffset("_MainTex"), (Vec2{0, 0}));
    EXPECT_EQ(m.getTextureScale("_MainTex"), (Vec2{1, 1}));
    m.setTexture("_MainTex", &paper);
    m.setTextureOffset("_MainTex", {0.25f, 0.5f});
    // No texture was ever set under _Detail: offset and tiling are stored per name and do not
    // depend on one being there.
    m.setTextureScale("_Detail", {2, 3});
    EXPECT_EQ(m.getTexture("_MainTex"), &paper);
    EXPECT_EQ(m.getTextureOffset("_MainTex"), (Vec2{0.25f, 0.5f}));
    EXPECT_EQ(m.getTextureScale("_MainTex"), (Vec2{1, 1}));  // tiling kept when only the offset was set
    EXPECT_EQ(m.getTextureScale("_Detail"), (Vec2{2, 3}));
    EXPECT_EQ(m.getTextureOffset("_Detail"), (Vec2{0, 0}));
}

TEST(Material, TagsComeFromTheShaderAndOptionallyItsFallbacks) {
    ShaderFixture s;
    Material m(&s.sky);
    EXPECT_EQ(m.getTag("Queue", false), "Transparent");
    // Without the fallback search the tag on base stays invisible and the caller's default comes
    // back.
    EXPECT_EQ(m.getTag("ShaderTip", false, "none"), "none");
    EXPECT_EQ(m.getTag("ShaderTip", true, "none"), "plain");
    // A material without a shader has nowhere to look, so the default is returned even with the
    // fallback search on.
    EXPECT_EQ(Material().getTag("Queue", true, "dflt"), "dflt");
    // The chain now runs sky, base, sky and so on. The search has to notice this and end with the
    // caller's default.
    s.base.fallback = Ref<Shader>(s.sky);  // a loop must not hang the search
    EXPECT_EQ(m.getTag("Missing", true, "x"), "x");
}

TEST(Material, CopiesAreIndependentOfTheirSource) {
    ShaderFixture s;
    Material m(&s.sky, "desk");
    m.setFloat("_Glow", 5);
    auto copy = m.clone();
    EXPECT_EQ(copy->name, "desk (Instance)");
    EXPECT_EQ(copy->shader(), &s.sky);
    EXPECT_EQ(copy->getFloat("_Glow"), 5.0f);
    copy->setFloat("_Glow", 9);
    EXPECT_EQ(m.getFloat("_Glow"), 5.0f);
    Material other;
    // The shader comes along with the values: other starts without one and ends up on sky.
    other.copyPropertiesFrom(*copy);
    EXPECT_EQ(other.getFloat("_Glow"), 9.0f);
    EXPECT_EQ(other.shader(), &s.sky);
}

TEST(Texture, ReferencesReadAsAbsentOnceTheTextureIsFreed) {
    WorldFixture f;
    auto& assets = f.world->service<RenderAssets>();
    Texture& t = assets.createTexture("coin", 16, 16);
    Ref<Texture> ref(t);
    Material m;
    m.setTexture("_MainTex", &t);
    EXPECT_EQ(assets.findTexture("coin"), &t);
    // The service destroys at once, with no frame in between. The Ref and the material's texture
    // slot both read as absent right after, so neither keeps the texture alive.
    EXPECT_TRUE(assets.destroy(t));
    EXPECT_FALSE(ref);
    EXPECT_EQ(m.getTexture("_MainTex"), nullptr);
    EXPECT_EQ(assets.findTexture("coin"), nullptr);
    Texture mine("mine");
    EXPECT_FALSE(assets.destroy(mine));  // not made here: left alone
}

namespace {
// A desk object with one renderer drawing a white shared material. The material belongs to the
// fixture and not to the world, so a change to it through the renderer would show up in shared.
struct RendererFixture : WorldFixture {
    Material shared{nullptr, "wood"};
    MeshRenderer* renderer;
    RendererFixture() {
        shared.setColor("_Color", Color::white());
        renderer = &world->createObject("desk").addComponent<MeshRenderer>();
        renderer->setSharedMaterial(&shared);
    }
};
}  // namespace

TEST(Renderer, OwnMaterialIsACopyDrawnInsteadOfTheSharedOne) {
    RendererFixture f;
    EXPECT_FALSE(f.renderer->hasOwnMaterial());
    EXPECT_EQ(f.renderer->renderedMaterial(), &f.shared);
    // Asking for the own material is what creates it; until then the renderer draws the shared
    // one. The copy replaces it in drawing, while sharedMaterial() goes on naming the source.
    Material* own = f.renderer->ownMaterial();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &f.shared);
    EXPECT_EQ(f.renderer->ownMaterial(), own);  // made once
    own->setColor("_Color", Color::black());
    EXPECT_EQ(f.shared.getColor("_Color"), Color::white());
    EXPECT_EQ(f.renderer->sharedMaterial(), &f.shared);
    EXPECT_EQ(f.renderer->renderedMaterial(), own);
    // Taken before the switch because the plain pointer own must not be used once the copy has
    // been freed; the Ref can still be asked whether it is there.
    Ref<Material> ownRef(own);
    Material other;
    f.renderer->setSharedMaterial(&other);  // a new shared material drops the copy
    EXPECT_FALSE(ownRef);
    EXPECT_EQ(f.renderer->renderedMaterial(), &other);
    EXPECT_EQ(f.renderer->ownMaterial(3), nullptr);  // no such slot
}

TEST(Renderer, OwnMaterialIsFreedWithTheRenderer) {
    RendererFixture f;
    Ref<Material> own(f.renderer->ownMaterial());
    f.world->destroy(f.renderer->object());
    // Destruction takes effect as the frame runs, so the copy is checked after one step rather
    // than straight after destroy.
    f.frames(1);
    EXPECT_FALSE(own);
}

TEST(Renderer, ParameterBlocksAreKeptPerMaterialSlot) {
    RendererFixture f;
    ParameterBlock block;
    block.setColor("_Color", {1, 0, 0, 1});
    block.setFloat("_Glow", 1);
    // Slot 0 has no block, so the caller's block must come back empty. If its old colour and glow
    // survived, they would look like overrides of this slot.
    f.renderer->getParameterBlock(block, 0);
    EXPECT_TRUE(block.empty());  // reading clears what the block held
    block.setColor("_Color", {1, 0, 0, 1});
    // Stored under slot 1 while slot 0 stays without one, which shows that a block is not spread
    // over the whole renderer.
    f.renderer->setParameterBlock(block, 1);
    EXPECT_FALSE(f.renderer->hasParameterBlock(0));
    EXPECT_TRUE(f.renderer->hasParameterBlock(1));
    ParameterBlock read;
    f.renderer->getParameterBlock(read, 1);
    EXPECT_EQ(read.getColor("_Color"), (Color{1, 0, 0, 1}));
    block.setColor("_Color", {0, 1, 0, 1});  // the renderer kept a copy
    f.renderer->getParameterBlock(read, 1);
    EXPECT_EQ(read.getColor("_Color"), (Color{1, 0, 0, 1}));
    // Setting an empty block is how an override is removed; the slot then reports none at all
    // rather than an empty one.
    f.renderer->setParameterBlock(ParameterBlock{}, 1);
    EXPECT_FALSE(f.renderer->hasParameterBlock(1));
    EXPECT_EQ(f.shared.getColor("_Color"), Color::white());  // materials are never touched
}

TEST(ShaderGlobals, HoldVectorsColoursFloatsAndTexturesByNameOrId) {
    ShaderValues& g = shaderGlobals();
    // The globals outlive single tests, so they are cleared before use to drop leftovers, and
    // again at the end because depth is a local that dies with this test.
    g.clear();
    Texture depth("depth");
    g.setVector("_SunDirection", {0, -1, 0, 0});
    // Set by id here and read by name below, with _SunDirection done the other way round: both
    // forms must reach the same value.
    g.setColor(shaderPropertyId("_Directional"), {1, 0.9f, 0.8f, 1});
    g.setFloat("_SkyTime", 3);
    g.setTexture("_CameraDepthTexture", &depth);
    EXPECT_EQ(g.getVector(shaderPropertyId("_SunDirection")), (Vec4{0, -1, 0, 0}));
    EXPECT_EQ(g.getColor("_Directional"), (Color{1, 0.9f, 0.8f, 1}));
    EXPECT_EQ(g.getFloat("_SkyTime"), 3.0f);
    EXPECT_EQ(g.getTexture("_CameraDepthTexture"), &depth);
    EXPECT_FALSE(g.holds(shaderPropertyId("_Off")));
    g.clear();
    EXPECT_TRUE(g.empty());
}

TEST(Graphic, OwnMaterialCopiesTheCurrentOneOrStartsBlank) {
    WorldFixture f;
    Material shared(nullptr, "ui");
    shared.setFloat("_Transition", 0.5f);
    auto& image = f.world->createObject("img").addComponent<Image>();
    // With no material to copy, the call makes an empty one and puts it in use, so
    // currentMaterial() returns it without any assignment.
    Material& blank = image.ownMaterial();  // no material yet
    EXPECT_EQ(image.currentMaterial(), &blank);
    EXPECT_TRUE(blank.empty());
    // Assigning the field takes the blank material out of use. The next ownMaterial() must
    // therefore copy shared, with its 0.5 transition, and not hand back the earlier one.
    image.material = Ref<Material>(shared);
    Material& own = image.ownMaterial();
    EXPECT_NE(&own, &shared);
    EXPECT_EQ(own.getFloat("_Transition"), 0.5f);
    EXPECT_EQ(&image.ownMaterial(), &own);  // the same copy while it is in use
    EXPECT_EQ(image.currentMaterial(), &own);
}
