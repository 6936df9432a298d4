/*
 * Bakes surfaces that are due, hands each active agent's changes to the crowd it stands on, steps
 * the crowds and writes the new positions and yaws back to the transforms. An agent's `surface_`
 * and `id_` tie it to one crowd: Bind sets them and Release clears them. The applied and last
 * values on the agent record what the crowd was told and what the transform held, so Sync passes
 * on differences only. Advance keeps this order, so a crowd moves with the current frame's
 * requests.
 */
#include "engine/nav/NavigationSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace lootline {

namespace {

enum Reason { kNone = 0, kNoSurface = 1, kOffMesh = 2 };

bool SameParams(const NavAgentParams& a, const NavAgentParams& b) {
    return a.speed == b.speed && a.angularSpeed == b.angularSpeed && a.acceleration == b.acceleration &&
           a.stoppingDistance == b.stoppingDistance && a.radius == b.radius && a.height == b.height;
}

// Compares around the circle: 359.9995 and 0 differ by 359.9995, but the shorter way is 0.0005, so
// they count as the same yaw.
bool SameYaw(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d) < 1e-3f;
}

std::string Where(Vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

}  // namespace

void NavigationSystem::Step(FramePoint point) {
    if (point == FramePoint::AfterUpdates) Advance(scene_.Clock().deltaTime);
}

void NavigationSystem::AddSurface(NavSurface& s) {
    if (std::find(surfaces_.begin(), surfaces_.end(), &s) == surfaces_.end()) surfaces_.push_back(&s);
}

void NavigationSystem::RemoveSurface(NavSurface& s) {
    // Agents let go while the surface is still whole; otherwise they would keep a pointer to one
    // that has left.
    ReleaseAgentsOf(s);
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
}

void NavigationSystem::ReleaseAgentsOf(NavSurface& s) {
    for (NavAgent* a : agents_)
        if (a->surface_ == &s) Release(*a);
}

void NavigationSystem::AddAgent(NavAgent& a) {
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
}

void NavigationSystem::RemoveAgent(NavAgent& a) {
    Release(a);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

// Leaves the crowd first, since that needs both fields. Does no harm to an agent that has no
// surface.
void NavigationSystem::Release(NavAgent& a) {
    if (a.surface_ && a.surface_->Crowd()) a.surface_->Crowd()->Remove(a.id_);
    a.surface_ = nullptr;
    a.id_ = {};
}

void NavigationSystem::Warn(NavAgent& a, int reason, const std::string& text) {
    // An unbound agent tries Bind again every frame, so the same reason is logged once; a
    // successful Bind resets it.
    if (a.warned_ == reason) return;
    a.warned_ = reason;
    scene_.GetLog().Warn(text);
}

void NavigationSystem::Bind(NavAgent& a) {
    const Transform& t = a.Xform();
    const Vec3 pos = t.Position();
    const NavAgentParams params = a.Params();
    // The surface of the agent's own level first, then any other.
    std::vector<NavSurface*> order;
    // Surfaces without a crowd, such as those not baked, are left out of both passes.
    for (NavSurface* s : surfaces_)
        if (s->Crowd() && a.Owner().Xform().IsChildOf(s->Xform())) order.push_back(s);
    for (NavSurface* s : surfaces_)
        if (s->Crowd() && std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
    if (order.empty()) {
        Warn(a, kNoSurface, "NavAgent on '" + a.OwnerName() +
                                "': the scene has no navigation surface; it stays where it is");
        return;
    }
    for (NavSurface* s : order) {
        // A surface with no mesh within placement reach is passed over before a crowd slot is
        // taken.
        if (!s->Mesh()->NearestPointInBox(pos, NavCrowd::PlacementReach(params))) continue;
        NavCrowd& crowd = *s->Crowd();
        const float yaw = t.Euler().y;
        const NavAgentId id = crowd.Add(pos, yaw, params);
        // Add can still leave the agent off the mesh; its slot is given back before the next
        // surface is tried.
        if (!crowd.OnMesh(id)) {
            crowd.Remove(id);
            continue;
        }
        a.surface_ = s;
        a.id_ = id;
        a.applied_ = params;
        a.lastPosition_ = pos;
        a.lastYaw_ = yaw;
        a.appliedStopped_ = a.stopped;
        crowd.SetStopped(id, a.stopped);
        // Release leaves `hasDestination_` alone, so an agent that changes crowds is sent to its
        // destination again.
        if (a.hasDestination_) crowd.SetDestination(id, a.destination);
        a.appliedDestination_ = a.destination;
        a.warned_ = kNone;
        return;
    }
    Warn(a, kOffMesh, "NavAgent on '" + a.OwnerName() + "' at " + Where(pos) +
                          " is off every navigation mesh; it stays where it is");
}

void NavigationSystem::Sync(NavAgent& a) {
    // A write of the field is a new destination, wherever it came from.
    if (a.destination != a.appliedDestination_) a.hasDestination_ = true;
    // Bind hands over all of the agent's current state, so nothing is left to compare.
    if (!a.surface_) {
        Bind(a);
        return;
    }
    NavCrowd& crowd = *a.surface_->Crowd();
    const Transform& t = a.Xform();
    const Vec3 pos = t.Position();
    const float yaw = t.Euler().y;
    // `lastPosition_` is what Advance left in the transform, so a difference means other code
    // moved the agent.
    if (!PositionsEqual(pos, a.lastPosition_)) {
        // Moved by code: go on from there, or find another mesh under it.
        if (!crowd.Teleport(a.id_, pos, yaw)) {
            Release(a);
            Bind(a);
            return;
        }
        a.lastPosition_ = pos;
        a.lastYaw_ = yaw;
    } else if (!SameYaw(yaw, a.lastYaw_)) {
        crowd.SetYaw(a.id_, yaw);
        a.lastYaw_ = yaw;
    }
    const NavAgentParams params = a.Params();
    if (!SameParams(params, a.applied_)) {
        crowd.SetParams(a.id_, params);
        a.applied_ = params;
    }
    if (a.stopped != a.appliedStopped_) {
        crowd.SetStopped(a.id_, a.stopped);
        a.appliedStopped_ = a.stopped;
    }
    if (a.hasDestination_ && a.destination != a.appliedDestination_) {
        crowd.SetDestination(a.id_, a.destination);
        a.appliedDestination_ = a.destination;
    }
}

void NavigationSystem::Advance(float dt) {
    // Copies: a bake may warn, and nothing here may add or remove entries, but stay safe.
    const std::vector<NavSurface*> surfaces = surfaces_;
    for (NavSurface* s : surfaces)
        if (s->BakePending()) s->Bake();
    // Inactive agents are skipped here and in the write-back, so changes made to them wait until
    // they are active again.
    for (NavAgent* a : agents_)
        if (a->ActiveAndEnabled()) Sync(*a);
    for (NavSurface* s : surfaces_)
        if (NavCrowd* c = s->Crowd()) c->Step(dt);
    for (NavAgent* a : agents_) {
        if (!a->surface_ || !a->ActiveAndEnabled()) continue;
        NavCrowd& crowd = *a->surface_->Crowd();
        Transform& t = a->Xform();
        const Vec3 p = crowd.Position(a->id_);
        if (!PositionsEqual(p, t.Position())) t.SetPosition(p);
        // Reads back what the transform holds rather than storing `p`: a rounding difference could
        // otherwise look like a move by code in the next Sync.
        a->lastPosition_ = t.Position();
        const float yaw = crowd.Yaw(a->id_);
        if (!SameYaw(yaw, a->lastYaw_)) {
            // Only yaw comes from the crowd; the pitch and roll set on the transform stay.
            Vec3 e = t.Euler();
            e.y = yaw;
            t.SetEuler(e);
        }
        a->lastYaw_ = t.Euler().y;
    }
}

}  // namespace lootline
