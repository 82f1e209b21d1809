// What the windowed host draws of a world, gathered from the engine's state once per frame: the 3D items seen by the
// main camera, the screen widgets of every canvas in drawing order, the world's text meshes and the buttons that
// can take a press. No SDL and no GL here, so the gathering is tested like the rest of the engine.
//
// Screen coordinates are the device's logical screen (Device::screenWidth/Height): pixels, origin at the lower left.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/model.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/font.hpp"
#include "windowed/pictures.hpp"

namespace windowed {

// One thing drawn on the screen, in order.
struct UiItem {
    enum class Kind { rect, text, disc };
    Kind kind = Kind::rect;
    dw::Rect rect;  // logical screen pixels; a disc fills its rectangle's inscribed circle
    dw::Color color;
    // rect: how much of it is drawn (filled images), from the left (horizontal), the bottom (vertical) or clockwise
    // from the top (radial).
    enum class Fill { whole, horizontal, vertical, radial };
    Fill fill = Fill::whole;
    float amount = 1;
    // Its picture (nine-sliced over `rect`, tinted by `color`); null: a plain colour. Radial fills have none.
    const Picture* picture = nullptr;
    // radial: above 0, a ring on the rectangle's inscribed ellipse, its hole this fraction of the radius.
    float hole = 0;
    // text: centred in `rect`, wrapped to its width; `size` is the line height in logical pixels.
    std::string text;
    float size = 0;
    bool bold = false;
    bool wrap = true;                // false: one line per line break, however wide
    const dw::Font* font = nullptr;  // null or unavailable: the default font
    bool outline = false;            // a rim of `outlineColor` round every glyph, readable on any background
    dw::Color outlineColor{0.12f, 0.1f, 0.08f, 1};
};

// --- the 3D world ---

enum class Shape { box, sphere, cylinder, plane, model };

// One shaded primitive. The unit primitives: a box of side 1, a sphere of diameter 1, a cylinder of diameter 1 and
// height 1 along y, a plane of side 1 facing +y; all centred on the origin.
struct WorldItem {
    Shape shape = Shape::box;
    const dw::ModelMesh* mesh = nullptr;  // Shape::model: its own vertices (coloured), tinted by `color`
    dw::Mat4 model;
    dw::Color color;
    bool translucent = false;  // drawn after the opaque items, without writing depth
};

// A flat set of widgets placed in the world (world-space canvases, text meshes): `items` are in the canvas's own
// units on its x-y plane, `model` takes them to the world. Drawn after the opaque world, depth-tested against it.
struct WorldCanvas {
    dw::Mat4 model;
    std::vector<UiItem> items;
    float depth = 0;  // distance along the view, for drawing far ones first
};

struct WorldView {
    bool hasCamera = false;
    dw::Mat4 view;        // world to camera (looking down -Z)
    dw::Mat4 projection;  // clip depth -1..1
    dw::Rect viewport;    // the camera's pixel rectangle on the logical screen
    dw::Color background{0.55f, 0.7f, 0.85f, 1};
    dw::Vec3 lightDirection{-0.3f, -1, 0.4f};  // where the light travels, unit length
    dw::Color lightColor = dw::Color::white();
    std::vector<WorldItem> items;
    std::vector<WorldCanvas> canvases;  // far to near
};

// The model a mesh name stands for under this content root, read once and kept for the process; null when there is
// none or it cannot be read (logged once).
const dw::ModelMesh* findModel(const std::string& root, const std::string& mesh);

// Fills `out` (cleared first) from the world's main camera, directional light, mesh renderers, solid colliders,
// world-space canvases and text meshes. Trigger volumes are not drawn: what marks them is their own renderer.
void gatherWorld(dw::World& world, WorldView& out);

// The colour an object is drawn with when its material gives none: by tag ("Player", "Helper_NPC", "Item"), then
// by words in its name or its parents' names (coin, desk, floor, wall, document, folder...), else a pale colour
// made from the name.
dw::Color colorForObject(const dw::Object& object);

// --- the screen ---

// The logical screen for a window of this size: the window scaled so that a 1080 × 1920 portrait screen, the size
// the interface is laid out for, just fits in it (at least 1 × 1).
void logicalScreen(int windowWidth, int windowHeight, int& width, int& height);

// A button as drawn this frame, for picking presses.
struct UiButton {
    dw::Ref<dw::Button> button;
    dw::Rect rect;
};

struct UiView {
    float width = 0, height = 0;  // the logical screen
    std::vector<UiItem> items;
    std::vector<UiButton> buttons;  // drawing order: later ones are on top

    // The topmost button at `point` that can be pressed now (shown, visible, interactable), or null.
    dw::Button* buttonAt(dw::Vec2 point) const;

    // What the back key (Escape, a phone's back) presses: the close button of the topmost open panel (a full-screen
    // widget holding pressable buttons), known by its operation's name (Close..., Hide..., ...No, No_..., Cancel,
    // Back); with no panel open, the button that shows the settings. Null when the topmost panel has no way out but
    // a choice, or nothing fits.
    dw::Button* backButton() const;
};

// Fills `out` (cleared first): every screen-space canvas in ascending sorting order (then creation), its widgets in
// hierarchy order; then widget trees that sit under no canvas (the simulated advertisement), on top.
void gatherScreen(dw::World& world, UiView& out);

// The rectangle a widget is drawn in: its layout rectangle moved and scaled by its own and its parents' transforms
// (what panel animations tween) about each one's pivot.
dw::Rect drawnRect(const dw::Object& object, float screenWidth, float screenHeight);

}  // namespace windowed
