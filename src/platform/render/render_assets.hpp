// The world's shaders, textures and materials, owned here and found by name (content, and copies made at run time).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.hpp"
#include "platform/render/material.hpp"

namespace dw {

class RenderAssets : public WorldService {
public:
    explicit RenderAssets(World&) {}

    // The shader of this name, made (without tags or parameters) when it does not exist yet.
    Shader& shader(std::string_view name);
    Shader* findShader(std::string_view name) const;

    Texture& createTexture(std::string name, int width, int height);
    // The first texture of this name, or null.
    Texture* findTexture(std::string_view name) const;

    Material& createMaterial(std::string name, Shader* shader);
    // A copy of any material (see Material::clone), owned here.
    Material& copyMaterial(const Material& source);
    Material* findMaterial(std::string_view name) const;

    // Frees an asset made here at once; references to it read as absent. Anything else is left alone (false).
    bool destroy(const Texture& texture);
    bool destroy(const Material& material);

    size_t textureCount() const { return textures_.size(); }
    size_t materialCount() const { return materials_.size(); }

private:
    std::vector<std::unique_ptr<Shader>> shaders_;
    std::vector<std::unique_ptr<Texture>> textures_;
    std::vector<std::unique_ptr<Material>> materials_;
};

}  // namespace dw
