// MeshCollider: a collider made of a mesh's triangles (for level geometry: floors, ramps, odd
// walls). Rays hit its triangles from their outer (counter-clockwise) side only, so a ray from
// inside a closed mesh passes out through it. It overlaps boxes, spheres and capsules that touch
// its surface (a shape wholly inside a closed mesh touches nothing), never another mesh.
//
// Field: `mesh`, a mesh asset (engine/mesh/MeshAsset.h); left empty, the collider takes the mesh
// its object shows (the MeshRenderer's; engine/glue makes that link, see SetObjectMeshLookup).
// Without a mesh, or with one that did not load or is broken, the collider is skipped with one
// warning. A mesh is read once: give the collider another mesh object to change its shape, not
// the same one edited.
#pragma once

#include <memory>

#include "engine/mesh/Mesh.h"
#include "engine/physics/Collider.h"

namespace lootline {

class MeshCollider : public Collider {
    LOOTLINE_TYPE(MeshCollider)

public:
    std::shared_ptr<Mesh> mesh;

    // How a collider without a mesh finds its object's: set once at start-up by the layer that
    // knows what draws meshes. Unset, such a collider has no mesh.
    using ObjectMeshLookup = std::shared_ptr<const Mesh> (*)(const SceneObject& object);
    static void SetObjectMeshLookup(ObjectMeshLookup lookup);

    ShapeDef Shape() const override;
    bool UpdateShape(ShapeDef& shape) const override;
    Result<void> ShapeProblem() const override;

private:
    // `mesh`, or else the object's.
    std::shared_ptr<const Mesh> Source() const;
    // The triangles handed to the collision world, made once per mesh; none for an unusable one.
    const std::shared_ptr<const TriangleMesh>& Triangles(const std::shared_ptr<const Mesh>& source) const;

    mutable std::shared_ptr<const Mesh> converted_;
    mutable std::shared_ptr<const TriangleMesh> triangles_;
};

}  // namespace lootline
