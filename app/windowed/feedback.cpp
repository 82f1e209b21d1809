/*
 * Watches the world once a frame and appends short-lived effects to the UI list about to be drawn:
 * rising coin amounts, puffs at filled rings and a font notice. Each effect compares the present
 * state with what was remembered from the last frame, or ages by dt, so frame has to be called
 * once per frame with the time since the previous call. Items are appended after the world's own,
 * which puts them on top.
 */
#include "windowed/feedback.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/render/camera.hpp"
#include "platform/text/localization.hpp"
#include "platform/ui/visibility.hpp"
#include "platform/ui/widgets.hpp"

namespace windowed {

namespace {

// The HUD's coin number: a shown label on the coin bar's picture.
const dw::Label* coinLabel(dw::World& world) {
    // Takes the first enabled, visible label whose direct parent carries an image with "coin_bar"
    // in its sprite name. While the bar is hidden the result is null, and coins keeps its last
    // reading.
    for (dw::Label* l : world.findObjectsOfType<dw::Label>()) {
        const dw::Object* p = l->object().parent();
        if (!l->enabled() || !p || !dw::visibleOnScreen(l->object())) continue;
        auto* bar = p->getComponent<dw::Image>();
        if (bar && bar->spriteName().find("coin_bar") != std::string::npos) return l;
    }
    return nullptr;
}

dw::Camera* mainCamera(dw::World& world) {
    auto* cameras = world.findService<dw::Cameras>();
    return cameras ? cameras->main() : nullptr;
}

// Skips destroyed and inactive objects, so between characters there is no player: coin amounts
// then start mid-screen and no puff begins.
const dw::Object* player(dw::World& world) {
    for (dw::Object* o : world.objects())
        if (o->compareTag("Player") && !o->isDestroyed() && o->activeInHierarchy()) return o;
    return nullptr;
}

// The nearest canvas at or above the object decides, even if another canvas lies further up; an
// object under no canvas counts as not on the world.
bool onWorldCanvas(const dw::Object& object) {
    for (const dw::Object* o = &object; o; o = o->parent())
        if (auto* c = o->getComponent<dw::Canvas>()) return c->renderMode == dw::Canvas::RenderMode::worldSpace;
    return false;
}

// Where a "+N" starts: above the character, or the middle of the screen without one.
dw::Vec2 startPoint(dw::World& world, const UiView& ui) {
    dw::Camera* cam = mainCamera(world);
    const dw::Object* who = player(world);
    if (cam && who) {
        // The point lies 2.2 units above the character's position. A z of 0 or less means it is
        // behind the camera, where the projected x and y are useless, so the middle of the screen
        // is used.
        dw::Vec3 p = cam->worldToScreenPoint(who->transform().position() + dw::Vec3{0, 2.2f, 0});
        if (p.z > 0) return {p.x, p.y};
    }
    return {ui.width / 2, ui.height / 2};
}

}  // namespace

// Skips to the first digit, reads digits, and lets the first '.' or ',' start the decimals; a
// second separator ends the number. For "1.58K" the value grows 1, 1.5, 1.58 while scale shrinks
// from 0.1, and the K directly after the number makes it 1580.
std::optional<long long> coinValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return std::nullopt;
    double value = 0, scale = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (scale > 0) {
                value += (c - '0') * scale;
                scale /= 10;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if ((c == '.' || c == ',') && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    if (i < text.size() && (text[i] == 'K' || text[i] == 'k')) value *= 1000;
    if (i < text.size() && (text[i] == 'M' || text[i] == 'm')) value *= 1000000;
    // Rounds to nearest: decimals summed in binary may land just under a whole number, and plain
    // truncation would then lose one.
    return static_cast<long long>(value + 0.5);
}

void Feedback::frame(dw::World& world, float dt, UiView& ui) {
    // Before anything of ours is added: only the world's own labels count.
    bool fontMissing = false;
    for (const UiItem& i : ui.items)
        if (i.kind == UiItem::Kind::text && i.font && !i.font->available()) fontMissing = true;
    coins(world, dt, ui);
    puffs(world, dt, ui);
    // The age only ever leaves its negative start here, so the notice runs once per Feedback
    // object, however many frames lack the font.
    if (fontMissing && noticeAge_ < 0) noticeAge_ = 0;
    fontNotice(world, dt, ui);
}

void Feedback::coins(dw::World& world, float dt, UiView& ui) {
    std::optional<long long> now;
    if (const dw::Label* l = coinLabel(world)) now = coinValue(l->text);
    // The first reading only sets the baseline, so a loaded balance does not float up as a gain.
    // Going from 25 to 37 adds "+12"; a drop adds nothing but still becomes the new baseline.
    if (now && last_ && *now > *last_) floaters_.push_back({*now - *last_, startPoint(world, ui), 0});
    if (now) last_ = now;
    // After an erase the next element sits at index i, so i advances only when nothing was
    // removed.
    for (size_t i = 0; i < floaters_.size();) {
        floaters_[i].age += dt;
        if (floaters_[i].age >= kSeconds) floaters_.erase(floaters_.begin() + static_cast<long>(i));
        else ++i;
    }
    for (const Floater& f : floaters_) {
        // t runs from 0 to 1 over the lifetime. The colour is solid until 0.6 and then fades: at t
        // = 0.8 the alpha is 0.5.
        float t = f.age / kSeconds;
        UiItem item;
        item.kind = UiItem::Kind::text;
        item.text = "+" + std::to_string(f.amount);
        item.size = kTextSize;
        item.bold = true;
        item.wrap = false;
        item.outline = true;
        item.color = {1.0f, 0.84f, 0.25f, t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f};
        float y = f.at.y + kRise * t;
        item.rect = {f.at.x - 200, y - kTextSize / 2, 400, kTextSize};
        ui.items.push_back(std::move(item));
    }
}

void Feedback::puffs(dw::World& world, float dt, UiView& ui) {
    // A pad is paid off when its ring on a world canvas fills up; rings are remembered from the frame before.
    const dw::Object* who = player(world);
    // Collects this frame's rings and replaces the old list at the end, so rings that vanished are
    // forgotten. A ring first seen already full has no earlier amount and sets off no puff.
    std::vector<Ring> seen;
    for (dw::Image* image : world.findObjectsOfType<dw::Image>()) {
        const dw::Object& o = image->object();
        if (!image->enabled() || image->type != dw::Image::Type::filled ||
            image->fillMethod != dw::Image::FillMethod::radial360 || !dw::visibleOnScreen(o) || !onWorldCanvas(o))
            continue;
        // A puff needs the crossing itself: below 0.999 last frame and at or above it now. The
        // margin allows for a fill that ends a hair short of 1.
        float amount = image->fillAmount();
        for (const Ring& r : rings_)
            if (r.image == image && r.amount < 0.999f && amount >= 0.999f && who) {
                dw::Vec3 at = o.transform().position(), p = who->transform().position();
                // Distance on the floor only; the height is left out, and comparing squares saves
                // the root.
                float dx = at.x - p.x, dz = at.z - p.z;
                if (dx * dx + dz * dz <= kPuffReach * kPuffReach) puffs_.push_back({at, 0});
            }
        seen.push_back({dw::Ref<dw::Image>(image), amount});
    }
    rings_ = std::move(seen);

    // Ageing comes before the camera test, so puffs still expire while there is no camera to draw
    // them.
    for (size_t i = 0; i < puffs_.size();) {
        puffs_[i].age += dt;
        if (puffs_[i].age >= kPuffSeconds) puffs_.erase(puffs_.begin() + static_cast<long>(i));
        else ++i;
    }
    dw::Camera* cam = mainCamera(world);
    if (!cam) return;
    for (const Puff& puff : puffs_) {
        dw::Vec3 c = cam->worldToScreenPoint(puff.at + dw::Vec3{0, 0.5f, 0});
        if (c.z <= 0) continue;
        float t = puff.age / kPuffSeconds, fade = 1 - t;
        // A soft cloud that swells and thins, and sparkles that fly out and shrink.
        UiItem cloud;
        cloud.kind = UiItem::Kind::disc;
        // The cloud's radius grows from 51 to 170 logical pixels.
        float r = kPuffRadius * (0.3f + 0.7f * t);
        cloud.rect = {c.x - r, c.y - r, 2 * r, 2 * r};
        cloud.color = {1, 1, 1, 0.6f * fade};
        ui.items.push_back(cloud);
        for (int k = 0; k < kSparkles; ++k) {
            // Eight sparkles sit 45 degrees apart, and the whole ring turns by half a step, 22.5
            // degrees, over its life. The square root makes them leave fast and slow down: a
            // quarter of the way through, they are already 106 of 170 pixels out.
            float angle = 6.2831853f * (static_cast<float>(k) + 0.5f * t) / kSparkles;
            float d = kPuffRadius * (0.25f + 0.75f * std::sqrt(t));
            float s = 48 * (1 - 0.5f * t);
            UiItem spark;
            spark.kind = UiItem::Kind::disc;
            spark.rect = {c.x + d * std::cos(angle) - s / 2, c.y + d * std::sin(angle) - s / 2, s, s};
            spark.color = k % 2 ? dw::Color{1.0f, 0.84f, 0.25f, fade} : dw::Color{1, 1, 0.85f, fade};
            ui.items.push_back(spark);
        }
    }
}

void Feedback::fontNotice(dw::World& world, float dt, UiView& ui) {
    // Below 0 the notice was never asked for; at kNoticeSeconds or beyond it is over.
    if (noticeAge_ < 0 || noticeAge_ >= kNoticeSeconds) return;
    noticeAge_ += dt;
    std::string text(kNoticeFallback);
    if (auto* loc = world.findService<dw::Localization>())
        if (const std::string* found = loc->find(kNoticeKey)) text = dw::expandLineBreaks(*found);
    // Stays at 1 until half a second remains, then falls: with 0.25 seconds left it is 0.5.
    float alpha = std::min(1.0f, (kNoticeSeconds - noticeAge_) / 0.5f);
    // At the bottom edge, clear of the HUD and the launch screen's loading bar; drawn with the default font, which
    // every table's notice suits.
    UiItem back;
    back.rect = {ui.width * 0.05f, 40, ui.width * 0.9f, 150};
    back.color = {0.1f, 0.08f, 0.06f, 0.8f * alpha};
    // The panel is added before the text, since later items are painted over earlier ones.
    ui.items.push_back(back);
    UiItem item;
    item.kind = UiItem::Kind::text;
    item.text = std::move(text);
    item.rect = {back.rect.x + 30, back.rect.y + 15, back.rect.width - 60, back.rect.height - 30};
    item.size = 50;
    item.color = {1, 1, 1, alpha};
    ui.items.push_back(std::move(item));
}

}  // namespace windowed
