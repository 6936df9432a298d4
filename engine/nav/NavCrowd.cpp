/*
 * Moves agents over one NavMesh by wrapping a library crowd and adding lasting ids, a stopping
 * distance, hard stops and turning. Each agent's record keeps its settings and goal even while it
 * is off the mesh. A new destination is only recorded; Step hands it to the library, advances the
 * crowd, then pins stopped agents and turns walking ones. The library slot in a record can change
 * when the crowd is rebuilt for more agents or a larger radius, so callers hold ids and never
 * slots.
 */
#include "engine/nav/NavCrowd.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/CrowdLibrary.h"

namespace lootline {

namespace {

constexpr float kPi = 3.14159265358979f;
// Below this speed an agent does not turn: its heading would follow noise.
constexpr float kTurnSpeed = 0.05f;

// Negatives become 0, while NaN and infinities become the fallback.
float ClampNonNeg(float v, float fallback) { return std::isfinite(v) ? std::max(v, 0.0f) : fallback; }

// The fallbacks are NavAgentParams' own defaults, each read from `s` just before it is
// overwritten. Radius and height are also kept at 0.01 or more, so a zero never reaches the
// library.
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

// The result lies in [0, 360): -90 becomes 270. The last test catches a tiny negative such as
// -1e-9, where adding 360 rounds to exactly 360.
float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}

// In (-180, 180].
float DeltaDegrees(float from, float to) {
    // From 350 to 10 the raw difference is -340, which becomes +20, the short way round. Exactly
    // -180 becomes 180.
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

// Ground-plane distance: a difference in height does not count.
float Distance2D(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

struct NavCrowd::Impl {
    struct Agent {
        NavAgentParams params;
        int index = -1;        // slot in the library's crowd; -1 while off the mesh
        Vec3 offPosition{};    // where an agent off the mesh stands
        // The object's height above the mesh point it was placed on. The library works on the
        // mesh, so Position adds this back.
        float heightOffset = 0;
        float yaw = 0;
        bool stopped = false;
        Vec3 held{};           // a stopped agent's place on the mesh

        bool hasDestination = false;
        Vec3 wanted{};         // destination on the mesh, as last set
        NavPolyRef wantedRef = 0;
        bool applied = false;  // the library is working towards `wanted`
        // The goal last handed to the library. Prepare compares it with `wanted` to see whether
        // there is news to pass on.
        Vec3 appliedPos{};
        bool holding = false;  // braked within the stopping distance
        Vec3 holdCheckedAt{};  // agent and destination when the hold was last confirmed
        Vec3 holdCheckedDest{};
    };

    // Held by reference, so the mesh must outlive the crowd.
    const NavMesh& mesh;
    std::unique_ptr<CrowdLibrary> crowd;
    int capacity = 0;
    float maxRadius = 0;
    std::map<int, Agent> agents;  // ordered, so that a run repeats exactly
    // Counts up and is never reused, so the id of a removed agent cannot come to mean a later one.
    int nextId = 1;

    explicit Impl(const NavMesh& m) : mesh(m) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    Agent* Find(NavAgentId id) {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }
    const Agent* Find(NavAgentId id) const {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }

    static CrowdAgentParams LibraryParams(const NavAgentParams& p) {
        CrowdAgentParams ap;
        ap.radius = p.radius;
        ap.height = p.height;
        ap.maxAcceleration = p.acceleration;
        ap.maxSpeed = p.speed;
        return ap;
    }

    // (Re)creates the library's crowd big enough for `wantCapacity` agents of `wantRadius`,
    // carrying every placed agent over.
    bool EnsureCrowd(int wantCapacity, float wantRadius) {
        if (crowd && wantCapacity <= capacity && wantRadius <= maxRadius) return true;
        // Doubling keeps rebuilds rare: the first crowd has room for 16, and a 17th agent brings
        // 32. The radius gets half as much again for the same reason, so 0.5 allows growth to 0.75
        // without a rebuild.
        const int newCapacity = std::max({16, wantCapacity, capacity * 2});
        const float newRadius = std::max({wantRadius * 1.5f, maxRadius, mesh.Settings().agentRadius, 0.5f});
        // Built beside the old crowd, which stays in use untouched if creation fails.
        std::unique_ptr<CrowdLibrary> fresh = CrowdLibrary::Create(mesh, newCapacity, newRadius);
        if (!fresh) return false;
        for (auto& [id, a] : agents) {
            if (a.index < 0) continue;
            float pos[3], vel[3];
            ToFloats(crowd->Position(a.index), pos);
            ToFloats(crowd->Velocity(a.index), vel);
            const int idx = fresh->Add(pos, LibraryParams(a.params));
            if (idx < 0) {
                // An agent the new crowd refuses is kept as off the mesh, standing where it was.
                // The height offset goes in here because Position returns offPosition as it is.
                a.offPosition = Vec3{pos[0], pos[1] + a.heightOffset, pos[2]};
                a.index = -1;
                continue;
            }
            // Carried over so that a walking agent does not start again from rest.
            fresh->SetVelocity(idx, vel);
            a.index = idx;
            a.applied = false;  // ask again of the new crowd
            // The old crowd's halt or braking request is not copied, so it has to be given again.
            if (a.stopped || a.holding) fresh->Halt(idx);
        }
        crowd = std::move(fresh);
        capacity = newCapacity;
        maxRadius = newRadius;
        return true;
    }

    // Puts the agent into the crowd near `position`, or leaves it off the mesh.
    bool Place(Agent& a, Vec3 position) {
        // The old slot is freed first. With index at -1, a rebuild further down also leaves this
        // agent out instead of adding it twice.
        if (a.index >= 0) {
            crowd->Remove(a.index);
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
        // From here on each failure leaves the agent off the mesh at `position`, as set above.
        if (!NearestPoly(mesh, p, ext, q)) return false;
        // `agents` already contains this one, so its size is room enough even with every agent on
        // the mesh.
        if (!EnsureCrowd(static_cast<int>(agents.size()), a.params.radius)) return false;
        const int idx = crowd->Add(q, LibraryParams(a.params));
        if (idx < 0) return false;
        a.index = idx;
        // An object at y 1.0 over mesh at y 0.1 gets 0.9, and keeps that clearance while it walks.
        a.heightOffset = position.y - q[1];
        a.held = crowd->Position(idx);
        if (a.stopped) crowd->Halt(idx);
        return true;
    }

    void Request(Agent& a) {
        float target[3];
        ToFloats(a.wanted, target);
        // A short move of the goal slides the end of the current path along the surface; a new
        // search each frame (a chased target moves every frame) would never finish a long path.
        if (a.applied && crowd->Target(a.index) == CrowdTarget::Valid && Distance2D(a.appliedPos, a.wanted) < 2.0f &&
            crowd->SlideTarget(a.index, target, a.wantedRef)) {
            // Moves along with each slide, so the 2 unit limit applies to one move of the goal and
            // not to the sum of many.
            a.appliedPos = a.wanted;
            return;
        }
        crowd->RequestTarget(a.index, a.wantedRef, target);
        a.applied = true;
        a.appliedPos = a.wanted;
    }

    float PathLength(const Agent& a) {
        float target[3];
        ToFloats(a.wanted, target);
        return crowd->PathLength(a.index, a.wantedRef, target);
    }

    // Before the crowd moves: hand over new destinations, brake or resume at the stopping distance.
    void Prepare(Agent& a) {
        if (a.index < 0 || a.stopped || !a.hasDestination) return;
        // With radius 0.5 this is 0.125: an agent with stopping distance 1 brakes at 1 and walks
        // on only beyond 1.125. Without the gap it would flicker between the two at the boundary.
        const float hysteresis = std::max(0.1f, a.params.radius * 0.25f);

        if (a.holding) {
            // If neither agent nor goal has moved a millimetre since the last check, the answer is
            // the same and the path need not be measured again.
            const Vec3 here = crowd->Position(a.index);
            if (Distance2D(here, a.holdCheckedAt) < 1e-3f && Distance2D(a.wanted, a.holdCheckedDest) < 1e-3f)
                return;
            a.holdCheckedAt = here;
            a.holdCheckedDest = a.wanted;
            // Either measure is enough to keep holding; the straight distance goes first because
            // it spares the path measurement.
            if (Distance2D(here, a.wanted) <= a.params.stoppingDistance + hysteresis ||
                PathLength(a) <= a.params.stoppingDistance + hysteresis)
                return;
            // Braking replaced the target with a velocity request, so clearing `applied` makes the
            // code below ask for the path anew.
            a.holding = false;
            a.applied = false;
        }

        const CrowdTarget state = crowd->Target(a.index);
        // A goal changed during a search waits: appliedPos keeps the old goal, so a later step
        // still sees the difference and asks for the newest one.
        const bool inFlight = state == CrowdTarget::Requesting || state == CrowdTarget::WaitingForQueue ||
                              state == CrowdTarget::WaitingForPath;
        // Let a search under way finish before asking again.
        if ((!a.applied || !PositionsEqual(a.appliedPos, a.wanted)) && !(a.applied && inFlight)) Request(a);

        // A goal still waiting behind a search is excluded, as the distance would be measured to
        // the old one.
        if (a.params.stoppingDistance > 0 && PositionsEqual(a.appliedPos, a.wanted) &&
            crowd->CornerDistance(a.index, true) <= a.params.stoppingDistance) {
            const float zero[3] = {0, 0, 0};
            crowd->RequestVelocity(a.index, zero);  // brakes at the agent's acceleration
            a.holding = true;
            a.holdCheckedAt = crowd->Position(a.index);
            a.holdCheckedDest = a.wanted;
        }
    }
};

NavCrowd::NavCrowd(const NavMesh& mesh) : impl_(std::make_unique<Impl>(mesh)) {}
NavCrowd::~NavCrowd() = default;

// Sanitises again because callers may pass raw values. Radius 0.5 and height 2 give a reach of 1
// across and 2 up and down.
Vec3 NavCrowd::PlacementReach(const NavAgentParams& params) {
    const NavAgentParams p = Sanitised(params);
    const float across = std::max(p.radius * 2.0f, 1.0f);
    return {across, std::max(p.height, 0.5f), across};
}

// The id is valid even if placing fails: the agent is then kept off the mesh, and Teleport can try
// again.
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
    // The slot number lives only in the record, so it is released before the record is erased.
    if (it->second.index >= 0) impl_->crowd->Remove(it->second.index);
    impl_->agents.erase(it);
}

bool NavCrowd::Contains(NavAgentId id) const { return impl_->Find(id) != nullptr; }
int NavCrowd::Count() const { return static_cast<int>(impl_->agents.size()); }

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return;
    a->params = Sanitised(params);
    if (a->index < 0) return;
    // Only a radius beyond what the crowd was built for needs a rebuild. That can drop this agent
    // from the mesh, hence the second index check.
    if (a->params.radius > impl_->maxRadius) {
        impl_->EnsureCrowd(impl_->capacity, a->params.radius);
        if (a->index < 0) return;
    }
    impl_->crowd->SetParams(a->index, Impl::LibraryParams(a->params));
}

// Works for agents off the mesh too: the goal is stored and taken up once they are placed. A
// failed call leaves the previous goal in force.
bool NavCrowd::SetDestination(NavAgentId id, Vec3 target) {
    Impl::Agent* a = impl_->Find(id);
    if (!a || !Finite(target)) return false;
    float p[3], q[3];
    ToFloats(target, p);
    const NavPolyRef ref = NearestPolyWithin(impl_->mesh, p, INFINITY, q);
    if (!ref) return false;
    const Vec3 snapped = ToVec(q);
    if (a->hasDestination && a->wantedRef == ref && PositionsEqual(a->wanted, snapped)) return true;
    // `applied` and appliedPos stay as they are, so Prepare can slide the current path to a nearby
    // goal.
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
    // The agent brakes at its own acceleration. A stopped one already stands still.
    if (a->index >= 0 && !a->stopped) {
        const float zero[3] = {0, 0, 0};
        impl_->crowd->RequestVelocity(a->index, zero);
    }
}

void NavCrowd::SetStopped(NavAgentId id, bool stopped) {
    Impl::Agent* a = impl_->Find(id);
    if (!a || a->stopped == stopped) return;
    a->stopped = stopped;
    // Off the mesh the flag is enough, as Place halts a stopped agent when it puts it in.
    if (a->index < 0) return;
    if (stopped) {
        impl_->crowd->Halt(a->index);
        a->held = impl_->crowd->Position(a->index);
    }
    // Walking on, the next step asks for the path again.
    a->applied = false;
    a->holding = false;
}

// The goal survives the move: Place clears only the path state, so the next Step asks for a route
// from the new spot. A non-finite yaw keeps the old heading.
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
    // The first test also rejects NaN. Without a crowd no agent has been placed yet, so nothing
    // can move.
    if (!(dt > 0) || !impl_->crowd) return;
    for (auto& [id, a] : impl_->agents) {
        impl_->Prepare(a);
        // Avoidance only among agents: the mesh is already shrunk by the radius, and avoiding its
        // edges as well keeps an agent from ever reaching a destination on an edge.
        if (a.index >= 0) impl_->crowd->SetAvoidance(a.index, impl_->crowd->Neighbours(a.index) > 0);
    }
    impl_->crowd->Update(dt);

    for (auto& [id, a] : impl_->agents) {
        if (a.index < 0) continue;
        if (a.stopped) {
            // Others may have pushed it; a stopped agent keeps its place.
            if (!PositionsEqual(impl_->crowd->Position(a.index), a.held)) {
                float held[3];
                ToFloats(a.held, held);
                impl_->crowd->HoldAt(a.index, held);
            }
            // Being pushed may have left it a velocity, which would carry into the next update.
            const float zero[3] = {0, 0, 0};
            impl_->crowd->SetVelocity(a.index, zero);
            continue;
        }
        const Vec3 vel = impl_->crowd->Velocity(a.index);
        const float speed = std::hypot(vel.x, vel.z);
        if (speed < kTurnSpeed) continue;
        // Yaw 0 faces +z and 90 faces +x, hence x before z.
        const float heading = std::atan2(vel.x, vel.z) * 180.0f / kPi;
        const float turn = DeltaDegrees(a.yaw, heading);
        // At 120 degrees/s and a step of 1/60 s the agent turns at most 2 degrees, so its yaw can
        // lag behind its walking direction.
        const float most = a.params.angularSpeed * dt;
        a.yaw = WrapDegrees(a.yaw + std::clamp(turn, -most, most));
    }
}

Vec3 NavCrowd::Position(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a) return {0, 0, 0};
    if (a->index < 0) return a->offPosition;
    const Vec3 p = impl_->crowd->Position(a->index);
    return {p.x, p.y + a->heightOffset, p.z};
}

float NavCrowd::Yaw(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a ? a->yaw : 0.0f;
}

Vec3 NavCrowd::Velocity(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || a->index < 0) return {0, 0, 0};
    return impl_->crowd->Velocity(a->index);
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

// Off the mesh there is no path, so the straight ground distance stands in. The same fallback
// serves when the crowd's figure is not finite.
float NavCrowd::RemainingDistance(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || !a->hasDestination) return 0;
    if (a->index < 0) return Distance2D(a->offPosition, a->wanted);
    const float along = impl_->crowd->CornerDistance(a->index, false);
    return std::isfinite(along) ? along : Distance2D(impl_->crowd->Position(a->index), a->wanted);
}

}  // namespace lootline
