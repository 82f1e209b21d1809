#include "windowed/feedback.hpp"

#include <cctype>
#include <string>

#include "platform/render/camera.hpp"
#include "platform/ui/visibility.hpp"
#include "platform/ui/widgets.hpp"

namespace windowed {

namespace {

// The HUD's coin number: a shown label on the coin bar's picture.
const dw::Label* coinLabel(dw::World& world) {
    for (dw::Label* l : world.findObjectsOfType<dw::Label>()) {
        const dw::Object* p = l->object().parent();
        if (!l->enabled() || !p || !dw::visibleOnScreen(l->object())) continue;
        auto* bar = p->getComponent<dw::Image>();
        if (bar && bar->spriteName().find("coin_bar") != std::string::npos) return l;
    }
    return nullptr;
}

// Where a "+N" starts: above the character, or the middle of the screen without one.
dw::Vec2 startPoint(dw::World& world, const UiView& ui) {
    auto* cameras = world.findService<dw::Cameras>();
    dw::Camera* cam = cameras ? cameras->main() : nullptr;
    if (cam)
        for (dw::Object* o : world.objects()) {
            if (!o->compareTag("Player") || o->isDestroyed() || !o->activeInHierarchy()) continue;
            dw::Vec3 p = cam->worldToScreenPoint(o->transform().position() + dw::Vec3{0, 2.2f, 0});
            if (p.z > 0) return {p.x, p.y};
        }
    return {ui.width / 2, ui.height / 2};
}

}  // namespace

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
    return static_cast<long long>(value + 0.5);
}

void Feedback::frame(dw::World& world, float dt, UiView& ui) {
    std::optional<long long> now;
    if (const dw::Label* l = coinLabel(world)) now = coinValue(l->text);
    if (now && last_ && *now > *last_) floaters_.push_back({*now - *last_, startPoint(world, ui), 0});
    if (now) last_ = now;
    for (size_t i = 0; i < floaters_.size();) {
        floaters_[i].age += dt;
        if (floaters_[i].age >= kSeconds) floaters_.erase(floaters_.begin() + static_cast<long>(i));
        else ++i;
    }
    for (const Floater& f : floaters_) {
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

}  // namespace windowed
