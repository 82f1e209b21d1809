#include "windowed/scene_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "platform/content/content.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/light.hpp"
#include "platform/render/model.hpp"
#include "platform/render/renderer.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/simulated_ads.hpp"
#include "platform/system/log.hpp"
#include "platform/ui/indicator.hpp"
#include "platform/ui/layout_rect.hpp"
#include "platform/ui/visibility.hpp"
#include "platform/ui/widgets.hpp"

namespace windowed {

using dw::Color;
using dw::containsWord;
using dw::Mat4;
using dw::Object;
using dw::Rect;
using dw::Vec2;
using dw::Vec3;

namespace {

// --- 3D ---

// A matrix from three column vectors and a translation.
Mat4 basis(Vec3 x, Vec3 y, Vec3 z, Vec3 t) {
    Mat4 m;
    m.at(0, 0) = x.x;
    m.at(1, 0) = x.y;
    m.at(2, 0) = x.z;
    m.at(0, 1) = y.x;
    m.at(1, 1) = y.y;
    m.at(2, 1) = y.z;
    m.at(0, 2) = z.x;
    m.at(1, 2) = z.y;
    m.at(2, 2) = z.z;
    m.at(0, 3) = t.x;
    m.at(1, 3) = t.y;
    m.at(2, 3) = t.z;
    return m;
}

bool hasRenderer(const Object& o) {
    if (o.getComponent<dw::MeshRenderer>()) return true;
    for (const dw::Transform* child : o.transform().children())
        if (hasRenderer(child->object())) return true;
    return false;
}

// The character (the player or a helper) that an object belongs to, if any.
const Object* characterOf(const Object& object) {
    for (const Object* o = &object; o; o = o->parent())
        if (o->compareTag("Player") || o->compareTag("Helper_NPC")) return o;
    return nullptr;
}

// A walker's step: a small hop that follows the ground it covers, so it bobs while moving and rests when still.
float walkingBob(const Object& character) {
    Vec3 p = character.transform().position();
    constexpr float kStride = 3.2f, kHeight = 0.05f;
    return kHeight * (std::fabs(std::sin(p.x * kStride)) + std::fabs(std::sin(p.z * kStride)));
}

// For a model made to be stretched: its x-z extent over the object's solid box collider, in the object's own axes.
Mat4 footprintFit(const Object& o, const dw::ModelMesh& model) {
    if (!model.fitFootprint) return Mat4();
    auto* box = o.getComponent<dw::BoxCollider>();
    if (!box || box->isTrigger) return Mat4();
    float wx = model.max.x - model.min.x, wz = model.max.z - model.min.z;
    if (wx <= 1e-6f || wz <= 1e-6f) return Mat4();
    float sx = box->size.x / wx, sz = box->size.z / wz;
    float mx = (model.max.x + model.min.x) / 2, mz = (model.max.z + model.min.z) / 2;
    return Mat4::translation({box->center.x - mx * sx, 0, box->center.z - mz * sz}) * Mat4::scaling({sx, 1, sz});
}

void addItem(WorldView& out, Shape shape, const Mat4& model, Color color, bool translucent = false) {
    out.items.push_back({shape, nullptr, model, color, translucent});
}

// A rounded shape (sphere, capsule) as a sphere or as a cylinder between two spheres.
void addRounded(WorldView& out, const dw::WorldShape& s, Color color) {
    Vec3 up = s.axis[1];
    float d = s.radius * 2;
    if (s.halfSegment > 0) {
        addItem(out, Shape::cylinder, basis(s.axis[0] * d, up * (s.halfSegment * 2), s.axis[2] * d, s.center), color);
        addItem(out, Shape::sphere, Mat4::translation(s.center + up * s.halfSegment) * Mat4::scaling({d, d, d}), color);
        addItem(out, Shape::sphere, Mat4::translation(s.center - up * s.halfSegment) * Mat4::scaling({d, d, d}), color);
    } else {
        addItem(out, Shape::sphere, Mat4::translation(s.center) * Mat4::scaling({d, d, d}), color);
    }
}

void addShape(WorldView& out, const dw::WorldShape& s, Color color, bool translucent = false) {
    size_t first = out.items.size();
    if (s.kind == dw::ColliderShape::box)
        addItem(out, Shape::box,
                basis(s.axis[0] * (s.half.x * 2), s.axis[1] * (s.half.y * 2), s.axis[2] * (s.half.z * 2), s.center),
                color);
    else addRounded(out, s, color);
    for (size_t i = first; i < out.items.size(); ++i) out.items[i].translucent = translucent;
}

// The colour a renderer's material gives, if it gives one.
bool materialColor(const dw::Renderer& r, Color& out) {
    static const int kColor = dw::shaderPropertyId("_Color");
    if (r.hasParameterBlock(0)) {
        dw::ParameterBlock block;
        r.getParameterBlock(block, 0);
        if (block.holds(kColor, dw::ShaderValueKind::color)) {
            out = block.getColor(kColor);
            return true;
        }
    }
    if (const dw::Material* m = r.renderedMaterial(0); m && m->hasProperty(kColor)) {
        out = m->getColor(kColor);
        return true;
    }
    return false;
}

// Mesh names of the engine's primitives, and what they are in unit shapes (sizes as the usual primitive meshes:
// a cube of side 1, a sphere of diameter 1, a capsule and a cylinder 2 high and 1 across, a plane of 10 by 10 and
// a quad of 1 by 1 facing -z).
bool addPrimitive(WorldView& out, std::string_view mesh, const Mat4& toWorld, Color color) {
    if (containsWord(mesh, "cube") || containsWord(mesh, "box")) {
        addItem(out, Shape::box, toWorld, color);
    } else if (containsWord(mesh, "sphere")) {
        addItem(out, Shape::sphere, toWorld, color);
    } else if (containsWord(mesh, "capsule")) {
        addItem(out, Shape::cylinder, toWorld, color);
        addItem(out, Shape::sphere, toWorld * Mat4::translation({0, 0.5f, 0}), color);
        addItem(out, Shape::sphere, toWorld * Mat4::translation({0, -0.5f, 0}), color);
    } else if (containsWord(mesh, "cylinder")) {
        addItem(out, Shape::cylinder, toWorld * Mat4::scaling({1, 2, 1}), color);
    } else if (containsWord(mesh, "plane")) {
        addItem(out, Shape::plane, toWorld * Mat4::scaling({10, 1, 10}), color);
    } else if (containsWord(mesh, "quad")) {
        addItem(out, Shape::plane, toWorld * Mat4::rotation(dw::Quat::euler(-90, 0, 0)), color);
    } else {
        return false;
    }
    return true;
}

// --- screen ---

// How a widget's layout rectangle maps to where it is drawn: screen = scale × layout + offset, per axis.
struct Mapping {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Mapping then(const Mapping& local) const {
        return {sx * local.sx, sy * local.sy, sx * local.tx + tx, sy * local.ty + ty};
    }
    Rect apply(const Rect& r) const {
        Rect o{sx * r.x + tx, sy * r.y + ty, sx * r.width, sy * r.height};
        if (o.width < 0) {
            o.x += o.width;
            o.width = -o.width;
        }
        if (o.height < 0) {
            o.y += o.height;
            o.height = -o.height;
        }
        return o;
    }
};

// The object's own move and scale about its pivot (the transform's x, y offset and scale, which panel clips tween).
Mapping localMapping(const Object& o, const Rect& layout, Vec2 pivot) {
    Vec3 s = o.transform().localScale();
    Vec3 off = o.transform().localPosition();
    float px = layout.x + layout.width * pivot.x, py = layout.y + layout.height * pivot.y;
    return {s.x, s.y, px * (1 - s.x) + off.x, py * (1 - s.y) + off.y};
}

Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The pictures have no pixels here: each is drawn as a plain colour chosen from its name, tinted by the image's own
// colour, so buttons, bars and panels can be told apart.
Color spriteTint(std::string_view sprite) {
    if (sprite.empty()) return Color::white();
    struct Entry {
        std::string_view word;
        Color color;
    };
    static const Entry kTints[] = {
        {"green", {0.30f, 0.72f, 0.36f}},
        {"red", {0.86f, 0.32f, 0.30f}},
        {"blue", {0.30f, 0.55f, 0.95f}},
        {"coin", {0.95f, 0.74f, 0.20f}},
        {"bar_back", {0.22f, 0.2f, 0.2f}},
        {"fill", {0.42f, 0.84f, 0.36f}},
        {"ring", {0.30f, 0.78f, 0.38f}},
        {"panel", {1, 1, 1}},
        {"speech", {1, 1, 1}},
        {"loading", {1, 1, 1}},
        {"icon", {0.32f, 0.34f, 0.42f}},
        {"switch", {0.55f, 0.56f, 0.62f}},
        {"boost", {0.56f, 0.36f, 0.82f}},
        {"star", {0.98f, 0.8f, 0.2f}},
        {"lock", {0.45f, 0.45f, 0.48f}},
    };
    if (sprite.rfind("ad", 0) == 0) return {0.95f, 0.6f, 0.2f};
    for (const Entry& e : kTints)
        if (containsWord(sprite, e.word)) return e.color;
    return {0.8f, 0.8f, 0.8f};
}

class ScreenGatherer {
public:
    ScreenGatherer(dw::World& world, UiView& out)
        : world_(world), out_(out), items_(&out.items), pictures_(picturesFor(world.service<dw::Content>().root())) {}

    void run() {
        out_.width = static_cast<float>(world_.device().screenWidth());
        out_.height = static_cast<float>(world_.device().screenHeight());
        for (dw::Canvas* c : canvases()) visit(c->object(), Mapping{});
        addIndicatorMarkers();
        addStrayWidgets();
    }

private:
    // Top-level screen canvases (a canvas inside another one is drawn with its parent), by sorting order, then
    // creation.
    std::vector<dw::Canvas*> canvases() const {
        std::vector<dw::Canvas*> list;
        for (dw::Canvas* c : world_.findObjectsOfType<dw::Canvas>()) {
            if (!c->enabled() || c->renderMode != dw::Canvas::RenderMode::screenSpaceOverlay) continue;
            bool nested = false;
            for (const Object* p = c->object().parent(); p && !nested; p = p->parent())
                nested = p->getComponent<dw::Canvas>() != nullptr;
            if (!nested) list.push_back(c);
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const dw::Canvas* a, const dw::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
        return list;
    }

    void visit(const Object& o, const Mapping& parent) { visit(o, parent, Rect{0, 0, out_.width, out_.height}); }

    // `parentLayout` is the parent's layout rectangle: world canvases lay out in their own units, not the screen's.
    void visit(const Object& o, const Mapping& parent, const Rect& parentLayout) {
        if (!dw::visibleOnScreen(o)) return;
        Mapping m = parent;
        Rect drawn = parentLayout;
        Rect layout = parentLayout;
        if (auto* lr = o.getComponent<dw::LayoutRect>()) {
            layout = inWorld_ ? lr->rectIn(parentLayout) : lr->screenRect(out_.width, out_.height);
            m = parent.then(localMapping(o, layout, lr->pivot));
            drawn = m.apply(layout);
        }
        float alpha = dw::screenAlpha(o);
        // A button without a picture of its own still shows where it can be pressed.
        if (auto* b = o.getComponent<dw::Button>(); b && b->enabled() && !o.getComponent<dw::Image>())
            addRect(drawn, {0.85f, 0.85f, 0.88f, 0.6f * alpha});
        size_t first = items_->size();
        for (auto& c : o.components()) {
            if (c->isDestroyed() || !c->enabled()) continue;
            if (auto* image = dynamic_cast<const dw::Image*>(c.get())) {
                addImage(*image, drawn, alpha);
            } else if (auto* label = dynamic_cast<const dw::Label*>(c.get())) {
                if (!label->text.empty()) {
                    Color color = label->color;
                    color.a *= alpha;
                    addText(drawn, label->text, label->fontSize * std::fabs(m.sy), color, label->bold,
                            label->font.get(), true);
                }
            } else if (auto* slider = dynamic_cast<const dw::Slider*>(c.get())) {
                addSlider(*slider, drawn, alpha);
            } else if (auto* button = dynamic_cast<dw::Button*>(c.get())) {
                if (!inWorld_) out_.buttons.push_back({dw::Ref<dw::Button>(button), drawn});
            }
        }
        // A button that cannot be pressed now looks it: greyed and faded.
        if (auto* b = o.getComponent<dw::Button>(); b && b->enabled() && !b->interactable)
            for (size_t i = first; i < items_->size(); ++i) {
                Color& c = (*items_)[i].color;
                float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
                c = {0.35f * c.r + 0.65f * grey, 0.35f * c.g + 0.65f * grey, 0.35f * c.b + 0.65f * grey, c.a * 0.7f};
            }
        for (dw::Transform* child : o.transform().children()) {
            const Object& co = child->object();
            // A world canvas inside this tree is drawn on its own.
            if (inWorld_ && co.getComponent<dw::Canvas>()) continue;
            visit(co, m, layout);
        }
    }

public:
    // One world-space canvas: its widgets in its own units, the canvas's rectangle centred on its pivot (a canvas
    // without a layout rectangle is one unit square).
    void gatherWorldCanvas(const dw::Canvas& canvas, std::vector<UiItem>& into) {
        const Object& o = canvas.object();
        Rect root{-0.5f, -0.5f, 1, 1};
        if (auto* lr = o.getComponent<dw::LayoutRect>())
            root = {-lr->sizeDelta.x * lr->pivot.x, -lr->sizeDelta.y * lr->pivot.y, lr->sizeDelta.x, lr->sizeDelta.y};
        std::vector<UiItem>* saved = items_;
        items_ = &into;
        inWorld_ = true;
        float alpha = dw::screenAlpha(o);
        for (auto& c : o.components()) {
            if (c->isDestroyed() || !c->enabled()) continue;
            if (auto* image = dynamic_cast<const dw::Image*>(c.get())) addImage(*image, root, alpha);
            else if (auto* label = dynamic_cast<const dw::Label*>(c.get()); label && !label->text.empty()) {
                Color color = label->color;
                color.a *= alpha;
                addText(root, label->text, label->fontSize, color, label->bold, label->font.get(), true);
            }
        }
        for (dw::Transform* child : o.transform().children())
            if (!child->object().getComponent<dw::Canvas>()) visit(child->object(), Mapping{}, root);
        inWorld_ = false;
        items_ = saved;
    }

    // A text mesh, outlined so that it reads over the floor; an image on the same object (a price's coin) stands
    // before the text.
    void addWorldText(const dw::TextMesh& t, std::vector<UiItem>& into) {
        std::vector<UiItem>* saved = items_;
        items_ = &into;
        float s = t.fontSize;
        float shift = 0;
        if (auto* icon = t.object().getComponent<dw::Image>(); icon && icon->enabled()) {
            // About a digit's width per character: the text is measured only when drawn.
            float textWidth = 0.6f * s * static_cast<float>(t.text.size());
            float d = 0.8f * s, gap = 0.12f * s;
            float start = -(d + gap + textWidth) / 2;
            addIcon({start, -d / 2, d, d}, *icon, 1);
            shift = start + d + gap + textWidth / 2;
        }
        addText({-4 * s + shift, -s / 2, 8 * s, s}, t.text, s, t.color, t.bold, t.font.get(), false);
        items_->back().outline = true;
        items_ = saved;
    }

private:
    // A small picture: coins are gold discs with a rim, others their tinted rectangle.
    void addIcon(const Rect& r, const dw::Image& image, float alpha) {
        if (const Picture* pic = pictures_.find(image.spriteName())) {
            UiItem item;
            item.rect = r;
            item.color = image.color;
            item.color.a *= alpha;
            item.picture = pic;
            items_->push_back(std::move(item));
            return;
        }
        if (containsWord(image.spriteName(), "coin")) {
            alpha *= image.color.a;
            addDisc(r, {0.55f, 0.38f, 0.05f, alpha});
            float inset = r.width * 0.12f;
            addDisc({r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset}, {1.0f, 0.8f, 0.2f, alpha});
            return;
        }
        addImage(image, r, alpha);
    }

    void addImage(const dw::Image& image, const Rect& r, float alpha) {
        const std::string& name = image.spriteName();
        const Picture* pic = pictures_.find(name);
        if (containsWord(name, "coin_icon")) {
            addIcon(r, image, alpha);
            return;
        }
        Color color = pic ? image.color : image.color * spriteTint(name);
        color.a *= alpha;
        UiItem item;
        item.rect = r;
        item.color = color;
        item.picture = pic;
        if (image.type == dw::Image::Type::filled) {
            item.amount = image.fillAmount();
            switch (image.fillMethod) {
                case dw::Image::FillMethod::horizontal: item.fill = UiItem::Fill::horizontal; break;
                case dw::Image::FillMethod::vertical: item.fill = UiItem::Fill::vertical; break;
                case dw::Image::FillMethod::radial360: item.fill = UiItem::Fill::radial; break;
            }
        }
        if (item.fill == UiItem::Fill::radial) {
            item.picture = nullptr;
            if (pic) item.color = image.color * spriteTint(name);
            item.color.a = image.color.a * alpha;
        }
        // A ring shows its whole track faintly, so that an empty one still marks its place.
        if (item.fill == UiItem::Fill::radial && containsWord(name, "ring")) {
            item.hole = 0.72f;
            UiItem track = item;
            track.amount = 1;
            track.color = {0.1f, 0.25f, 0.15f, 0.35f * alpha};
            items_->push_back(track);
        }
        items_->push_back(std::move(item));
        // An icon's picture is missing: its name says what it is.
        if (!pic && name.rfind("icon_", 0) == 0 && name.size() > 5) {
            // Sized to stay inside the picture: about 0.62 of the line height per character.
            float fit = r.width * 0.85f / (0.62f * static_cast<float>(name.size() - 5));
            addText(r, name.substr(5), std::min(r.height * 0.3f, fit), {1, 1, 1, color.a}, true, nullptr, true);
        }
    }

    void addSlider(const dw::Slider& slider, const Rect& r, float alpha) {
        UiItem back;
        back.rect = r;
        back.color = {0.18f, 0.16f, 0.15f, 0.55f * alpha};
        items_->push_back(back);
        UiItem fill;
        fill.rect = r;
        fill.color = {0.40f, 0.80f, 0.35f, alpha};
        fill.fill = UiItem::Fill::horizontal;
        fill.amount = slider.normalizedValue();
        items_->push_back(fill);
    }

    void addText(const Rect& r, std::string text, float size, Color color, bool bold, const dw::Font* font, bool wrap) {
        UiItem item;
        item.kind = UiItem::Kind::text;
        item.rect = r;
        item.text = std::move(text);
        item.size = size;
        item.color = color;
        item.bold = bold;
        item.font = font;
        item.wrap = wrap;
        items_->push_back(std::move(item));
    }

    // The off-screen indicator's markers: a disc pointing toward each target off screen, a frame around one on it.
    void addIndicatorMarkers() {
        constexpr float kDisc = 56, kBox = 90, kLine = 6;
        for (dw::OffScreenIndicator* ind : world_.findObjectsOfType<dw::OffScreenIndicator>()) {
            if (!ind->enabled()) continue;
            for (const auto& m : ind->markers()) {
                const dw::IndicatorTarget* target = m.target.get();
                if (!target) continue;
                Color c = target->color;
                if (!m.onScreen && target->showArrow) {
                    addDisc({m.position.x - kDisc / 2, m.position.y - kDisc / 2, kDisc, kDisc}, c);
                    float a = m.angle * dw::kDegToRad;
                    Vec2 tip{m.position.x + std::cos(a) * kDisc * 0.7f, m.position.y + std::sin(a) * kDisc * 0.7f};
                    addDisc({tip.x - kDisc / 4, tip.y - kDisc / 4, kDisc / 2, kDisc / 2}, c);
                } else if (m.onScreen && target->showBox) {
                    float x = m.position.x - kBox / 2, y = m.position.y - kBox / 2;
                    addRect({x, y, kBox, kLine}, c);
                    addRect({x, y + kBox - kLine, kBox, kLine}, c);
                    addRect({x, y, kLine, kBox}, c);
                    addRect({x + kBox - kLine, y, kLine, kBox}, c);
                }
            }
        }
    }

    // Widget trees under no canvas (the simulated advertisement's full-screen placeholder) go on top of everything.
    void addStrayWidgets() {
        const Object* adScreen = nullptr;
        if (auto* ads = world_.findService<dw::Ads>())
            if (auto* sim = ads->simulated()) adScreen = sim->placeholder();
        for (Object* o : world_.objects()) {
            if (o->parent() || o->isDestroyed() || !o->activeInHierarchy()) continue;
            if (!o->getComponent<dw::LayoutRect>() || o->getComponent<dw::Canvas>()) continue;
            // A real network's advertisement covers the whole screen.
            if (o == adScreen) addRect({0, 0, out_.width, out_.height}, {0.08f, 0.08f, 0.1f, 1});
            visit(*o, Mapping{});
            if (o == adScreen) addAdCountdown(*world_.findService<dw::Ads>()->simulated());
        }
    }

    // The seconds until the advertisement counts as watched, in a ring that empties meanwhile.
    void addAdCountdown(const dw::SimulatedAdNetwork& ad) {
        double left = ad.secondsLeft();
        float d = std::min(out_.width, out_.height) * 0.3f;
        Rect ring{out_.width / 2 - d / 2, out_.height * 0.3f - d / 2, d, d};
        UiItem track;
        track.rect = ring;
        track.color = {1, 1, 1, 0.2f};
        track.fill = UiItem::Fill::radial;
        track.hole = 0.8f;
        items_->push_back(track);
        UiItem fill = track;
        fill.color = {1.0f, 0.8f, 0.2f, 1};
        fill.amount = ad.settings.watchTime > 0 ? static_cast<float>(left / ad.settings.watchTime) : 0;
        items_->push_back(fill);
        addText(ring, std::to_string(static_cast<int>(std::ceil(left))), d * 0.4f, Color::white(), true, nullptr,
                false);
    }

    void addRect(const Rect& r, Color c) {
        UiItem item;
        item.rect = r;
        item.color = c;
        items_->push_back(std::move(item));
    }
    void addDisc(const Rect& r, Color c) {
        UiItem item;
        item.kind = UiItem::Kind::disc;
        item.rect = r;
        item.color = c;
        items_->push_back(std::move(item));
    }

    dw::World& world_;
    UiView& out_;
    std::vector<UiItem>* items_;  // where widgets go: the screen's list or a world canvas's
    const PictureAtlas& pictures_;
    bool inWorld_ = false;
};

// World-space canvases (outermost ones; nested canvases are drawn with their own transform) and text meshes, far
// to near so that their soft edges blend over what is behind.
void gatherWorldCanvases(dw::World& world, const dw::Camera& cam, WorldView& out) {
    UiView scratch;
    scratch.width = static_cast<float>(world.device().screenWidth());
    scratch.height = static_cast<float>(world.device().screenHeight());
    ScreenGatherer gatherer(world, scratch);
    Mat4 view = cam.worldToCameraMatrix();
    auto depthOf = [&](const Mat4& model) { return -(view * model).at(2, 3); };
    // Labels come half a unit toward the viewer along their line of sight: the same place on the screen, but no
    // longer cut by the body of what they stand over (a head under its coin count, a pad under its ring).
    Vec3 eye = cam.transform().position();
    auto lift = [&](Mat4 model) {
        Vec3 at{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
        Vec3 toEye = eye - at;
        float d = toEye.length();
        if (d > 1) return Mat4::translation(toEye * (0.5f / d)) * model;
        return model;
    };
    for (dw::Canvas* c : world.findObjectsOfType<dw::Canvas>()) {
        const Object& o = c->object();
        if (!c->enabled() || c->renderMode != dw::Canvas::RenderMode::worldSpace || !dw::visibleOnScreen(o)) continue;
        WorldCanvas wc;
        wc.model = lift(o.transform().localToWorldMatrix());
        gatherer.gatherWorldCanvas(*c, wc.items);
        if (wc.items.empty()) continue;
        for (UiItem& i : wc.items) i.outline = i.kind == UiItem::Kind::text;
        wc.depth = depthOf(wc.model);
        out.canvases.push_back(std::move(wc));
    }
    for (dw::TextMesh* t : world.findObjectsOfType<dw::TextMesh>()) {
        if (!t->enabled() || t->text.empty() || !t->object().activeInHierarchy()) continue;
        WorldCanvas wc;
        wc.model = lift(t->transform().localToWorldMatrix());
        gatherer.addWorldText(*t, wc.items);
        wc.depth = depthOf(wc.model);
        out.canvases.push_back(std::move(wc));
    }
    std::stable_sort(out.canvases.begin(), out.canvases.end(),
                     [](const WorldCanvas& a, const WorldCanvas& b) { return a.depth > b.depth; });
}

}  // namespace

const dw::ModelMesh* findModel(const std::string& root, const std::string& mesh) {
    struct Entry {
        bool loaded = false;
        dw::ModelMesh mesh;
    };
    static std::map<std::string, Entry> cache;
    std::string key = root + '\n' + mesh;
    auto it = cache.find(key);
    if (it == cache.end()) {
        Entry e;
        std::string file = dw::modelFile(root, mesh);
        if (!file.empty()) {
            std::string error;
            e.loaded = dw::loadModel(file, e.mesh, error);
            if (!e.loaded) dw::log::warn("model {} cannot be read: {}", file, error);
        }
        it = cache.emplace(key, std::move(e)).first;
    }
    return it->second.loaded ? &it->second.mesh : nullptr;
}

Color colorForObject(const Object& object) {
    if (object.compareTag("Player")) return {0.22f, 0.45f, 0.95f};
    if (object.compareTag("Helper_NPC")) return {0.95f, 0.55f, 0.16f};
    struct Entry {
        std::string_view word;
        Color color;
    };
    static const Entry kWords[] = {
        {"coin", {1.0f, 0.8f, 0.1f}},      {"money", {1.0f, 0.8f, 0.1f}},     {"folder", {0.95f, 0.66f, 0.22f}},
        {"doc", {0.97f, 0.97f, 0.95f}},    {"paper", {0.97f, 0.97f, 0.95f}},  {"desk", {0.62f, 0.42f, 0.26f}},
        {"table", {0.62f, 0.42f, 0.26f}},  {"printer", {0.45f, 0.5f, 0.6f}},  {"producer", {0.45f, 0.5f, 0.6f}},
        {"machine", {0.45f, 0.5f, 0.6f}},  {"receiver", {0.3f, 0.6f, 0.45f}}, {"floor", {0.78f, 0.76f, 0.72f}},
        {"ground", {0.78f, 0.76f, 0.72f}}, {"wall", {0.92f, 0.9f, 0.85f}},    {"door", {0.55f, 0.4f, 0.3f}},
        {"shower", {0.4f, 0.75f, 0.95f}},  {"water", {0.4f, 0.75f, 0.95f}},   {"van", {0.9f, 0.3f, 0.25f}},
        {"lock", {0.95f, 0.45f, 0.35f}},   {"price", {0.95f, 0.45f, 0.35f}},  {"bonus", {0.72f, 0.4f, 0.95f}},
        {"player", {0.22f, 0.45f, 0.95f}}, {"helper", {0.95f, 0.55f, 0.16f}}, {"npc", {0.95f, 0.55f, 0.16f}},
        {"staff", {0.95f, 0.55f, 0.16f}},
    };
    for (const Object* o = &object; o; o = o->parent())
        for (const Entry& e : kWords)
            if (containsWord(o->name(), e.word)) return e.color;
    if (object.compareTag("Item")) return {0.95f, 0.95f, 0.9f};
    // A pale colour of its own, the same in every run.
    uint32_t h = 2166136261u;
    for (char c : object.name()) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    auto channel = [&](int shift) { return 0.55f + 0.4f * static_cast<float>((h >> shift) & 0xff) / 255.0f; };
    return {channel(0), channel(8), channel(16)};
}

void gatherWorld(dw::World& world, WorldView& out) {
    out.items.clear();
    out.canvases.clear();
    out.hasCamera = false;
    auto* cameras = world.findService<dw::Cameras>();
    dw::Camera* cam = cameras ? cameras->main() : nullptr;
    if (!cam) return;
    out.hasCamera = true;
    out.view = cam->worldToCameraMatrix();
    out.projection = cam->projectionMatrix();
    out.viewport = cam->pixelRect();
    out.background = cam->backgroundColor;
    out.background.a = 1;
    if (dw::Light* sun = dw::Light::firstDirectional(world)) {
        out.lightDirection = sun->direction().normalized();
        float i = dw::clamp(sun->intensity, 0.0f, 2.0f);
        out.lightColor = {sun->color.r * i, sun->color.g * i, sun->color.b * i, 1};
    }

    // Mesh renderers: models by name (content/models), primitives by their mesh's name; a mesh with neither stands
    // in as its object's solid colliders, or as a unit box.
    const std::string& root = world.service<dw::Content>().root();
    for (dw::MeshRenderer* r : world.findObjectsOfType<dw::MeshRenderer>()) {
        if (!r->enabled() || containsWord(r->mesh, "sky")) continue;
        const Object& o = r->object();
        const Object* character = characterOf(o);
        Mat4 toWorld = o.transform().localToWorldMatrix();
        if (character) toWorld = Mat4::translation({0, walkingBob(*character), 0}) * toWorld;
        const dw::ModelMesh* model = findModel(root, r->mesh);
        // A helper whose own look has not been made yet, or that borrows the player's, wears the helpers' model:
        // helpers and the player are told apart at a glance.
        if (character && character->compareTag("Helper_NPC") && !dw::isPrimitiveMesh(r->mesh) &&
            (!model || r->mesh == "character" || r->mesh == "characterHead"))
            if (const dw::ModelMesh* worn = findModel(root, containsWord(r->mesh, "head") ? "helperHead" : "helper"))
                model = worn;
        Color color;
        if (model) {
            if (!materialColor(*r, color)) color = Color::white();
            WorldItem item{Shape::model, model, toWorld * footprintFit(o, *model), color, false};
            out.items.push_back(item);
            continue;
        }
        if (!materialColor(*r, color)) color = colorForObject(o);
        if (addPrimitive(out, r->mesh, toWorld, color)) continue;
        bool stoodIn = false;
        for (dw::Collider* c : o.getComponents<dw::Collider>()) {
            if (!c->isActiveAndEnabled() || c->isTrigger) continue;
            addShape(out, c->worldShape(), color);
            stoodIn = true;
        }
        if (!stoodIn) addItem(out, Shape::box, toWorld, color);
    }

    // Colliders of objects without a renderer: solids as their shapes. Trigger volumes are where to stand, not
    // things: a pad is seen by its own renderer and ring.
    if (auto* physics = world.findService<dw::Physics>()) {
        for (dw::Collider* c : physics->colliders()) {
            const Object& o = c->object();
            if (o.isDestroyed() || c->isTrigger) continue;
            // An object with renderers (its own or its parts', as a character's body) is drawn (or hidden) by them.
            if (hasRenderer(o)) continue;
            addShape(out, c->worldShape(), colorForObject(o));
        }
    }

    gatherWorldCanvases(world, *cam, out);
}

void gatherScreen(dw::World& world, UiView& out) {
    out.items.clear();
    out.buttons.clear();
    ScreenGatherer(world, out).run();
}

void logicalScreen(int windowWidth, int windowHeight, int& width, int& height) {
    constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
    float w = static_cast<float>(std::max(windowWidth, 1)), h = static_cast<float>(std::max(windowHeight, 1));
    float scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
    width = std::max(1, static_cast<int>(std::lround(w / scale)));
    height = std::max(1, static_cast<int>(std::lround(h / scale)));
}

dw::Button* UiView::buttonAt(Vec2 point) const {
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        dw::Button* b = it->button.get();
        if (b && b->interactable && b->visible() && it->rect.contains(point)) return b;
    }
    return nullptr;
}

namespace {

bool pressable(const dw::Button* b) { return b && b->interactable && b->visible(); }

// The full-screen widget (a panel's backdrop) that holds an object, or null for the HUD's and loose widgets.
const Object* panelOf(const Object& o) {
    for (const Object* p = &o; p; p = p->parent()) {
        if (p->getComponent<dw::Canvas>()) return nullptr;
        auto* lr = p->getComponent<dw::LayoutRect>();
        if (lr && lr->anchorMin == Vec2{0, 0} && lr->anchorMax == Vec2{1, 1} && p->getComponent<dw::Image>()) return p;
    }
    return nullptr;
}

// The operation a binding runs: "#ui:UI_Manager.Btn_CloseSetiingsUI" -> "Btn_CloseSetiingsUI".
std::string_view operationOf(const std::string& label) {
    std::string_view op = label;
    if (size_t dot = op.rfind('.'); dot != std::string_view::npos) op = op.substr(dot + 1);
    if (size_t paren = op.find('('); paren != std::string_view::npos) op = op.substr(0, paren);
    return op;
}

bool closes(const dw::Button& b) {
    for (const auto& binding : b.onClick) {
        std::string_view op = operationOf(binding.label);
        if (containsWord(op, "close") || containsWord(op, "hide") || containsWord(op, "cancel") ||
            containsWord(op, "back") || op.rfind("No_", 0) == 0 ||
            (op.size() >= 2 && op.compare(op.size() - 2, 2, "No") == 0))
            return true;
    }
    return false;
}

bool opensSettings(const dw::Button& b) {
    for (const auto& binding : b.onClick)
        if (containsWord(operationOf(binding.label), "settings") && !closes(b)) return true;
    return false;
}

}  // namespace

dw::Button* UiView::backButton() const {
    const Object* top = nullptr;
    for (auto it = buttons.rbegin(); it != buttons.rend() && !top; ++it)
        if (pressable(it->button.get())) top = panelOf(it->button->object());
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        dw::Button* b = it->button.get();
        if (!pressable(b)) continue;
        if (top ? panelOf(b->object()) == top && closes(*b) : opensSettings(*b)) return b;
    }
    return nullptr;
}

Rect drawnRect(const Object& object, float screenWidth, float screenHeight) {
    std::vector<const Object*> chain;
    for (const Object* o = &object; o; o = o->parent()) chain.push_back(o);
    Mapping m;
    Rect drawn{0, 0, screenWidth, screenHeight};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto* lr = (*it)->getComponent<dw::LayoutRect>();
        if (!lr) continue;
        Rect layout = lr->screenRect(screenWidth, screenHeight);
        m = m.then(localMapping(**it, layout, lr->pivot));
        drawn = m.apply(layout);
    }
    return drawn;
}

}  // namespace windowed
