#include "engine/physics/MeshCollider.h"

namespace lootline {

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
    t.Inherit<Collider>();
    t.Field("mesh", &MeshCollider::mesh);
}

ShapeDef MeshCollider::Shape() const {
    if (mesh != converted_) {
        converted_ = mesh;
        triangles_.reset();
        if (mesh) {
            auto tri = std::make_shared<TriangleMesh>();
            tri->vertices = mesh->positions;
            tri->indices = mesh->indices;
            triangles_ = std::move(tri);
        }
    }
    return {.kind = ShapeKind::Mesh, .center = center, .mesh = triangles_};
}

std::string MeshCollider::ShapeProblem() const {
    if (!mesh) return "it has no mesh";
    if (mesh->indices.empty()) return "its mesh has no triangles";
    std::string problem = mesh->Problem();
    if (!problem.empty()) return "its mesh is broken (" + problem + ")";
    return Collider::ShapeProblem();
}

}  // namespace lootline
