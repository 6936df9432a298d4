// What the engine's own components give a navigation surface: mesh renderers and box and mesh
// colliders are walkable when they belong to a floor; solid colliders are carved everywhere else.
// Renderers never carve: something that should block needs a collider (it blocks sight rays too).
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/nav/NavSources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"

namespace lootline {

namespace {

Vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

NavBox BoxOf(const BoxCollider& b) {
    const Transform& t = b.Xform();
    return {t.TransformPoint(b.center), Vec3(b.size) * AbsScale(t) * 0.5f, t.Rotation()};
}

bool Usable(const Mesh* mesh) { return mesh && !mesh->indices.empty() && mesh->Problem().empty(); }

// What a solid collider carves: the box about its centre whose half extents `half` gives for the
// collider and its object's scale, turned as the object is. Triggers carve nothing.
template <class C, class Half>
bool CarveBox(const Component& c, NavGeometry& out, Half half) {
    const C& k = static_cast<const C&>(c);
    if (k.isTrigger) return false;
    const Transform& t = k.Xform();
    out.obstacleBoxes.push_back({t.TransformPoint(k.center), half(k, AbsScale(t)), t.Rotation()});
    return true;
}

void AddMeshWalkable(const Mesh& mesh, const Mat4& toWorld, NavGeometry& out) {
    out.AddWalkableMesh(mesh.positions, mesh.indices, toWorld);
}

}  // namespace

void RegisterEngineNavSources() {
    NavSource renderer;
    renderer.walkable = [](const Component& c, NavGeometry& out) {
        const MeshRenderer& r = static_cast<const MeshRenderer&>(c);
        if (Usable(r.mesh.get())) AddMeshWalkable(*r.mesh, r.Xform().LocalToWorld(), out);
    };
    RegisterNavSource<MeshRenderer>(renderer);

    NavSource box;
    box.walkable = [](const Component& c, NavGeometry& out) { out.AddWalkableBoxTop(BoxOf(static_cast<const BoxCollider&>(c))); };
    box.obstacle = [](const Component& c, NavGeometry& out) {
        const BoxCollider& b = static_cast<const BoxCollider&>(c);
        if (b.isTrigger) return false;
        out.obstacleBoxes.push_back(BoxOf(b));
        return true;
    };
    RegisterNavSource<BoxCollider>(box);

    // Round shapes carve the box around them: a little more than they cover, never less.
    NavSource sphere;
    sphere.obstacle = [](const Component& c, NavGeometry& out) {
        return CarveBox<SphereCollider>(c, out, [](const SphereCollider& s, Vec3 scale) {
            return Vec3(s.radius * std::max({scale.x, scale.y, scale.z}));
        });
    };
    RegisterNavSource<SphereCollider>(sphere);

    NavSource capsule;
    capsule.obstacle = [](const Component& c, NavGeometry& out) {
        return CarveBox<CapsuleCollider>(c, out, [](const CapsuleCollider& k, Vec3 scale) {
            const int axis = static_cast<int>(k.direction);
            Vec3 half(k.radius);
            half[axis] = std::max(k.height * 0.5f, k.radius);
            // The physics scales a capsule's radius by its largest cross axis; match that.
            const float cross = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            for (int i = 0; i < 3; ++i) half[i] *= i == axis ? scale[i] : cross;
            return half;
        });
    };
    RegisterNavSource<CapsuleCollider>(capsule);

    NavSource mesh;
    mesh.walkable = [](const Component& c, NavGeometry& out) {
        const MeshCollider& m = static_cast<const MeshCollider&>(c);
        if (!Usable(m.mesh.get())) return;
        AddMeshWalkable(*m.mesh, m.Xform().LocalToWorld() * glm::translate(Mat4(1.0f), m.center), out);
    };
    mesh.obstacle = [](const Component& c, NavGeometry& out) {
        const MeshCollider& m = static_cast<const MeshCollider&>(c);
        if (m.isTrigger || !Usable(m.mesh.get())) return false;
        out.AddObstacleMesh(m.mesh->positions, m.mesh->indices,
                            m.Xform().LocalToWorld() * glm::translate(Mat4(1.0f), m.center));
        return true;
    };
    RegisterNavSource<MeshCollider>(mesh);
}

}  // namespace lootline
