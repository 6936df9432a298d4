/*
 * Connects a scene component to the crowd that does the walking; the component itself only holds
 * settings and a goal. Enabling registers it with the scene's NavigationSystem and disabling takes
 * it out. Queries go through surface_ and id_ to the crowd, and fall back to zero or the raw
 * destination while the agent is off the mesh.
 */
#include "engine/nav/NavAgent.h"

#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Scene.h"

namespace lootline {

void NavAgent::Describe(TypeBuilder<NavAgent>& t) {
    t.Field("speed", &NavAgent::speed).AtMost(kMaxSize).AtLeast(0).Unit("units/s");
    t.Field("angularSpeed", &NavAgent::angularSpeed).AtLeast(0).Unit("degrees/s");
    t.Field("acceleration", &NavAgent::acceleration).AtMost(kMaxSize).AtLeast(0).Unit("units/s2");
    t.Field("stoppingDistance", &NavAgent::stoppingDistance).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("radius", &NavAgent::radius).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("height", &NavAgent::height).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("destination", &NavAgent::destination).Within(kMaxPosition);
    t.Field("stopped", &NavAgent::stopped);
    t.Method("SetStopped", &NavAgent::SetStopped);
}

// Sets the flag as well as the field, so (0, 0, 0) given here is a real goal, while OnCreate reads
// an authored zero as none.
void NavAgent::SetDestination(Vec3 target) {
    destination = target;
    hasDestination_ = true;
}

NavAgentParams NavAgent::Params() const {
    NavAgentParams p;
    p.speed = speed;
    p.angularSpeed = angularSpeed;
    p.acceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    p.radius = radius;
    p.height = height;
    return p;
}

// Guards the accessors below: they dereference surface_ and its crowd only after this has returned
// true.
bool NavAgent::OnMesh() const { return surface_ && surface_->Crowd() && surface_->Crowd()->OnMesh(id_); }

float NavAgent::RemainingDistance() const {
    return OnMesh() && hasDestination_ ? surface_->Crowd()->RemainingDistance(id_) : 0.0f;
}

Vec3 NavAgent::Velocity() const { return OnMesh() ? surface_->Crowd()->Velocity(id_) : Vec3{0.0f}; }

Vec3 NavAgent::SteeringDestination() const {
    if (OnMesh())
        if (auto d = surface_->Crowd()->Destination(id_)) return *d;
    return destination;
}

void NavAgent::OnCreate() {
    // What the file gave; a later write of the field is a new destination.
    appliedDestination_ = destination;
    hasDestination_ = destination != Vec3{0.0f};
}

void NavAgent::OnEnable() {
    if (HasScene()) GetScene().Service<NavigationSystem>().AddAgent(*this);
}

void NavAgent::OnDisable() {
    if (!HasScene()) return;
    if (NavigationSystem* s = GetScene().FindService<NavigationSystem>()) s->RemoveAgent(*this);
}

// Repeats the removal so that an agent destroyed while still enabled does not stay registered.
void NavAgent::OnDestroy() { OnDisable(); }

}  // namespace lootline
