// Textures, materials and per-renderer parameter blocks: what a surface is drawn with.
//
// Textures and materials are objects with identity (`Ref<Texture>`, `Ref<Material>` read as absent once they are
// freed); whoever made one owns it: the world's RenderAssets, a renderer or a UI graphic for its own copy, or the
// caller. A parameter block is a plain value.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/handle.hpp"
#include "platform/render/shader.hpp"

namespace dw {

// An image on the GPU, described: its name and size in pixels. Pixels are the windowed host's business.
class Texture : public Handled {
public:
    explicit Texture(std::string name = {}, int width = 0, int height = 0)
        : name(std::move(name)), width(width), height(height) {}
    std::string name;
    int width = 0, height = 0;  // pixels
};

// A shader with parameter values. Reading a parameter the material never set gives its shader's default.
class Material : public Handled, public ShaderValues {
public:
    explicit Material(Shader* shader = nullptr, std::string name = {}) : name(std::move(name)), shader_(shader) {}

    std::string name;

    Shader* shader() const { return shader_.get(); }
    void setShader(Shader* s) { shader_ = Ref<Shader>(s); }

    // The material has the parameter: its shader declares it, or a value was set on the material.
    bool hasProperty(int id) const;
    bool hasProperty(std::string_view name) const { return hasProperty(shaderPropertyId(name)); }

    // The shader's tag (see Shader::tag); `defaultValue` without a shader.
    std::string getTag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue = {}) const;

    // A new material with the same shader and values, named "<name> (Instance)"; the caller owns it.
    std::unique_ptr<Material> clone() const;
    // Takes the shader and every value of `other`.
    void copyPropertiesFrom(const Material& other);

protected:
    const ShaderValues* fallbackValues() const override;

private:
    Ref<Shader> shader_;
};

// Values that one renderer overrides for one of its materials, without a material copy.
class ParameterBlock : public ShaderValues {};

}  // namespace dw
