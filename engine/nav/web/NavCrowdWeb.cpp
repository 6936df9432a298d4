// NavCrowd on the web, for now: agents are kept but never placed on the mesh, so they stand where
// they are put (as agents off the mesh do on the desktop). The crowd of the library's WebAssembly
// build is not wired in yet; the first agent says so on the console.
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

namespace lootline {

struct NavCrowd::Impl {
    struct Agent {
        NavAgentParams params;
        Vec3 position{};
        float yaw = 0;
        bool stopped = false;
        std::optional<Vec3> destination;
    };
    const NavMesh& mesh;
    std::map<int, Agent> agents;
    int nextId = 1;
    explicit Impl(const NavMesh& m) : mesh(m) {}
    Agent* Find(NavAgentId id) {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }
    const Agent* Find(NavAgentId id) const {
        auto it = agents.find(id.value);
        return it == agents.end() ? nullptr : &it->second;
    }
};

namespace {
float Wrap(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}
}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh) : impl_(std::make_unique<Impl>(mesh)) {}
NavCrowd::~NavCrowd() = default;

Vec3 NavCrowd::PlacementReach(const NavAgentParams& params) {
    const float across = std::max(params.radius * 2.0f, 1.0f);
    return {across, std::max(params.height, 0.5f), across};
}

NavAgentId NavCrowd::Add(Vec3 position, float yawDegrees, const NavAgentParams& params) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "navigation: agents do not walk in the web build yet; they stand where they are\n");
    told = true;
    const int id = impl_->nextId++;
    impl_->agents[id] = Impl::Agent{params, position, std::isfinite(yawDegrees) ? Wrap(yawDegrees) : 0.0f, false, {}};
    return NavAgentId{id};
}

void NavCrowd::Remove(NavAgentId id) { impl_->agents.erase(id.value); }
bool NavCrowd::Contains(NavAgentId id) const { return impl_->Find(id) != nullptr; }
int NavCrowd::Count() const { return static_cast<int>(impl_->agents.size()); }

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    if (Impl::Agent* a = impl_->Find(id)) a->params = params;
}

bool NavCrowd::SetDestination(NavAgentId id, Vec3 target) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return false;
    const std::optional<Vec3> onMesh = impl_->mesh.NearestPoint(target, INFINITY);
    if (!onMesh) return false;
    a->destination = onMesh;
    return true;
}

void NavCrowd::ClearDestination(NavAgentId id) {
    if (Impl::Agent* a = impl_->Find(id)) a->destination.reset();
}

void NavCrowd::SetStopped(NavAgentId id, bool stopped) {
    if (Impl::Agent* a = impl_->Find(id)) a->stopped = stopped;
}

bool NavCrowd::Teleport(NavAgentId id, Vec3 position, float yawDegrees) {
    Impl::Agent* a = impl_->Find(id);
    if (!a) return false;
    a->position = position;
    if (std::isfinite(yawDegrees)) a->yaw = Wrap(yawDegrees);
    return false;
}

void NavCrowd::SetYaw(NavAgentId id, float yawDegrees) {
    Impl::Agent* a = impl_->Find(id);
    if (a && std::isfinite(yawDegrees)) a->yaw = Wrap(yawDegrees);
}

void NavCrowd::Step(float) {}

Vec3 NavCrowd::Position(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a ? a->position : Vec3{0, 0, 0};
}
float NavCrowd::Yaw(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a ? a->yaw : 0.0f;
}
Vec3 NavCrowd::Velocity(NavAgentId) const { return {0, 0, 0}; }
bool NavCrowd::OnMesh(NavAgentId) const { return false; }
bool NavCrowd::Stopped(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a && a->stopped;
}
std::optional<Vec3> NavCrowd::Destination(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    return a ? a->destination : std::nullopt;
}
float NavCrowd::RemainingDistance(NavAgentId id) const {
    const Impl::Agent* a = impl_->Find(id);
    if (!a || !a->destination) return 0;
    return std::hypot(a->position.x - a->destination->x, a->position.z - a->destination->z);
}

}  // namespace lootline
