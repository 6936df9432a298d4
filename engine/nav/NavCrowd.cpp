#include "engine/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavMeshImpl.h"

namespace lootline {

namespace {

constexpr float kPi = 3.14159265358979f;
// Below this speed an agent does not turn: its heading would follow noise.
constexpr float kTurnSpeed = 0.05f;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float ClampNonNeg(float v, float fallback) { return std::isfinite(v) ? std::max(v, 0.0f) : fallback; }

NavAgentParams Sanitised(const NavAgentParams& p) {
    NavAgentParams s;
    s.speed = ClampNonNeg(p.speed, s.speed);
    s.angularSpeed = ClampNonNeg(p.angularSpeed, s.angularSpeed);
    s.acceleration = ClampNonNeg(p.acceleration, s.acceleration);
    s.stoppingDistance = ClampNonNeg(p.stoppingDistance, s.stoppingDistance);
    s.radius = std::max(ClampNonNeg(p.radius, s.radius), 0.01f);
    s.height = std::max(ClampNonNeg(p.height, s.height), 0.01f);
    return s;
}

float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}

// In (-180, 180].
float DeltaDegrees(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

void ToFloats(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

float Distance2D(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

struct NavCrowd::Impl {
    struct Agent {
        NavAgentParams params;
        int index = -1;        // slot in the library's crowd; -1 while off the mesh
        Vec3 offPosition{};    // where an agent off the mesh stands
        float heightOffset = 0;
        float yaw = 0;
        bool stopped = false;
        Vec3 held{};           // a stopped agent's place on the mesh

        bool hasDestination = false;
        Vec3 wanted{};         // destination on the mesh, as last set
        dtPolyRef wantedRef = 0;
        bool applied = false;  // the library is working towards `wanted`
        Vec3 appliedPos{};
        bool holding = false;  // braked within the stopping distance
        Vec3 holdCheckedAt{};  // agent and destination when the hold was last confirmed
        Vec3 holdCheckedDest{};
    };

    const NavMesh& mesh;
    NavMesh::Impl& nav;
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    float maxRadius = 0;
    std::map<int, Agent> agents;  // ordered, so that a run repeats exactly
    int nextId = 1;

    explicit Impl(const NavMesh& m) : mesh(m), nav(m.impl()) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { dtFreeCrowd(crowd); }

    Agent* Find(NavAgentId id) {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }
    const Agent* Find(NavAgentId id) const {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }

    dtCrowdAgentParams LibraryParams(const NavAgentParams& p) const {
        dtCrowdAgentParams ap{};
        ap.radius = p.radius;
        ap.height = p.height;
        ap.maxAcceleration = p.acceleration;
        ap.maxSpeed = p.speed;
        ap.collisionQueryRange = p.radius * 12.0f;
        ap.pathOptimizationRange = p.radius * 30.0f;
        // No separation: it pushes an agent away from its goal when another stands near it.
        ap.separationWeight = 0.0f;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE;
        ap.obstacleAvoidanceType = 0;
        ap.queryFilterType = 0;
        return ap;
    }

    // (Re)creates the library's crowd big enough for `wantCapacity` agents of `wantRadius`,
    // carrying every placed agent over.
    bool EnsureCrowd(int wantCapacity, float wantRadius) {
        if (crowd && wantCapacity <= capacity && wantRadius <= maxRadius) return true;
        const int newCapacity = std::max({16, wantCapacity, capacity * 2});
        const float newRadius = std::max({wantRadius * 1.5f, maxRadius, mesh.Settings().agentRadius, 0.5f});
        dtCrowd* fresh = dtAllocCrowd();
        if (!fresh || !fresh->init(newCapacity, newRadius, nav.mesh)) {
            dtFreeCrowd(fresh);
            return false;
        }
        dtObstacleAvoidanceParams oa = *fresh->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 7;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 3;
        // The library's default bias to pass on one side leaves an agent stuck behind one who
        // stands between it and an edge; a hint of it still breaks head-on ties.
        oa.weightSide = 0.1f;
        fresh->setObstacleAvoidanceParams(0, &oa);
        dtQueryFilter* filter = fresh->getEditableFilter(0);
        filter->setIncludeFlags(kWalkableFlag);
        filter->setExcludeFlags(0);

        for (auto& [id, a] : agents) {
            if (a.index < 0) continue;
            const dtCrowdAgent* old = crowd->getAgent(a.index);
            const dtCrowdAgentParams ap = LibraryParams(a.params);
            const int idx = fresh->addAgent(old->npos, &ap);
            if (idx < 0) {
                a.offPosition = Vec3{old->npos[0], old->npos[1] + a.heightOffset, old->npos[2]};
                a.index = -1;
                continue;
            }
            dtVcopy(fresh->getEditableAgent(idx)->vel, old->vel);
            a.index = idx;
            a.applied = false;  // ask again of the new crowd
            if (a.stopped || a.holding) Halt(*fresh, a);
        }
        dtFreeCrowd(crowd);
        crowd = fresh;
        capacity = newCapacity;
        maxRadius = newRadius;
        return true;
    }

    // Zero velocity at once, no target: the crowd leaves it standing.
    static void Halt(dtCrowd& c, Agent& a) {
        const float zero[3] = {0, 0, 0};
        c.requestMoveVelocity(a.index, zero);
        dtCrowdAgent* ag = c.getEditableAgent(a.index);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        ag->desiredSpeed = 0;
    }

    // Puts the agent into the crowd near `position`, or leaves it off the mesh.
    bool Place(Agent& a, Vec3 position) {
        if (a.index >= 0) {
            crowd->removeAgent(a.index);
            a.index = -1;
        }
        a.applied = false;
        a.holding = false;
        a.offPosition = position;
        a.heightOffset = 0;
        if (!Finite(position)) return false;
        const Vec3 reach = PlacementReach(a.params);
        float p[3], ext[3], q[3];
        ToFloats(position, p);
        ToFloats(reach, ext);
        if (!nav.Nearest(p, ext, q)) return false;
        if (!EnsureCrowd(static_cast<int>(agents.size()), a.params.radius)) return false;
        const dtCrowdAgentParams ap = LibraryParams(a.params);
        const int idx = crowd->addAgent(q, &ap);
        if (idx < 0) return false;
        if (crowd->getAgent(idx)->state == DT_CROWDAGENT_STATE_INVALID) {
            crowd->removeAgent(idx);
            return false;
        }
        a.index = idx;
        a.heightOffset = position.y - q[1];
        a.held = ToVec(crowd->getAgent(idx)->npos);
        if (a.stopped) Halt(*crowd, a);
        return true;
    }

    // Walking distance from the agent to its destination, along a fresh path; infinity when the
    // path does not get there.
    float PathLength(const Agent& a) {
        const dtCrowdAgent* ag = crowd->getAgent(a.index);
        constexpr int kMaxPolys = 256;
        dtPolyRef polys[kMaxPolys];
        int npolys = 0;
        const dtPolyRef start = ag->corridor.getFirstPoly();
        float target[3];
        ToFloats(a.wanted, target);
        if (!start || dtStatusFailed(nav.query->findPath(start, a.wantedRef, ag->npos, target, &nav.filter,
                                                         polys, &npolys, kMaxPolys)) ||
            npolys == 0 || polys[npolys - 1] != a.wantedRef)
            return INFINITY;
        constexpr int kMaxCorners = 64;
        float corners[kMaxCorners * 3];
        int n = 0;
        if (dtStatusFailed(nav.query->findStraightPath(ag->npos, target, polys, npolys, corners, nullptr, nullptr,
                                                       &n, kMaxCorners)))
            return INFINITY;
        float length = 0;
        const float* prev = ag->npos;
        for (int i = 0; i < n; ++i) {
            length += dtVdist2D(prev, &corners[i * 3]);
            prev = &corners[i * 3];
        }
        return length;
    }

    // Along the corners the crowd planned; infinity when the end is not among them yet.
    static float CornerDistanceToEnd(const dtCrowdAgent& ag) {
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0) return INFINITY;
        if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return INFINITY;
        float length = 0;
        const float* prev = ag.npos;
        for (int i = 0; i < ag.ncorners; ++i) {
            length += dtVdist2D(prev, &ag.cornerVerts[i * 3]);
            prev = &ag.cornerVerts[i * 3];
        }
        return length;
    }

    void Request(Agent& a) {
        float target[3];
        ToFloats(a.wanted, target);
        dtCrowdAgent* ag = crowd->getEditableAgent(a.index);
        // A short move of the goal slides the end of the current path along the surface; a new
        // search each frame (a chased target moves every frame) would never finish a long path.
        if (a.applied && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            Distance2D(a.appliedPos, a.wanted) < 2.0f) {
            if (ag->corridor.moveTargetPosition(target, nav.query, &nav.filter) &&
                Distance2D(ToVec(ag->corridor.getTarget()), a.wanted) < 1e-3f &&
                ag->corridor.getLastPoly() == a.wantedRef) {
                dtVcopy(ag->targetPos, ag->corridor.getTarget());
                ag->targetRef = ag->corridor.getLastPoly();
                a.appliedPos = a.wanted;
                return;
            }
        }
        crowd->requestMoveTarget(a.index, a.wantedRef, target);
        a.applied = true;
        a.appliedPos = a.wanted;
    }

    // Before the crowd moves: hand over new destinations, brake or resume at the stopping distance.
    void Prepare(Agent& a) {
        if (a.index < 0 || a.stopped || !a.hasDestination) return;
        const dtCrowdAgent* ag = crowd->getAgent(a.index);
        const float hysteresis = std::max(0.1f, a.params.radius * 0.25f);

        if (a.holding) {
            const Vec3 here = ToVec(ag->npos);
            if (Distance2D(here, a.holdCheckedAt) < 1e-3f && Distance2D(a.wanted, a.holdCheckedDest) < 1e-3f)
                return;
            a.holdCheckedAt = here;
            a.holdCheckedDest = a.wanted;
            if (Distance2D(here, a.wanted) <= a.params.stoppingDistance + hysteresis ||
                PathLength(a) <= a.params.stoppingDistance + hysteresis)
                return;
            a.holding = false;
            a.applied = false;
        }

        const bool inFlight = ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                              ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                              ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
        // Let a search under way finish before asking again.
        if ((!a.applied || !PositionsEqual(a.appliedPos, a.wanted)) && !(a.applied && inFlight)) Request(a);

        if (a.params.stoppingDistance > 0 && PositionsEqual(a.appliedPos, a.wanted) &&
            CornerDistanceToEnd(*crowd->getAgent(a.index)) <= a.params.stoppingDistance) {
            const float zero[3] = {0, 0, 0};
            crowd->requestMoveVelocity(a.index, zero);  // brakes at the agent's acceleration
            a.holding = true;
            a.holdCheckedAt = ToVec(ag->npos);
            a.holdCheckedDest = a.wanted;
        }
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh) : impl_(std::make_unique<Impl>(mesh)) {}
NavCrowd::~NavCrowd() = default;

Vec3 NavCrowd::PlacementReach(const NavAgentParams& params) {
    const NavAgentParams p = Sanitised(params);
    const float across = std::max(p.radius * 2.0f, 1.0f);
    return {across, std::max(p.height, 0.5f), across};
}

NavAgentId NavCrowd::Add(Vec3 position, float yawDegrees, const NavAgentParams& params) {
    const int id = impl_->nextId++;
    Impl::Agent& a = impl_->agents[id];
    a.params = Sanitised(params);
    a.yaw = std::isfinite(yawDegrees) ? WrapDegrees(yawDegrees) : 0.0f;
    impl_->Place(a, position);
    return NavAgentId{id};
}

void NavCrowd::Remove(NavAgentId id) {
    auto it = impl_->agents.find(id.value);
    if (it == impl_->agents.end()) return;
    if (it->second.index >= 0) impl_->crowd->removeAgent(it->second.index);
    impl_->agents.erase(it);
}

bool NavCrowd::Contains(NavAgentId id) const { return impl_->Find(id) != nullptr; }
int NavCrowd::Count() const { return static_cast<int>(impl_->agents.size()); }

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return;
    a->params = Sanitised(params);
    if (a->index < 0) return;
    if (a->params.radius > impl_->maxRadius) {
        impl_->EnsureCrowd(impl_->capacity, a->params.radius);
        if (a->index < 0) return;
    }
    const dtCrowdAgentParams ap = impl_->LibraryParams(a->params);
    impl_->crowd->updateAgentParameters(a->index, &ap);
}

bool NavCrowd::SetDestination(NavAgentId id, Vec3 target) {
    Impl::Agent* a = impl_->Find(id);
    if (!a || !Finite(target)) return false;
    float p[3], q[3];
    ToFloats(target, p);
    const dtPolyRef ref = impl_->nav.NearestWithin(p, INFINITY, q);
    if (!ref) return false;
    const Vec3 snapped = ToVec(q);
    if (a->hasDestination && a->wantedRef == ref && PositionsEqual(a->wanted, snapped)) return true;
    a->hasDestination = true;
    a->wanted = snapped;
    a->wantedRef = ref;
    return true;
}

void NavCrowd::ClearDestination(NavAgentId id) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return;
    a->hasDestination = false;
    a->applied = false;
    a->holding = false;
    if (a->index >= 0 && !a->stopped) {
        const float zero[3] = {0, 0, 0};
        impl_->crowd->requestMoveVelocity(a->index, zero);
    }
}

void NavCrowd::SetStopped(NavAgentId id, bool stopped) {
    Impl::Agent* a = impl_->Find(id);
    if (!a || a->stopped == stopped) return;
    a->stopped = stopped;
    if (a->index < 0) return;
    if (stopped) {
        Impl::Halt(*impl_->crowd, *a);
        a->held = ToVec(impl_->crowd->getAgent(a->index)->npos);
    }
    // Walking on, the next step asks for the path again.
    a->applied = false;
    a->holding = false;
}

bool NavCrowd::Teleport(NavAgentId id, Vec3 position, float yawDegrees) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return false;
    if (std::isfinite(yawDegrees)) a->yaw = WrapDegrees(yawDegrees);
    return impl_->Place(*a, position);
}

void NavCrowd::SetYaw(NavAgentId id, float yawDegrees) {
    Impl::Agent* a = impl_->Find(id);
    if (a && std::isfinite(yawDegrees)) a->yaw = WrapDegrees(yawDegrees);
}

void NavCrowd::Step(float dt) {
    if (!(dt > 0) || !impl_->crowd) return;
    for (auto& [id, a] : impl_->agents) {
        impl_->Prepare(a);
        // Avoidance only among agents: the mesh is already shrunk by the radius, and avoiding its
        // edges as well keeps an agent from ever reaching a destination on an edge.
        if (a.index >= 0) {
            dtCrowdAgent* ag = impl_->crowd->getEditableAgent(a.index);
            if (ag->nneis > 0) ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            else ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        }
    }
    impl_->crowd->update(dt, nullptr);

    for (auto& [id, a] : impl_->agents) {
        if (a.index < 0) continue;
        dtCrowdAgent* ag = impl_->crowd->getEditableAgent(a.index);
        if (a.stopped) {
            // Others may have pushed it; a stopped agent keeps its place.
            if (!PositionsEqual(ToVec(ag->npos), a.held)) {
                float held[3];
                ToFloats(a.held, held);
                ag->corridor.movePosition(held, impl_->nav.query, &impl_->nav.filter);
                dtVcopy(ag->npos, ag->corridor.getPos());
            }
            dtVset(ag->vel, 0, 0, 0);
            continue;
        }
        const float speed = std::hypot(ag->vel[0], ag->vel[2]);
        if (speed < kTurnSpeed) continue;
        const float heading = std::atan2(ag->vel[0], ag->vel[2]) * 180.0f / kPi;
        const float turn = DeltaDegrees(a.yaw, heading);
        const float most = a.params.angularSpeed * dt;
        a.yaw = WrapDegrees(a.yaw + std::clamp(turn, -most, most));
    }
}

Vec3 NavCrowd::Position(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a) return {0, 0, 0};
    if (a->index < 0) return a->offPosition;
    const float* p = impl_->crowd->getAgent(a->index)->npos;
    return {p[0], p[1] + a->heightOffset, p[2]};
}

float NavCrowd::Yaw(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a ? a->yaw : 0.0f;
}

Vec3 NavCrowd::Velocity(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || a->index < 0) return {0, 0, 0};
    return ToVec(impl_->crowd->getAgent(a->index)->vel);
}

bool NavCrowd::OnMesh(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a && a->index >= 0;
}

bool NavCrowd::Stopped(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a && a->stopped;
}

std::optional<Vec3> NavCrowd::Destination(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || !a->hasDestination) return std::nullopt;
    return a->wanted;
}

float NavCrowd::RemainingDistance(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || !a->hasDestination) return 0;
    if (a->index < 0) return Distance2D(a->offPosition, a->wanted);
    const dtCrowdAgent* ag = impl_->crowd->getAgent(a->index);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0)
        return Distance2D(ToVec(ag->npos), a->wanted);
    float length = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        length += dtVdist2D(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    return length;
}

}  // namespace lootline
