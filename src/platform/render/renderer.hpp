// Renderers: what draws an object's surfaces, one material slot per sub-mesh.
//
// Each slot has a shared material (content; not owned) and, once asked for, the renderer's own copy of it, which it
// owns and frees with itself. The copy is drawn instead of the shared material, so changing it changes this renderer
// alone. Parameter blocks override values per slot without a copy. The component's enabled flag is whether it draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/content/reflect.hpp"
#include "platform/core/component.hpp"
#include "platform/render/material.hpp"

namespace dw {

class Renderer : public Component {
    DW_COMPONENT(Renderer)
public:
    size_t materialCount() const { return slots_.size(); }
    // The shared material of a slot, or null (empty slot, slot out of range, material freed).
    Material* sharedMaterial(size_t slot = 0) const;
    // Sets a slot's shared material (the slot list grows as needed); drops the slot's own copy.
    void setSharedMaterial(Material* material, size_t slot = 0);
    void setSharedMaterials(const std::vector<Material*>& materials);

    // The renderer's own copy of a slot's material, made from the shared one on first use; null for an empty slot.
    Material* ownMaterial(size_t slot = 0);
    bool hasOwnMaterial(size_t slot = 0) const { return slot < slots_.size() && slots_[slot].own != nullptr; }
    // What the slot is drawn with: the own copy when there is one, else the shared material.
    Material* renderedMaterial(size_t slot = 0) const;

    // The slot's parameter block: `out` is cleared, then receives the values stored for the slot.
    void getParameterBlock(ParameterBlock& out, size_t slot = 0) const;
    // Stores a copy of the block for the slot (the slot list grows as needed); an empty block removes it.
    void setParameterBlock(const ParameterBlock& block, size_t slot = 0);
    bool hasParameterBlock(size_t slot = 0) const { return slot < slots_.size() && !slots_[slot].block.empty(); }

private:
    struct Slot {
        Ref<Material> shared;
        std::unique_ptr<Material> own;
        ParameterBlock block;
    };
    std::vector<Slot> slots_;
};

// A renderer of a mesh in the world (desks, the sky dome...).
class MeshRenderer : public Renderer {
    DW_COMPONENT(MeshRenderer)
public:
    std::string mesh;  // the mesh resource's name (content)
    static void describe(Fields<MeshRenderer>& f) { f.field("mesh", &MeshRenderer::mesh); }
};

}  // namespace dw
