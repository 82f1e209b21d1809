/*
 * Owns shaders, textures and materials in lists of unique pointers and finds them by linear search
 * on the name. Since the lists hold pointers, a returned reference stays valid while the lists
 * grow. Textures and materials can be destroyed one by one, which ends every plain pointer to
 * them.
 */
#include "platform/render/render_assets.hpp"

#include <algorithm>

namespace dw {

namespace {
template <class T>
bool eraseOwned(std::vector<std::unique_ptr<T>>& list, const T& item) {
    // Matches by address, not by name, so an equally named asset or one owned elsewhere is never
    // erased.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &item; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

Shader& RenderAssets::shader(std::string_view name) {
    if (Shader* s = findShader(name)) return *s;
    return *shaders_.emplace_back(std::make_unique<Shader>(std::string(name)));
}

Shader* RenderAssets::findShader(std::string_view name) const {
    for (auto& s : shaders_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Texture& RenderAssets::createTexture(std::string name, int width, int height) {
    // Names are not checked for duplicates; a second texture of the same name is hidden from
    // findTexture while the first exists.
    return *textures_.emplace_back(std::make_unique<Texture>(std::move(name), width, height));
}

Texture* RenderAssets::findTexture(std::string_view name) const {
    for (auto& t : textures_)
        if (t->name == name) return t.get();
    return nullptr;
}

Material& RenderAssets::createMaterial(std::string name, Shader* shader) {
    return *materials_.emplace_back(std::make_unique<Material>(shader, std::move(name)));
}

Material& RenderAssets::copyMaterial(const Material& source) { return *materials_.emplace_back(source.clone()); }

Material* RenderAssets::findMaterial(std::string_view name) const {
    for (auto& m : materials_)
        if (m->name == name) return m.get();
    return nullptr;
}

bool RenderAssets::destroy(const Texture& texture) { return eraseOwned(textures_, texture); }
bool RenderAssets::destroy(const Material& material) { return eraseOwned(materials_, material); }

}  // namespace dw
