// Draws a mesh with a list of materials: slot i paints sub-mesh i. A slot without a material
// (or a mesh file that did not load) is drawn magenta. Switch drawing with SetEnabled.
//
//   {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [6, 2, 0.3]},
//    "materials": ["materials/wall.json"], "castShadows": true}
#pragma once

#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/mesh/Mesh.h"
#include "engine/scene/Component.h"

namespace lootline {

class MeshRenderer : public Component {
    LOOTLINE_TYPE(MeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;  // onto the floor, along the scene's light

    // The first material (none for an empty list).
    const std::shared_ptr<Material>& GetMaterial() const;
    // Replaces only the first slot (making one when the list is empty).
    void SetMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& Materials() const { return materials; }
    // Replaces the whole list.
    void SetMaterials(std::vector<std::shared_ptr<Material>> list) { materials = std::move(list); }

    // The mesh's bounds in world space (empty without a mesh).
    Bounds WorldBounds() const;
    // The world bounds of `drawn` (the mesh, or the stand-in drawn for one that did not load),
    // kept from frame to frame until the placement or the mesh's bounds change: most of a level
    // never moves.
    const Bounds& CachedWorldBounds(const Mesh& drawn) const;

    void OnCreate() override;
    // Listed for the render frame while active and enabled (RenderRegistry).
    void OnEnable() override;
    void OnDisable() override;

private:
    struct BoundsCache {
        const Mesh* mesh = nullptr;  // none yet
        Bounds local;
        uint32_t version = 0;  // Transform::WorldVersion when `world` was taken
        Bounds world;
    };
    mutable BoundsCache bounds_;
};

}  // namespace lootline
