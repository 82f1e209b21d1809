// Pictures (sprites) and the atlases that hold them by name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.hpp"
#include "platform/core/world.hpp"
#include "platform/math/math.hpp"
#include "platform/render/material.hpp"

namespace dw {

// A picture: a named region of a texture. A plain value; an empty name is "no picture".
struct Sprite {
    std::string name;
    Ref<Texture> texture;
    Rect rect;               // pixels within the texture
    Vec2 pivot{0.5f, 0.5f};  // 0..1 within the rectangle
    bool empty() const { return name.empty(); }
    bool operator==(const Sprite& o) const {
        return name == o.name && texture == o.texture && rect == o.rect && pivot == o.pivot;
    }
};

// Pictures packed together, found by name.
class SpriteAtlas : public Handled {
public:
    explicit SpriteAtlas(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // Adds a picture, replacing one of the same name.
    void add(Sprite sprite);
    // A copy of the picture of this name; empty when the atlas has none.
    std::optional<Sprite> getSprite(std::string_view name) const;
    size_t spriteCount() const { return sprites_.size(); }
    const std::vector<Sprite>& sprites() const { return sprites_; }

private:
    std::string name_;
    std::vector<Sprite> sprites_;
};

// The world's atlases by name.
class Atlases : public WorldService {
public:
    explicit Atlases(World&) {}
    // The atlas of this name, made empty when it does not exist yet.
    SpriteAtlas& atlas(std::string_view name);
    SpriteAtlas* find(std::string_view name) const;

private:
    std::vector<std::unique_ptr<SpriteAtlas>> atlases_;
};

}  // namespace dw
