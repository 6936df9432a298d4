// MeshCollider: a collider made of a mesh's triangles (for level geometry: floors, ramps, odd
// walls). Rays hit its triangles from their outer (counter-clockwise) side only, so a ray from
// inside a closed mesh passes out through it. It overlaps boxes, spheres and capsules that touch
// its surface (a shape wholly inside a closed mesh touches nothing), never another mesh.
//
// Field: `mesh`, a mesh asset. A mesh collider without a mesh, or with a broken one, is skipped
// with one warning.
#pragma once

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"

namespace lootline {

class MeshCollider : public Collider {
    LOOTLINE_TYPE(MeshCollider)

public:
    std::shared_ptr<Mesh> mesh;

    ShapeDef Shape() const override;
    std::string ShapeProblem() const override;

private:
    // The triangles handed to the collision world, made once per mesh.
    mutable std::shared_ptr<const Mesh> converted_;
    mutable std::shared_ptr<const TriangleMesh> triangles_;
};

}  // namespace lootline
