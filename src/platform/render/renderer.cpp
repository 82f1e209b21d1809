/*
 * Keeps the material slots of a renderer: reads past the end give null or an empty block, while
 * setters grow the list.
 */
#include "platform/render/renderer.hpp"

namespace dw {

Material* Renderer::sharedMaterial(size_t slot) const {
    return slot < slots_.size() ? slots_[slot].shared.get() : nullptr;
}

void Renderer::setSharedMaterial(Material* material, size_t slot) {
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    Slot& s = slots_[slot];
    s.shared = Ref<Material>(material);
    // The own copy would otherwise still be drawn over the new material. Pointers obtained from
    // ownMaterial for this slot end here.
    s.own.reset();
}

void Renderer::setSharedMaterials(const std::vector<Material*>& materials) {
    // Shrinking drops surplus slots with their copies and blocks; slots that remain keep their
    // blocks.
    slots_.resize(materials.size());
    for (size_t i = 0; i < materials.size(); ++i) setSharedMaterial(materials[i], i);
}

Material* Renderer::ownMaterial(size_t slot) {
    if (slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    if (s.own) return s.own.get();
    Material* shared = s.shared.get();
    if (!shared) return nullptr;
    s.own = shared->clone();
    return s.own.get();
}

Material* Renderer::renderedMaterial(size_t slot) const {
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    return s.own ? s.own.get() : s.shared.get();
}

void Renderer::getParameterBlock(ParameterBlock& out, size_t slot) const {
    out.clear();
    if (slot < slots_.size()) out = slots_[slot].block;
}

void Renderer::setParameterBlock(const ParameterBlock& block, size_t slot) {
    if (slot >= slots_.size()) {
        // Returning before the resize keeps an empty block from raising materialCount.
        if (block.empty()) return;
        slots_.resize(slot + 1);
    }
    slots_[slot].block = block;
}

}  // namespace dw
