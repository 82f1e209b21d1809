/*
 * Answers material queries from the material's own values and its shader; the shader reference can
 * read as absent, so each query tests it and still returns a result.
 */
#include "platform/render/material.hpp"

namespace dw {

bool Material::hasProperty(int id) const {
    if (id == 0) return false;
    if (holds(id)) return true;
    const Shader* s = shader_.get();
    return s && s->defaults.holds(id);
}

std::string Material::getTag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue) const {
    const Shader* s = shader_.get();
    return s ? s->tag(tag, searchFallbacks, defaultValue) : std::string(defaultValue);
}

std::unique_ptr<Material> Material::clone() const {
    auto copy = std::make_unique<Material>(shader_.get(), name + " (Instance)");
    // The constructor set name and shader; the qualified call assigns the parameter values alone,
    // so the "(Instance)" name stays.
    copy->ShaderValues::operator=(*this);
    return copy;
}

void Material::copyPropertiesFrom(const Material& other) {
    if (&other == this) return;
    shader_ = other.shader_;
    ShaderValues::operator=(other);
}

const ShaderValues* Material::fallbackValues() const {
    const Shader* s = shader_.get();
    return s ? &s->defaults : nullptr;
}

}  // namespace dw
