// NavAgent: walks its scene object across a navigation surface towards `destination`.
//
// When: every frame at FramePoint::AfterUpdates, after the per-frame steps and before the due
// routines, the animators and the after-update steps (camera follow). What a per-frame step set
// (destination, stopped, a new position) is acted on in the same frame. The agent then writes its
// object's world position and yaw (Euler y; the object's x and z angles are kept).
//
//   - `destination`: where to go; off the mesh it is replaced by the nearest point of the mesh.
//     Set it with SetDestination or write the field. An authored (0, 0, 0) means none: the agent
//     stands until given one.
//   - `stopped`: stands still at once (no braking) and keeps its destination; cleared, it walks on.
//   - Moved by code (SetPosition, an officer put back at its start): it goes on from there.
//     Turned by code: it turns on from there.
//   - No surface in the scene, or its object off every mesh: it stays where it is and writes one
//     warning saying which; it takes to a surface as soon as one reaches it.
#pragma once

#include "engine/nav/NavCrowd.h"
#include "engine/scene/Component.h"

namespace lootline {

class NavSurface;

class NavAgent : public Component {
    LOOTLINE_TYPE(NavAgent)

public:
    float speed = 3.5f;             // [>= 0] [units/s]
    float angularSpeed = 120.0f;    // [>= 0] [degrees/s]
    float acceleration = 8.0f;      // [>= 0] [units/s²]
    float stoppingDistance = 0.0f;  // [>= 0] [units] brakes this near the destination
    float radius = 0.5f;            // [> 0] [units] keeps this clear of other agents
    float height = 2.0f;            // [> 0] [units]
    Vec3 destination{0.0f};
    bool stopped = false;

    void SetDestination(Vec3 target);
    void SetStopped(bool value) { stopped = value; }
    bool HasDestination() const { return hasDestination_; }
    // On a surface's mesh, moving with its crowd.
    bool OnMesh() const;
    // Walking distance still to go; 0 without a destination or off the mesh.
    float RemainingDistance() const;
    Vec3 Velocity() const;
    // The destination as it lies on the mesh (the nearest point to `destination`).
    Vec3 SteeringDestination() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavigationSystem;
    NavAgentParams Params() const;

    NavSurface* surface_ = nullptr;  // the surface whose crowd holds it; the system clears it
    NavAgentId id_{};
    NavAgentParams applied_{};
    Vec3 lastPosition_{0.0f};        // what the agent last wrote (or found) on its object
    float lastYaw_ = 0;
    Vec3 appliedDestination_{0.0f};
    bool hasDestination_ = false;
    bool appliedStopped_ = false;
    int warned_ = 0;                 // the reason last warned about (0: none)
};

}  // namespace lootline
