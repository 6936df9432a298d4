// NavSurface: the walkable area of a level, baked into a navigation mesh once the level exists.
//
// Put it on a level's root object and name the level's floors. When it bakes:
//   - walkable: the floors and everything below them: their mesh renderers' meshes and their box
//     and mesh colliders, wherever a face points up no steeper than `maxSlope`;
//   - carved: every other solid collider below the surface (box, mesh, sphere, capsule; enabled,
//     not a trigger, on an active object): obstacle pieces, walls, the safe. The carve keeps
//     `agentRadius` from each and reaches as high as `agentHeight` above the floor.
// It bakes at the first navigation step after it is created (the frame in which its level was
// made, when made before the frame's per-frame steps end; otherwise the next), or when Bake() is
// called. Later moves of the level do not move the mesh: call Bake() again. A failed bake leaves
// no mesh and writes one warning with the reason. Destroying the surface (a level replaced by the
// next round's) frees its mesh; agents on it stand where they are until another surface takes them.
#pragma once

#include <memory>
#include <vector>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class NavSurface : public Component {
    LOOTLINE_TYPE(NavSurface)

public:
    float agentRadius = 0.5f;   // [>= 0] [units] kept from edges and obstacles
    float agentHeight = 2.0f;   // [> 0] [units] headroom
    float maxSlope = 45.0f;     // [0, 90) [degrees]
    float maxClimb = 0.4f;      // [>= 0] [units] highest step
    float cellSize = 0.2f;      // [> 0] [units] finer is slower: 0.2 bakes a 10 x 60 corridor in ~5 ms
    std::vector<Ref<SceneObject>> floors;  // the walkable objects (with what lies below them)

    // Bakes now from what lies below the surface; false (with one warning) when nothing came of it.
    // A surface with the same geometry and settings as one of the last few baked in this process
    // shares that mesh instead (a bake is a pure function of them): a level baked again in a new
    // scene costs nothing.
    bool Bake();
    // Forgets the shared meshes, so the next bake of each surface is a bake (benchmarks of it).
    static void ForgetSharedBakes();
    bool Baked() const { return mesh_ != nullptr; }
    // Null until baked.
    const NavMesh* Mesh() const { return mesh_.get(); }
    NavCrowd* Crowd() const { return crowd_.get(); }
    // What the last bake was given (for tools and tests).
    const NavGeometry& Geometry() const { return geometry_; }
    bool BakePending() const { return pending_; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Collect(NavGeometry& out) const;

    std::shared_ptr<const NavMesh> mesh_;  // shared with the surfaces that baked the same (NavSurface.cpp)
    std::unique_ptr<NavCrowd> crowd_;  // declared after the mesh: goes first
    NavGeometry geometry_;
    bool pending_ = false;
};

}  // namespace lootline
