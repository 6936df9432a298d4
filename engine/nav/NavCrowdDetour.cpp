// The crowd on Debian's native Detour.
#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <cmath>

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/CrowdLibrary.h"
#include "engine/nav/internal/NavMeshDetour.h"

namespace lootline {

namespace {

Vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

// Turns the backend-neutral parameters into Detour's. Add and SetParams both go through here, so
// an agent has the same ranges and flags however its parameters were set.
dtCrowdAgentParams Params(const CrowdAgentParams& p) {
    dtCrowdAgentParams ap{};
    ap.radius = p.radius;
    ap.height = p.height;
    ap.maxAcceleration = p.maxAcceleration;
    ap.maxSpeed = p.maxSpeed;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and
    // walls, and 15 units along the path for shortcuts.
    ap.collisionQueryRange = p.radius * 12.0f;
    ap.pathOptimizationRange = p.radius * 30.0f;
    // No separation: it pushes an agent away from its goal when another stands near it.
    ap.separationWeight = 0.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_OBSTACLE_AVOIDANCE;
    // Index 0 in both tables: the avoidance settings and the polygon filter that Create fills in.
    ap.obstacleAvoidanceType = 0;
    ap.queryFilterType = 0;
    return ap;
}

// Wraps one dtCrowd, with Detour's agent index as the slot. Where Detour has no call for what is
// needed, methods write into the agent through getEditableAgent, so they rely on the slot being in
// use.
class DetourCrowd final : public CrowdLibrary {
public:
    // Takes ownership of `crowd`, which the destructor frees; `nav` is borrowed and has to outlive
    // this object.
    DetourCrowd(const DetourNavMesh& nav, dtCrowd* crowd) : nav_(nav), crowd_(crowd) {}
    ~DetourCrowd() override { dtFreeCrowd(crowd_); }
    DetourCrowd(const DetourCrowd&) = delete;
    DetourCrowd& operator=(const DetourCrowd&) = delete;

    // Answers the slot, or -1 when the crowd is full or no polygon lies near the position. In the
    // second case Detour still hands out a slot, in the invalid state, so it is given back here;
    // otherwise failed adds would use up the capacity.
    int Add(const float position[3], const CrowdAgentParams& params) override {
        const dtCrowdAgentParams ap = Params(params);
        const int idx = crowd_->addAgent(position, &ap);
        if (idx < 0) return -1;
        if (crowd_->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID) {
            crowd_->removeAgent(idx);
            return -1;
        }
        return idx;
    }
    void Remove(int slot) override { crowd_->removeAgent(slot); }
    void SetParams(int slot, const CrowdAgentParams& params) override {
        const dtCrowdAgentParams ap = Params(params);
        crowd_->updateAgentParameters(slot, &ap);
    }
    // This only files the request. The path is searched during later Update calls, and Target
    // reports how far that has come.
    void RequestTarget(int slot, NavPolyRef ref, const float position[3]) override {
        crowd_->requestMoveTarget(slot, static_cast<dtPolyRef>(ref), position);
    }
    void RequestVelocity(int slot, const float velocity[3]) override { crowd_->requestMoveVelocity(slot, velocity); }
    // Stops the agent within this call. The velocity request replaces the move target, so walking
    // on takes a new RequestTarget. The velocities are cleared as well because Update changes them
    // no faster than the acceleration: from 3.5 units/s at 8 units/s² the agent would slide on for
    // about 0.44 s.
    void Halt(int slot) override {
        const float zero[3] = {0, 0, 0};
        crowd_->requestMoveVelocity(slot, zero);
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        ag->desiredSpeed = 0;
    }
    void SetVelocity(int slot, const float velocity[3]) override {
        dtVcopy(crowd_->getEditableAgent(slot)->vel, velocity);
    }
    // The flag lives in the agent's own parameters, which SetParams overwrites with avoidance on,
    // so switching it off has to be repeated after SetParams.
    void SetAvoidance(int slot, bool on) override {
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        if (on) ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        else ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
    }
    // Moves the end of the present corridor along the surface, which spares a new path search when
    // the goal shifts a little. False means the goal was not reached this way; the corridor's end
    // may have shifted by then, so the caller needs a fresh RequestTarget.
    bool SlideTarget(int slot, const float target[3], NavPolyRef ref) override {
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        if (!ag->corridor.moveTargetPosition(target, nav_.query, &nav_.filter)) return false;
        const float* end = ag->corridor.getTarget();
        // The slide stops at walls, so success is checked by where it ended: within 0.001 across
        // and in the expected polygon. The polygon test tells apart floors lying above one
        // another, since height is not compared.
        if (std::hypot(end[0] - target[0], end[2] - target[2]) >= 1e-3f || ag->corridor.getLastPoly() != ref)
            return false;
        // Detour compares the corridor's last polygon with targetRef when it decides whether to
        // plan again, so the two are kept in step.
        dtVcopy(ag->targetPos, ag->corridor.getTarget());
        ag->targetRef = ag->corridor.getLastPoly();
        return true;
    }
    // Slides the corridor's start to `position` along the surface and copies the result back, so
    // that agent and corridor agree. A wall in between leaves the agent short of `position`.
    void HoldAt(int slot, const float position[3]) override {
        dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
        ag->corridor.movePosition(position, nav_.query, &nav_.filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    // Measures a route by a search of its own, leaving the agent's corridor as it is. INFINITY
    // stands for no complete route: findPath also succeeds with a partial path, so the last
    // polygon has to be `ref`.
    float PathLength(int slot, NavPolyRef ref, const float target[3]) override {
        const dtCrowdAgent* ag = crowd_->getAgent(slot);
        constexpr int kMaxPolys = 256;
        dtPolyRef polys[kMaxPolys];
        int npolys = 0;
        const dtPolyRef start = ag->corridor.getFirstPoly();
        if (!start ||
            dtStatusFailed(nav_.query->findPath(start, static_cast<dtPolyRef>(ref), ag->npos, target, &nav_.filter,
                                                polys, &npolys, kMaxPolys)) ||
            npolys == 0 || polys[npolys - 1] != ref)
            return INFINITY;
        constexpr int kMaxCorners = 64;
        float corners[kMaxCorners * 3];
        int n = 0;
        if (dtStatusFailed(nav_.query->findStraightPath(ag->npos, target, polys, npolys, corners, nullptr, nullptr,
                                                        &n, kMaxCorners)))
            return INFINITY;
        float length = 0;
        const float* prev = ag->npos;
        for (int i = 0; i < n; ++i) {
            // Lengths are horizontal: corners (0,0,0), (3,5,0), (3,5,4) give 3 + 4 = 7.
            length += dtVdist2D(prev, &corners[i * 3]);
            prev = &corners[i * 3];
        }
        return length;
    }
    void Update(float dt) override { crowd_->update(dt, nullptr); }

    Vec3 Position(int slot) const override { return ToVec(crowd_->getAgent(slot)->npos); }
    Vec3 Velocity(int slot) const override { return ToVec(crowd_->getAgent(slot)->vel); }
    CrowdTarget Target(int slot) const override {
        switch (crowd_->getAgent(slot)->targetState) {
            case DT_CROWDAGENT_TARGET_FAILED: return CrowdTarget::Failed;
            case DT_CROWDAGENT_TARGET_VALID: return CrowdTarget::Valid;
            case DT_CROWDAGENT_TARGET_REQUESTING: return CrowdTarget::Requesting;
            case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE: return CrowdTarget::WaitingForQueue;
            case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return CrowdTarget::WaitingForPath;
            case DT_CROWDAGENT_TARGET_VELOCITY: return CrowdTarget::Velocity;
            default: return CrowdTarget::None;
        }
    }
    int Neighbours(int slot) const override { return crowd_->getAgent(slot)->nneis; }
    // Sums the few corners Detour looked up in the last Update, so a far goal is often not among
    // them. With `toEnd` the last corner has to be the path's end, else the answer is INFINITY;
    // without it the sum may cover just the first stretch.
    float CornerDistance(int slot, bool toEnd) const override {
        const dtCrowdAgent& ag = *crowd_->getAgent(slot);
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0) return INFINITY;
        if (toEnd && !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return INFINITY;
        float length = 0;
        const float* prev = ag.npos;
        for (int i = 0; i < ag.ncorners; ++i) {
            length += dtVdist2D(prev, &ag.cornerVerts[i * 3]);
            prev = &ag.cornerVerts[i * 3];
        }
        return length;
    }

private:
    const DetourNavMesh& nav_;
    dtCrowd* crowd_;
};

}  // namespace

// Answers null when Detour cannot allocate or set up the crowd. The crowd has filters of its own,
// so the walkable flag is set here again to match the mesh's filter.
std::unique_ptr<CrowdLibrary> CrowdLibrary::Create(const NavMesh& mesh, int capacity, float maxRadius) {
    const DetourNavMesh& nav = Detour(mesh);
    dtCrowd* fresh = dtAllocCrowd();
    if (!fresh || !fresh->init(capacity, maxRadius, nav.mesh)) {
        dtFreeCrowd(fresh);
        return nullptr;
    }
    // The getter gives a read-only view, so the settings are copied, changed and written back.
    // Seven directions on two rings plus the centre, refined three times, make about 45 velocities
    // tried per agent.
    dtObstacleAvoidanceParams oa = *fresh->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 7;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 3;
    // The library's default bias to pass on one side leaves an agent stuck behind one who stands
    // between it and an edge; a hint of it still breaks head-on ties.
    oa.weightSide = 0.1f;
    fresh->setObstacleAvoidanceParams(0, &oa);
    dtQueryFilter* filter = fresh->getEditableFilter(0);
    filter->setIncludeFlags(kWalkableFlag);
    filter->setExcludeFlags(0);
    return std::make_unique<DetourCrowd>(nav, fresh);
}

}  // namespace lootline
