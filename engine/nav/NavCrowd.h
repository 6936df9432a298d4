// The crowd: agents walking on one navigation mesh, steered round walls and one another.
//
// Add an agent where it stands, give it a destination, Step the crowd once a frame and read each
// agent's position and yaw back. An agent is placed on the mesh when the mesh passes within
// `PlacementReach` of it (it is snapped there); otherwise it is off the mesh: it stays exactly where
// it was put and never moves until it is teleported onto the mesh.
//
// - A destination off the mesh is replaced by the nearest point of the mesh.
// - A stopped agent stands still at once (no slowing down) and is not pushed aside by others; it
//   keeps its destination and walks on when the stop is lifted.
// - Within `stoppingDistance` of its destination an agent brakes and waits; it walks again when
//   pushed or when the destination moves away.
// - Teleport puts an agent somewhere new (code moved its object); it continues from there, towards
//   the same destination.
// - Yaw is degrees about +y, 0 facing +z; an agent turns toward where it is going at no more than
//   `angularSpeed`.
//
// The crowd borrows the mesh: it must not outlive it.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/Math.h"

namespace lootline {

class NavMesh;

struct NavAgentParams {
    float speed = 3.5f;             // [>= 0] [units/s] top speed
    float angularSpeed = 120.0f;    // [>= 0] [degrees/s] fastest turn
    float acceleration = 8.0f;      // [>= 0] [units/s²]
    float stoppingDistance = 0.0f;  // [>= 0] [units] brake this near the destination
    float radius = 0.5f;            // [> 0] [units] for keeping clear of other agents
    float height = 2.0f;            // [> 0] [units]
};

// A small handle; 0 is none.
struct NavAgentId {
    int value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(NavAgentId, NavAgentId) = default;
};

class NavCrowd {
public:
    explicit NavCrowd(const NavMesh& mesh);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Always answers a live handle; OnMesh says whether the agent could be placed.
    NavAgentId Add(Vec3 position, float yawDegrees, const NavAgentParams& params);
    void Remove(NavAgentId id);
    bool Contains(NavAgentId id) const;
    int Count() const;
    // Out-of-range values are clamped to the ranges above.
    void SetParams(NavAgentId id, const NavAgentParams& params);

    // False when the mesh has no point at all (the destination is still remembered, and used once
    // the agent is on the mesh).
    bool SetDestination(NavAgentId id, Vec3 target);
    void ClearDestination(NavAgentId id);
    void SetStopped(NavAgentId id, bool stopped);
    // Puts the agent at `position` (snapped to the mesh) facing `yawDegrees`, at rest. False when
    // the position is off the mesh: the agent then stands there, off the mesh.
    bool Teleport(NavAgentId id, Vec3 position, float yawDegrees);
    // Turns the agent in place (code turned its object); it keeps walking.
    void SetYaw(NavAgentId id, float yawDegrees);

    // Moves every agent by `dt` seconds (usually 1/120 s); dt <= 0 does nothing.
    void Step(float dt);

    // Where the agent stands. A position given off the mesh's surface by less than the placement
    // reach keeps its height above the surface (an object standing at y 0 over a surface baked at
    // y 0.05 stays at 0).
    Vec3 Position(NavAgentId id) const;
    float Yaw(NavAgentId id) const;
    Vec3 Velocity(NavAgentId id) const;
    bool OnMesh(NavAgentId id) const;
    bool Stopped(NavAgentId id) const;
    // The destination as it lies on the mesh, if one is set.
    std::optional<Vec3> Destination(NavAgentId id) const;
    // Walking distance still to go along the planned corners (a lower bound while the planner
    // sees only part of the way); 0 without a destination.
    float RemainingDistance(NavAgentId id) const;

    // How far from the mesh an agent may be put and still be placed on it: `radius` * 2 but at
    // least 1 unit across, and the agent's height up or down.
    static Vec3 PlacementReach(const NavAgentParams& params);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lootline
