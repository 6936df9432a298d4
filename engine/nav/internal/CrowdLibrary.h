// Private to engine/nav: what NavCrowd asks of the navigation library's crowd, one implementation
// per backend (Debian's native Detour in NavCrowdDetour.cpp, its WebAssembly build in
// web/NavCrowdWeb.cpp). The crowd's own rules (stopping, braking, turning, agents off the mesh)
// live once, in NavCrowd.cpp.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/nav/internal/NavMeshLibrary.h"

namespace lootline {

// The library's state of a move request.
enum class CrowdTarget { None, Failed, Valid, Requesting, WaitingForQueue, WaitingForPath, Velocity };

struct CrowdAgentParams {
    float radius = 0.5f, height = 2.0f, maxAcceleration = 8.0f, maxSpeed = 3.5f;
};

class CrowdLibrary {
public:
    // A crowd for `capacity` agents of at most `maxRadius` on `mesh`; null when the library
    // refuses. The mesh must outlive it.
    static std::unique_ptr<CrowdLibrary> Create(const NavMesh& mesh, int capacity, float maxRadius);
    virtual ~CrowdLibrary() = default;

    // Answers the agent's slot, or -1 when it could not be placed there.
    virtual int Add(const float position[3], const CrowdAgentParams& params) = 0;
    virtual void Remove(int slot) = 0;
    virtual void SetParams(int slot, const CrowdAgentParams& params) = 0;
    virtual void RequestTarget(int slot, NavPolyRef ref, const float position[3]) = 0;
    // Asks for this velocity (zero: brake at the agent's acceleration).
    virtual void RequestVelocity(int slot, const float velocity[3]) = 0;
    // Zero velocity at once, no target: the crowd leaves it standing.
    virtual void Halt(int slot) = 0;
    virtual void SetVelocity(int slot, const float velocity[3]) = 0;
    // Avoidance of other agents on or off.
    virtual void SetAvoidance(int slot, bool on) = 0;
    // Slides the end of the agent's planned path to `target`; true when the path now ends there,
    // on `ref` (the agent then walks on without a new search).
    virtual bool SlideTarget(int slot, const float target[3], NavPolyRef ref) = 0;
    // Puts the agent back at `position` along its corridor (it was pushed).
    virtual void HoldAt(int slot, const float position[3]) = 0;
    // Walking distance from the agent to `target` on `ref` along a fresh path; infinity when the
    // path does not get there.
    virtual float PathLength(int slot, NavPolyRef ref, const float target[3]) = 0;
    virtual void Update(float dt) = 0;

    virtual Vec3 Position(int slot) const = 0;
    virtual Vec3 Velocity(int slot) const = 0;
    virtual CrowdTarget Target(int slot) const = 0;
    virtual int Neighbours(int slot) const = 0;
    // Distance along the corners the crowd planned; infinity when there are none or, with
    // `toEnd`, when the end of the path is not among them yet.
    virtual float CornerDistance(int slot, bool toEnd) const = 0;
};

}  // namespace lootline
