// What the windowed host gathers to draw: 3D items from renderers and colliders, screen items in drawing order, and
// the buttons a press can reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/content/content.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/render_assets.hpp"
#include "platform/render/renderer.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/simulated_ads.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/widgets.hpp"
#include "support/recorder.hpp"
#include "windowed/scene_view.hpp"

using namespace dw;
using testing_support::WorldFixture;
using windowed::Shape;
using windowed::UiItem;

namespace {

struct SceneFixture : WorldFixture {
    // The camera stands ten up and ten back and looks down at 45 degrees, straight at the origin.
    // World gathering needs it: without a main camera the view stays empty.
    SceneFixture() {
        world->device().setResolution(1080, 1920, false);
        Object& cam = world->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 10, -10});
        cam.transform().setEulerAngles({45, 0, 0});
        cam.addComponent<Camera>();
    }
    // Every call fills a fresh view, so a test sees the state at that moment and gathers again
    // after a change.
    windowed::WorldView gatherWorld() {
        windowed::WorldView v;
        windowed::gatherWorld(*world, v);
        return v;
    }
    windowed::UiView gatherScreen() {
        windowed::UiView v;
        windowed::gatherScreen(*world, v);
        return v;
    }
    // The anchors span the parent and the size delta is zero, so the canvas fills the 1080 × 1920
    // screen. A widget placed at (0, 0) on it is therefore centred at (540, 960).
    Object& canvas(int sortingOrder = 0, const char* name = "Canvas") {
        Object& o = world->createObject(name);
        o.addComponent<Canvas>().sortingOrder = sortingOrder;
        auto& r = o.addComponent<LayoutRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        return o;
    }
    // A widget of `size` centred at `at` (pixels from the parent's centre).
    Object& widget(Object& parent, const char* name, Vec2 at, Vec2 size) {
        Object& o = world->createObject(name, &parent.transform());
        auto& r = o.addComponent<LayoutRect>();
        r.anchoredPosition = at;
        r.sizeDelta = size;
        return o;
    }
};

// The result points into the view's own items and is good only while that view lives. With a view
// gathered on the spot it can only be compared with null in the same expression.
const UiItem* findText(const windowed::UiView& v, const std::string& text) {
    for (auto& i : v.items)
        if (i.kind == UiItem::Kind::text && i.text == text) return &i;
    return nullptr;
}

}  // namespace

TEST(WorldView, PrimitiveMeshesKeepTheirTransformAndOtherMeshesStandInAsTheirSolidColliders) {
    SceneFixture f;
    Object& cube = f.world->createObject("crate");
    cube.transform().setPosition({1, 2, 3});
    cube.addComponent<MeshRenderer>().mesh = "Cube";
    Object& desk = f.world->createObject("desk");
    desk.transform().setPosition({4, 0.5f, 0});
    // "Desk_01" is no primitive either, so the box collider below is all there is to draw for it.
    desk.addComponent<MeshRenderer>().mesh = "Desk_01";  // no mesh file: drawn as its collider
    desk.addComponent<BoxCollider>().size = {2, 1, 1};
    Object& sky = f.world->createObject("sky");
    sky.addComponent<MeshRenderer>().mesh = "SkyDome";  // the sky is the background, not a giant box
    Object& hidden = f.world->createObject("hidden");
    hidden.addComponent<MeshRenderer>().mesh = "Cube";
    hidden.getComponent<MeshRenderer>()->setEnabled(false);
    hidden.addComponent<BoxCollider>();  // its renderer is off: the object is meant to be unseen

    auto v = f.gatherWorld();
    ASSERT_TRUE(v.hasCamera);
    // Only the crate and the desk are left.
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_EQ(v.items[0].shape, Shape::box);
    EXPECT_EQ(v.items[0].model.transformPoint({0, 0, 0}), (Vec3{1, 2, 3}));
    EXPECT_EQ(v.items[1].shape, Shape::box);
    // The corner of a unit box, (0.5, 0.5, 0.5), is stretched by the collider's size (2, 1, 1) to
    // (1, 0.5, 0.5) and moved by the desk's position (4, 0.5, 0) to (5, 1, 0.5).
    EXPECT_EQ(v.items[1].model.transformPoint({0.5f, 0.5f, 0.5f}), (Vec3{5, 1, 0.5f}));
    EXPECT_EQ(v.items[1].color, windowed::colorForObject(desk));
}

TEST(WorldView, MaterialColourWinsOverTheColourByName) {
    SceneFixture f;
    Object& o = f.world->createObject("coin");
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = "Sphere";
    auto& mat = f.world->service<RenderAssets>().createMaterial("red", nullptr);
    mat.setColor("_Color", {1, 0, 0, 1});
    auto v = f.gatherWorld();
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].color, windowed::colorForObject(o));  // no material: by name
    // From here each step adds a stronger source of colour without removing the weaker one: the
    // material beats the name, and the renderer's own parameter block beats the material.
    r.setSharedMaterial(&mat);
    // The view holds copied colours, so it has to be gathered again to show the change.
    v = f.gatherWorld();
    EXPECT_EQ(v.items[0].color, (Color{1, 0, 0, 1}));
    ParameterBlock block;
    block.setColor("_Color", {0, 0, 1, 1});
    r.setParameterBlock(block);
    v = f.gatherWorld();
    EXPECT_EQ(v.items[0].color, (Color{0, 0, 1, 1}));
}

TEST(WorldView, SolidCollidersWithoutRenderersAreDrawnButTriggerVolumesAndCharactersBodiesAreNot) {
    SceneFixture f;
    // The post has a collider and no renderer, so its capsule is the only thing that can be drawn
    // for it. It becomes a cylinder with a sphere at each end.
    Object& post = f.world->createObject("post");
    post.transform().setPosition({0, 1, 0});
    auto& capsule = post.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2;
    Object& zone = f.world->createObject("zone");
    zone.transform().setPosition({3, 0, 0});
    auto& box = zone.addComponent<BoxCollider>();
    // Being a trigger is the only reason this box is not drawn; a solid one would add a second box
    // to the count below.
    box.isTrigger = true;
    box.size = {2, 1, 4};
    // A character's capsule is drawn by its body's renderer, not as a capsule around it.
    Object& player = f.world->createObject("Player");
    player.setTag("Player");
    player.addComponent<CapsuleCollider>();
    // The renderer is on a child, so leaving out the player's capsule takes a look at the objects
    // below it, not just at the player itself.
    f.world->createObject("body", &player.transform()).addComponent<MeshRenderer>().mesh = "Cube";
    f.frames(1);

    auto v = f.gatherWorld();
    int cylinders = 0, spheres = 0, boxes = 0;
    for (auto& i : v.items) {
        EXPECT_FALSE(i.translucent);
        if (i.shape == Shape::cylinder) {
            ++cylinders;
            EXPECT_EQ(i.color, windowed::colorForObject(post));
        }
        // A comparison adds 1 when true and 0 when false.
        spheres += i.shape == Shape::sphere;
        boxes += i.shape == Shape::box;
    }
    EXPECT_EQ(cylinders, 1);
    EXPECT_EQ(spheres, 2);  // the capsule's two caps
    EXPECT_EQ(boxes, 1);    // the body's cube; no trigger volume
}

TEST(WorldView, WithoutACameraNothingIsGathered) {
    // The plain fixture is used on purpose, since `SceneFixture` would make a camera.
    WorldFixture f;
    f.world->createObject("crate").addComponent<MeshRenderer>().mesh = "Cube";
    windowed::WorldView v;
    windowed::gatherWorld(*f.world, v);
    EXPECT_FALSE(v.hasCamera);
    EXPECT_TRUE(v.items.empty());
}

TEST(ObjectColours, TagsThenWordsOfTheNameOrItsParentsThenAStableColourOfItsOwn) {
    WorldFixture f;
    Object& helper = f.world->createObject("Body");
    // "Body" is an ordinary name, so it is the tag that gives the helper its colour.
    helper.setTag("Helper_NPC");
    Object& desk = f.world->createObject("Desk (2)");
    // "leg" takes its colour from the parent's name, which counts as a desk in spite of the number
    // behind it.
    Object& part = f.world->createObject("leg", &desk.transform());
    Object& a = f.world->createObject("Thing");
    Object& b = f.world->createObject("Thing");
    Object& c = f.world->createObject("Other thing");
    EXPECT_NE(windowed::colorForObject(helper), windowed::colorForObject(a));
    EXPECT_EQ(windowed::colorForObject(part), windowed::colorForObject(desk));
    // Two different objects with one name share a colour, so it comes from the name and does not
    // change with the order of creation.
    EXPECT_EQ(windowed::colorForObject(a), windowed::colorForObject(b));
    EXPECT_NE(windowed::colorForObject(a), windowed::colorForObject(c));
}

TEST(ScreenView, CanvasesDrawInSortingOrderAndWidgetsInHierarchyOrder) {
    SceneFixture f;
    // The canvas to be drawn last is created first, so creation order alone would give the wrong
    // result.
    Object& top = f.canvas(5, "Top");
    Object& bottom = f.canvas(-1, "Bottom");
    f.widget(top, "t", {0, 0}, {100, 100}).addComponent<Label>().text = "top";
    Object& panel = f.widget(bottom, "panel", {0, 0}, {400, 400});
    panel.addComponent<Image>();
    f.widget(panel, "child", {0, 0}, {100, 50}).addComponent<Label>().text = "child";
    f.widget(bottom, "after", {0, 300}, {100, 50}).addComponent<Label>().text = "after";

    auto v = f.gatherScreen();
    // Within a canvas a widget is followed by its children and then by its next sibling: panel,
    // child, after. The canvas with the higher order comes last.
    ASSERT_EQ(v.items.size(), 4u);
    EXPECT_EQ(v.items[0].kind, UiItem::Kind::rect);
    EXPECT_EQ(v.items[1].text, "child");
    EXPECT_EQ(v.items[2].text, "after");
    EXPECT_EQ(v.items[3].text, "top");
    // The panel is 400 × 400 around (540, 960), so its lower left corner is (540 - 200, 960 - 200)
    // = (340, 760).
    EXPECT_EQ(v.items[0].rect, (Rect{340, 760, 400, 400}));
}

TEST(ScreenView, HiddenScaledAwayAndFadedWidgetsAreLeftOutWithTheirChildren) {
    SceneFixture f;
    Object& c = f.canvas();
    Object& hidden = f.widget(c, "hidden", {0, 0}, {10, 10});
    hidden.addComponent<Label>().text = "hidden";
    hidden.setActive(false);
    Object& squashed = f.widget(c, "squashed", {0, 0}, {10, 10});
    squashed.transform().setLocalScale({0, 0, 1});
    // The label itself is unscaled; it has to vanish because its parent is squashed to nothing.
    f.widget(squashed, "inside", {0, 0}, {10, 10}).addComponent<Label>().text = "inside";
    Object& faded = f.widget(c, "faded", {0, 0}, {10, 10});
    auto& fade = faded.addComponent<Animator>();
    AnimClip clip;
    clip.state = "Icon_hide";
    clip.duration = 0.1f;
    // The keys are pairs of time and alpha: opaque at 0 s, gone at 0.1 s.
    clip.alpha = {{0, 1}, {0.1f, 0}};
    fade.addState("Icon_hide", clip);
    f.widget(faded, "ghost", {0, 0}, {10, 10}).addComponent<Label>().text = "ghost";
    auto& off = f.widget(c, "off", {0, 0}, {10, 10}).addComponent<Label>();
    off.text = "off";
    off.setEnabled(false);
    f.widget(c, "shown", {0, 0}, {10, 10}).addComponent<Label>().text = "shown";

    // Before the animation plays the label is there, so its absence later is the work of the fade
    // and not of the setup.
    EXPECT_NE(findText(f.gatherScreen(), "ghost"), nullptr);
    fade.play("Icon_hide");
    // At 0.02 s a frame this is 0.2 s, past the clip's 0.1 s. The animator then has to hold the
    // last alpha, 0, for the label to stay away.
    f.frames(10);
    auto v = f.gatherScreen();
    // Four widgets are each left out for a reason of their own: inactive, squashed, faded and
    // switched off.
    ASSERT_EQ(v.items.size(), 1u);
    EXPECT_EQ(v.items[0].text, "shown");
}

TEST(ScreenView, PanelAnimationScalesAboutThePivotAndFadesColours) {
    SceneFixture f;
    Object& c = f.canvas();
    Object& panel = f.widget(c, "panel", {0, 0}, {400, 200});
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    auto& image = panel.addComponent<Image>();
    image.color = {1, 1, 1, 0.8f};
    auto& label = f.widget(panel, "title", {0, 100}, {200, 50}).addComponent<Label>();
    label.text = "title";
    label.fontSize = 40;
    auto& anim = panel.addComponent<Animator>();
    AnimClip half;
    half.state = "half";
    half.duration = 1;
    // Both keys have the same alpha, so the result is 0.5 at whatever time the clip is read. No
    // frame runs between playing it and gathering.
    half.alpha = {{0, 0.5f}, {1, 0.5f}};
    anim.addState("half", half);
    anim.play("half");

    auto v = f.gatherScreen();
    ASSERT_EQ(v.items.size(), 2u);
    // Half of 400 × 200 is 200 × 100. Around the unmoved centre (540, 960) it starts at (540 -
    // 100, 960 - 50) = (440, 910).
    EXPECT_EQ(v.items[0].rect, (Rect{440, 910, 200, 100}));
    // The image's own alpha and the animation's multiply: 0.8 × 0.5 = 0.4.
    EXPECT_FLOAT_EQ(v.items[0].color.a, 0.4f);
    // The child moves toward the pivot and shrinks with it, text and all.
    EXPECT_EQ(v.items[1].rect, (Rect{490, 997.5f, 100, 25}));
    EXPECT_FLOAT_EQ(v.items[1].size, 20);
    // The rectangle worked out for a single object must agree with the one gathered for the whole
    // screen.
    EXPECT_EQ(windowed::drawnRect(label.object(), 1080, 1920), v.items[1].rect);
}

TEST(ScreenView, FilledImagesAndSlidersCarryHowMuchIsDrawn) {
    SceneFixture f;
    Object& c = f.canvas();
    auto& bar = f.widget(c, "bar", {0, 0}, {100, 10}).addComponent<Image>();
    bar.type = Image::Type::filled;
    bar.fillMethod = Image::FillMethod::vertical;
    bar.setFillAmount(0.25f);
    auto& slider = f.widget(c, "slider", {0, 100}, {100, 10}).addComponent<Slider>();
    slider.setRange(0, 5);
    slider.setValue(2);
    auto v = f.gatherScreen();
    // The bar is one item and the slider two: its track, then the filled part on top.
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].fill, UiItem::Fill::vertical);
    EXPECT_FLOAT_EQ(v.items[0].amount, 0.25f);
    EXPECT_EQ(v.items[2].fill, UiItem::Fill::horizontal);  // the slider's fill over its track
    // The value within its range: (2 - 0) / (5 - 0) = 0.4.
    EXPECT_FLOAT_EQ(v.items[2].amount, 0.4f);
}

TEST(WorldView, WorldCanvasesAndTextMeshesAreLaidOutInTheirOwnUnitsAndSortedFarToNear) {
    SceneFixture f;
    f.canvas();  // a screen canvas: not in the world
    Object& board = f.world->createObject("board");
    board.transform().setPosition({0, 0, 20});
    board.addComponent<Canvas>().renderMode = Canvas::RenderMode::worldSpace;
    // World canvases are measured in world units, not pixels, so this board is 2 wide and 0.6
    // high.
    board.addComponent<LayoutRect>().sizeDelta = {2, 0.6f};
    Object& text = f.world->createObject("text", &board.transform());
    auto& r = text.addComponent<LayoutRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    auto& label = text.addComponent<Label>();
    label.text = "$12";
    label.fontSize = 0.5f;
    // A canvas without a layout rectangle is one unit square: a pad's ring.
    Object& ring = f.world->createObject("ring");
    ring.transform().setPosition({0, 0, 10});
    ring.addComponent<Canvas>().renderMode = Canvas::RenderMode::worldSpace;
    auto& fill = ring.addComponent<Image>();
    fill.type = Image::Type::filled;
    fill.fillMethod = Image::FillMethod::radial360;
    fill.setFillAmount(0.25f);
    // The ring's image sits on the canvas object itself, not on a child.
    fill.sprite.name = "pad_ring";
    Object& price = f.world->createObject("price");
    price.transform().setPosition({0, 0, 0});
    price.addComponent<TextMesh>().text = "5";
    Object& hidden = f.world->createObject("hidden");
    hidden.addComponent<TextMesh>().text = "gone";
    hidden.setActive(false);
    f.frames(1);

    auto v = f.gatherWorld();
    // The board, the ring and the price. The screen canvas and the inactive text mesh are left
    // out.
    ASSERT_EQ(v.canvases.size(), 3u);
    // Far to near: the board, the ring, the price.
    EXPECT_GT(v.canvases[0].depth, v.canvases[1].depth);
    // The objects stand at z 20, 10 and 0 with the camera at z -10, so the price is nearest. Far
    // to near lets nearer panels be drawn over those behind.
    EXPECT_GT(v.canvases[1].depth, v.canvases[2].depth);
    const auto& boardItems = v.canvases[0].items;
    ASSERT_EQ(boardItems.size(), 1u);
    EXPECT_EQ(boardItems[0].text, "$12");
    EXPECT_FLOAT_EQ(boardItems[0].size, 0.5f);
    // The rectangle is relative to the canvas's centre, so a width of 2 starts at -1.
    EXPECT_FLOAT_EQ(boardItems[0].rect.x, -1);
    EXPECT_FLOAT_EQ(boardItems[0].rect.width, 2);
    // Drawn where the board stands on the screen, half a unit nearer the viewer so that what it names does not
    // cut it.
    Camera& cam = *f.world->service<Cameras>().main();
    Vec3 drawn = cam.worldToScreenPoint(v.canvases[0].model.transformPoint({0, 0, 0}));
    Vec3 placed = cam.worldToScreenPoint({0, 0, 20});
    // The canvas moves along the line to the viewer, so its place on the screen stays within half
    // a pixel while its depth, the third coordinate, shrinks by about 0.5.
    EXPECT_NEAR(drawn.x, placed.x, 0.5f);
    EXPECT_NEAR(drawn.y, placed.y, 0.5f);
    EXPECT_NEAR(placed.z - drawn.z, 0.5f, 0.1f);
    EXPECT_TRUE(boardItems[0].outline);
    // The ring: its faint whole track under the part paid.
    const auto& ringItems = v.canvases[1].items;
    ASSERT_EQ(ringItems.size(), 2u);
    // The full track comes first so that the paid quarter is drawn over it.
    EXPECT_FLOAT_EQ(ringItems[0].amount, 1);
    EXPECT_FLOAT_EQ(ringItems[1].amount, 0.25f);
    // A hole makes it a ring; at 0 it would be a full disc.
    EXPECT_GT(ringItems[1].hole, 0);
    EXPECT_FLOAT_EQ(ringItems[1].rect.width, 1);
    EXPECT_EQ(v.canvases[2].items.at(0).text, "5");
    // None of it is drawn flat on the screen.
    EXPECT_EQ(findText(f.gatherScreen(), "5"), nullptr);
    EXPECT_EQ(findText(f.gatherScreen(), "$12"), nullptr);
}

TEST(WorldView, NamedModelsAreDrawnWithTheirOwnColoursAndWallsStretchOverTheirColliders) {
    SceneFixture f;
    // The models come from the source tree's own content, so this test depends on the names found
    // there.
    f.world->service<Content>().setRoot(DESKWORK_SOURCE_DIR "/content");
    Object& desk = f.world->createObject("desk");
    desk.addComponent<MeshRenderer>().mesh = "desk";
    Object& wall = f.world->createObject("wall");
    wall.transform().setPosition({5, 0, 0});
    wall.addComponent<MeshRenderer>().mesh = "wall";
    auto& box = wall.addComponent<BoxCollider>();
    box.size = {10, 3, 0.5f};
    // The box is raised by half its height, so it stands on the wall's position instead of being
    // centred on it.
    box.center = {0, 1.5f, 0};
    Object& helper = f.world->createObject("helper");
    helper.setTag("Helper_NPC");
    f.world->createObject("body", &helper.transform()).addComponent<MeshRenderer>().mesh = "helperBody_v2";
    f.world->createObject("head", &helper.transform()).addComponent<MeshRenderer>().mesh = "characterHead";
    f.frames(1);

    auto v = f.gatherWorld();
    // The desk, the wall, and the helper's body and head, in the order they were created.
    ASSERT_EQ(v.items.size(), 4u);
    for (auto& i : v.items) {
        EXPECT_EQ(i.shape, Shape::model);
        ASSERT_NE(i.mesh, nullptr);
        EXPECT_EQ(i.color, Color::white());  // the model's vertex colours are its look
    }
    // Comparing pointers works because `findModel` hands out the same mesh again for the same root
    // and name.
    EXPECT_EQ(v.items[0].mesh, windowed::findModel(DESKWORK_SOURCE_DIR "/content", "desk"));
    // The wall's model spans the collider's 10 × 0.5 footprint, whatever its own size.
    const dw::ModelMesh& m = *v.items[1].mesh;
    // The model's own corners are sent through the item's matrix. With the wall at x 5 and a
    // collider 10 wide, they must land on x 0 and x 10.
    Vec3 lo = v.items[1].model.transformPoint(m.min), hi = v.items[1].model.transformPoint(m.max);
    EXPECT_NEAR(lo.x, 0, 1e-4);
    EXPECT_NEAR(hi.x, 10, 1e-4);
    EXPECT_NEAR(hi.z - lo.z, 0.5f, 1e-4);
    // A helper whose own model is not made yet, or that borrows the player's, wears the helpers' model.
    EXPECT_EQ(v.items[2].mesh, windowed::findModel(DESKWORK_SOURCE_DIR "/content", "helper"));
    EXPECT_EQ(v.items[3].mesh, windowed::findModel(DESKWORK_SOURCE_DIR "/content", "helperHead"));
}

TEST(ScreenView, TheBackKeyPressesTheTopmostPanelsCloseButtonOrElseOpensTheSettings) {
    SceneFixture f;
    Object& c = f.canvas();
    int pressed = 0;
    std::string last;
    // Makes a button bound under the name of a `UI_Manager` operation, the only thing that tells
    // these buttons apart by purpose. Clicking it counts and records `op`.
    auto button = [&](Object& parent, const char* name, const char* op) -> Object& {
        Object& o = f.widget(parent, name, {0, 0}, {100, 100});
        // `op` is captured by value because it is a parameter, gone once `button` returns, while
        // the callback runs much later.
        o.addComponent<Button>().bind(std::string("#ui:UI_Manager.") + op, [&, op] {
            ++pressed;
            last = op;
        });
        return o;
    };
    // A panel covers the whole canvas and has an image. Later panels are drawn over earlier ones,
    // so the order of creation below decides which is topmost.
    auto panel = [&](const char* name) -> Object& {
        Object& p = f.world->createObject(name, &c.transform());
        auto& r = p.addComponent<LayoutRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        p.addComponent<Image>();
        return p;
    };
    // The bar stays active in every case, so its settings button is always there to fall back on
    // when no panel is open.
    Object& hud = f.widget(c, "hud", {0, 0}, {1080, 200});
    button(hud, "settingsButton", "ShowSettingsUI");
    Object& settings = panel("settings");
    button(settings, "language", "SetLanguage");
    button(settings, "close", "Btn_CloseSetiingsUI");
    Object& del = panel("delete");
    button(del, "yes", "Yes_Delete_All");
    button(del, "no", "No_Delete_All");
    Object& choice = panel("languageWindow");
    button(choice, "english", "PickLanguage(\"English\")");
    struct Case {
        std::vector<Object*> open;
        const char* expected;  // null: nothing to press
    };
    const Case cases[] = {
        {{}, "ShowSettingsUI"},
        {{&settings}, "Btn_CloseSetiingsUI"},
        {{&settings, &del}, "No_Delete_All"},  // the topmost panel closes first
        {{&choice}, nullptr},                  // a choice with no way out is not made for the player
    };
    for (const Case& k : cases) {
        // All three panels are set each time, so nothing stays open from the case before.
        for (Object* p : {&settings, &del, &choice})
            p->setActive(std::find(k.open.begin(), k.open.end(), p) != k.open.end());
        auto v = f.gatherScreen();
        Button* b = v.backButton();
        if (!k.expected) {
            // The settings button is still on the screen under the choice, but an open panel
            // without a way out must not let the key reach through to it.
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr) << k.expected;
        // Reset before the click, so the count of 1 belongs to this case alone and shows that
        // looking the button up did not press it.
        pressed = 0;
        b->click();
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(last, k.expected);
    }
}

TEST(ScreenView, AButtonThatCannotBePressedIsDrawnGreyed) {
    SceneFixture f;
    Object& c = f.canvas();
    auto make = [&](const char* name, bool interactable) {
        Object& o = f.widget(c, name, {0, 0}, {100, 100});
        o.addComponent<Image>().color = {0.2f, 0.8f, 0.3f, 1};
        o.addComponent<Button>().interactable = interactable;
    };
    make("live", true);
    make("dead", false);
    auto v = f.gatherScreen();
    ASSERT_EQ(v.items.size(), 2u);
    const Color live = v.items[0].color, dead = v.items[1].color;
    // Green minus red measures how colourful the button is. The image's own colour gives 0.8 - 0.2
    // = 0.6, so drawn like that the greyed one has to stay below 0.3.
    EXPECT_LT(dead.g - dead.r, (live.g - live.r) / 2);  // much less colourful
    EXPECT_LT(dead.a, live.a);
}

TEST(ScreenView, APressReachesTheTopmostButtonThatCanBePressed) {
    SceneFixture f;
    Object& low = f.canvas(0, "Low");
    Object& high = f.canvas(1, "High");
    // "under" covers x 440 to 640 and y 860 to 1060, "over" the middle 100 × 100 of it. The child
    // is centred at (620, 1040) and sticks out over the upper right corner, clear of "over".
    Object& under = f.widget(low, "under", {0, 0}, {200, 200});
    auto& underButton = under.addComponent<Button>();
    Object& over = f.widget(high, "over", {0, 0}, {100, 100});
    auto& overButton = over.addComponent<Button>();
    Object& child = f.widget(under, "child", {80, 80}, {100, 100});
    auto& childButton = child.addComponent<Button>();

    auto v = f.gatherScreen();
    Vec2 centre{540, 960};
    EXPECT_EQ(v.buttonAt(centre), &overButton);                 // the higher canvas is on top
    EXPECT_EQ(v.buttonAt({540 + 90, 960 + 90}), &childButton);  // a child over its parent
    // (450, 870) lies in the lower left corner of "under", outside both other buttons.
    EXPECT_EQ(v.buttonAt({540 - 90, 960 - 90}), &underButton);
    EXPECT_EQ(v.buttonAt({10, 10}), nullptr);
    // The view is not gathered again from here on, so `buttonAt` has to look at each button's
    // present state and not just at the stored list. A press passes through a button that cannot
    // be pressed to the one beneath.
    overButton.interactable = false;
    EXPECT_EQ(v.buttonAt(centre), &underButton);
    over.setActive(false);
    under.transform().setLocalScale({0, 0, 1});  // scaled to nothing: not visible
    EXPECT_EQ(v.buttonAt({540 - 90, 960 - 90}), nullptr);
}

TEST(ScreenView, TheSimulatedAdvertisementCoversTheScreenOnTopAndItsCloseButtonCanBePressed) {
    SceneFixture f;
    // The high sorting order makes sure that the advertisement comes out on top even of a canvas
    // meant to be in front.
    Object& c = f.canvas(100);
    f.widget(c, "hud", {0, 0}, {100, 100}).addComponent<Label>().text = "hud";
    auto& ads = f.world->service<Ads>();
    // The order matters: initialise, let frames pass, load, let more frames pass until it is
    // loaded, and only then show.
    ads.initialize();
    f.frames(2);
    ads.load();
    f.frames(60);
    ASSERT_TRUE(ads.isLoaded());
    ads.show();
    f.frames(1);
    ASSERT_TRUE(ads.simulated()->showing());

    auto v = f.gatherScreen();
    const UiItem* hud = findText(v, "hud");
    const UiItem* ad = findText(v, "Advertisement");
    ASSERT_TRUE(hud && ad);
    // Both pointers are into the same list, so the lower address is the item drawn earlier. The
    // backdrop is placed between them in the same way below.
    EXPECT_LT(hud, ad);
    // An opaque backdrop over the whole screen comes between the game's interface and the advertisement.
    auto backdrop = std::find_if(v.items.begin(), v.items.end(), [](const UiItem& i) {
        return i.kind == UiItem::Kind::rect && i.rect == Rect{0, 0, 1080, 1920} && i.color.a == 1;
    });
    ASSERT_NE(backdrop, v.items.end());
    EXPECT_GT(&*backdrop, hud);
    EXPECT_LT(&*backdrop, ad);
    // Its close button has no picture but is drawn, and a press in the top right corner reaches it.
    Button* close = v.buttonAt({1070, 1910});
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->object().name(), "Close");
    // A countdown to the reward: the seconds left, over a ring that empties.
    const double watch = ads.simulated()->settings.watchTime;
    // The seconds are rounded up, so the last one still reads 1 and not 0.
    EXPECT_NE(findText(v, std::to_string(static_cast<int>(std::ceil(ads.simulated()->secondsLeft())))), nullptr);
    // Half the watch time, counted in frames of 0.02 s.
    f.frames(static_cast<int>(watch / 2 / 0.02));
    auto half = f.gatherScreen();
    auto ring = std::find_if(half.items.begin(), half.items.end(), [](const UiItem& i) {
        // Asking for a part that is not full and for full opacity picks the emptying ring and
        // passes over a whole or faint track beneath it.
        return i.fill == UiItem::Fill::radial && i.amount < 1 && i.color.a == 1;
    });
    ASSERT_NE(ring, half.items.end());
    // One frame had already passed before the half was counted off and the number of frames is cut
    // to a whole one, hence the margin.
    EXPECT_NEAR(ring->amount, 0.5, 0.1);
}

TEST(LogicalScreen, TheReferencePortraitScreenJustFitsInTheWindow) {
    struct Case {
        int w, h, lw, lh;
    };
    // The scale is the smaller of w / 1080 and h / 1920, and both sides are divided by it. 1280 ×
    // 720 gives 0.375, hence 3413 × 1920; 1000 × 3000 gives 0.926, hence 1080 × 3240. An empty
    // window must not divide by zero: it gets the same size as one of 1 × 1, where 1 / 1920 is the
    // smaller scale.
    const Case cases[] = {{540, 960, 1080, 1920},
                          {1080, 1920, 1080, 1920},
                          {1280, 720, 3413, 1920},
                          {1000, 3000, 1080, 3240},
                          {0, 0, 1920, 1920}};
    for (const Case& c : cases) {
        int lw = 0, lh = 0;
        windowed::logicalScreen(c.w, c.h, lw, lh);
        EXPECT_EQ(lw, c.lw) << c.w << "x" << c.h;
        EXPECT_EQ(lh, c.lh) << c.w << "x" << c.h;
    }
}
