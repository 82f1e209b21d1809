/*
 * Keeps sprites in atlases and atlases in the world's list, both found by a linear search on the
 * exact name.
 */
#include "platform/ui/atlas.hpp"

namespace dw {

void SpriteAtlas::add(Sprite sprite) {
    for (Sprite& s : sprites_)
        if (s.name == sprite.name) {
            s = std::move(sprite);
            return;
        }
    sprites_.push_back(std::move(sprite));
}

std::optional<Sprite> SpriteAtlas::getSprite(std::string_view name) const {
    for (const Sprite& s : sprites_)
        if (s.name == name) return s;
    return std::nullopt;
}

// Each atlas is allocated on its own, so the returned reference stays good when later atlases make
// the list grow.
SpriteAtlas& Atlases::atlas(std::string_view name) {
    if (SpriteAtlas* a = find(name)) return *a;
    return *atlases_.emplace_back(std::make_unique<SpriteAtlas>(std::string(name)));
}

SpriteAtlas* Atlases::find(std::string_view name) const {
    for (auto& a : atlases_)
        if (a->name() == name) return a.get();
    return nullptr;
}

}  // namespace dw
