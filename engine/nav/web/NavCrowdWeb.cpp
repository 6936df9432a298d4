// The crowd on the library's WebAssembly build (nav-library.js), in the same settings as the
// desktop's NavCrowdDetour.cpp.
#include "engine/nav/internal/CrowdLibrary.h"
#include "engine/nav/web/NavWeb.h"

extern "C" {
// The library is called by these plain C names and knows a crowd only by its integer handle.
// Polygon references cross as doubles, which hold whole numbers exactly up to 2^53; a larger one
// would be rounded to another polygon.
int lootline_crowd_create(int mesh, int capacity, float maxRadius);
void lootline_crowd_free(int crowd);
int lootline_crowd_add(int crowd, const float* position, float radius, float height, float acceleration, float speed);
void lootline_crowd_remove(int crowd, int slot);
void lootline_crowd_params(int crowd, int slot, float radius, float height, float acceleration, float speed);
void lootline_crowd_target(int crowd, int slot, double ref, const float* position);
void lootline_crowd_velocity(int crowd, int slot, const float* velocity);
void lootline_crowd_halt(int crowd, int slot);
void lootline_crowd_set_velocity(int crowd, int slot, const float* velocity);
void lootline_crowd_avoidance(int crowd, int slot, int on);
void lootline_crowd_hold(int crowd, int slot, const float* position);
float lootline_crowd_path_length(int crowd, int slot, double ref, const float* target);
void lootline_crowd_update(int crowd, float dt);
void lootline_crowd_read(int crowd, int slot, float* out);
float lootline_crowd_corners(int crowd, int slot, int toEnd);
}

namespace lootline {

namespace {

// Forwards each call to the library under one handle and keeps no agent state of its own. It owns
// the handle and frees it once, hence no copying: two owners would free the same crowd twice.
class WebCrowd final : public CrowdLibrary {
public:
    explicit WebCrowd(int handle) : h_(handle) {}
    ~WebCrowd() override { lootline_crowd_free(h_); }
    WebCrowd(const WebCrowd&) = delete;
    WebCrowd& operator=(const WebCrowd&) = delete;

    int Add(const float position[3], const CrowdAgentParams& p) override {
        // Four floats in a row: radius, height, acceleration, speed. A swapped pair would still
        // compile, so keep this order here and in SetParams. The library's answer goes back
        // unchanged, including -1 for an agent it could not place.
        return lootline_crowd_add(h_, position, p.radius, p.height, p.maxAcceleration, p.maxSpeed);
    }
    void Remove(int slot) override { lootline_crowd_remove(h_, slot); }
    void SetParams(int slot, const CrowdAgentParams& p) override {
        lootline_crowd_params(h_, slot, p.radius, p.height, p.maxAcceleration, p.maxSpeed);
    }
    void RequestTarget(int slot, NavPolyRef ref, const float position[3]) override {
        lootline_crowd_target(h_, slot, static_cast<double>(ref), position);
    }
    void RequestVelocity(int slot, const float velocity[3]) override { lootline_crowd_velocity(h_, slot, velocity); }
    void Halt(int slot) override { lootline_crowd_halt(h_, slot); }
    void SetVelocity(int slot, const float velocity[3]) override { lootline_crowd_set_velocity(h_, slot, velocity); }
    void SetAvoidance(int slot, bool on) override { lootline_crowd_avoidance(h_, slot, on ? 1 : 0); }
    // The binding cannot move a corridor's end: the caller asks for a new path instead.
    bool SlideTarget(int, const float*, NavPolyRef) override { return false; }
    void HoldAt(int slot, const float position[3]) override { lootline_crowd_hold(h_, slot, position); }
    float PathLength(int slot, NavPolyRef ref, const float target[3]) override {
        return lootline_crowd_path_length(h_, slot, static_cast<double>(ref), target);
    }
    void Update(float dt) override { lootline_crowd_update(h_, dt); }

    // Each of these getters reads the agent's whole state afresh, so it shows the crowd as it is
    // now, and a caller that wants several values pays for several reads.
    Vec3 Position(int slot) const override {
        const State s = Read(slot);
        return {s.v[0], s.v[1], s.v[2]};
    }
    Vec3 Velocity(int slot) const override {
        const State s = Read(slot);
        return {s.v[3], s.v[4], s.v[5]};
    }
    // The state comes as a number in a float and is cast without a check, so the library's
    // numbering must follow the order of CrowdTarget: 0 is None, 2 is Valid, 3 is Requesting.
    // Inserting a value in the middle of the enum would shift the rest.
    CrowdTarget Target(int slot) const override { return static_cast<CrowdTarget>(static_cast<int>(Read(slot).v[6])); }
    int Neighbours(int slot) const override { return static_cast<int>(Read(slot).v[7]); }
    float CornerDistance(int slot, bool toEnd) const override { return lootline_crowd_corners(h_, slot, toEnd ? 1 : 0); }

private:
    // One agent as the library writes it: position in 0 to 2, velocity in 3 to 5, target state in
    // 6, neighbour count in 7.
    struct State {
        float v[8];
    };
    State Read(int slot) const {
        // Zeroed first, so anything the library leaves unwritten reads as 0, which for the target
        // means None.
        State s{};
        lootline_crowd_read(h_, slot, s.v);
        return s;
    }
    int h_;
};

}  // namespace

std::unique_ptr<CrowdLibrary> CrowdLibrary::Create(const NavMesh& mesh, int capacity, float maxRadius) {
    const int h = lootline_crowd_create(Web(mesh).handle, capacity, maxRadius);
    // Only a positive handle is a crowd. No WebCrowd is made for a refusal, so its destructor
    // never frees a handle that was not given.
    if (h <= 0) return nullptr;
    return std::make_unique<WebCrowd>(h);
}

}  // namespace lootline
