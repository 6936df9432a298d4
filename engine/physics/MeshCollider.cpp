/*
 * Turns a render mesh into the triangle shape a collision world takes. The collider's own mesh
 * wins, else a lookup shared by all colliders supplies the object's. Shape and UpdateShape both go
 * through one cached conversion, while ShapeProblem tests the source afresh to word the reason.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/scene/SceneObject.h"

namespace lootline {

namespace {
// While this is null, a collider without its own mesh has no source.
MeshCollider::ObjectMeshLookup objectMesh = nullptr;
}  // namespace

void MeshCollider::SetObjectMeshLookup(ObjectMeshLookup lookup) { objectMesh = lookup; }

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.Inherit<Collider>();
    t.Field("mesh", &MeshCollider::mesh);
}

std::shared_ptr<const Mesh> MeshCollider::Source() const {
    if (mesh) return mesh;
    return objectMesh != nullptr ? objectMesh(Owner()) : nullptr;
}

const std::shared_ptr<const TriangleMesh>& MeshCollider::Triangles(const std::shared_ptr<const Mesh>& source) const {
    if (source == converted_) return triangles_;
    // Remembered before the tests, so a broken mesh is not tested again on each call; its result
    // stays null.
    converted_ = source;
    triangles_.reset();
    if (source && source->loadError.empty() && source->Problem().empty()) {
        auto tri = std::make_shared<TriangleMesh>();
        tri->vertices = source->positions;
        tri->indices = source->indices;
        triangles_ = std::move(tri);
    }
    return triangles_;
}

ShapeDef MeshCollider::Shape() const {
    return {.kind = ShapeKind::Mesh, .center = center, .mesh = Triangles(Source())};
}

bool MeshCollider::UpdateShape(ShapeDef& shape) const {
    const auto& triangles = Triangles(Source());
    // Meshes compare by address, which works because Triangles returns the same pointer until the
    // source pointer changes.
    if (shape.kind == ShapeKind::Mesh && shape.center == center && shape.mesh == triangles) return false;
    shape = {.kind = ShapeKind::Mesh, .center = center, .mesh = triangles};
    return true;
}

Result<void> MeshCollider::ShapeProblem() const {
    auto source = Source();
    // Must come first, as the later tests dereference source.
    if (!source) return Problem{"", "", "a mesh (it has none, and its object no mesh renderer with one)"};
    if (!source->loadError.empty()) return Problem{"", "", "a mesh that loads (" + source->loadError + ")"};
    if (source->indices.empty()) return Problem{"", "", "a mesh with triangles (its mesh has none)"};
    std::string problem = source->Problem();
    if (!problem.empty()) return Problem{"", "", "a whole mesh (its mesh is broken: " + problem + ")"};
    return Collider::ShapeProblem();
}

}  // namespace lootline
