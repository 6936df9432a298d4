// Physics: the scene's collision service: trigger contacts and ray casts against the colliders of
// active objects. Reach it from a component with Physics::Of(*this) (or
// GetScene().Service<Physics>()).
//
//   if (auto hit = Physics::Of(*this).CastRay(eye, Normalized(target - eye))) {
//       if (&hit->collider->Owner() == &hand) ...
//   }
//
// When: at FramePoint::Contacts, after the first-frame steps and before the per-frame steps, the
// colliders are brought up to date with their objects (pose, layer, flags, sizes) and the trigger
// contacts are sent: first every end, then every begin, pairs in the order their colliders joined,
// and within a pair first to the object of the collider that joined first. Ray casts see the colliders as they were then; moves made later
// in the frame show from the next frame on, or at once after SyncTransforms().
//
// Contact rules:
// - a pair counts while both colliders take part, at least one is a trigger and they overlap
//   (touching counts); a lasting contact does not repeat; after separating it may begin again;
// - a collider turned solid while its partner is a trigger keeps the contact, with nothing new;
//   when neither is a trigger any more the pair is dropped without an end, and it begins again if
//   one becomes a trigger while they still overlap;
// - a collider disabled, or whose object is deactivated or destroyed, leaves without an end; a
//   collider enabled or activated inside another begins on the next contacts point;
// - while the contacts are sent, an object that a handler destroys or deactivates (or a collider
//   it disables) gets nothing further, and nothing further is sent about it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/scene/Scene.h"

namespace lootline {

struct RayHit {
    Ref<Collider> collider;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // unit, facing the ray's origin
    float distance = 0;
};

class Physics : public SceneSystem {
public:
    // The layer that default ray casts skip until told otherwise.
    static constexpr const char* kIgnoreRaysLayer = "IgnoreRays";

    explicit Physics(Scene& scene);
    ~Physics() override;

    static Physics& Of(const Component& c) { return c.GetScene().Service<Physics>(); }

    // The first collider along the ray (triggers included) within maxDistance, on the layers of
    // the mask (none: every layer not skipped by default). A collider that contains the origin is
    // not reported; a zero direction hits nothing.
    std::optional<RayHit> CastRay(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                  std::optional<std::uint32_t> layerMask = std::nullopt);
    // Every collider along the ray, nearest first.
    std::vector<RayHit> CastRayAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   std::optional<std::uint32_t> layerMask = std::nullopt);

    // Bit n stands for layer n (Layers::IndexOf); unknown names are added as layers.
    static std::uint32_t MaskOf(std::initializer_list<std::string_view> layerNames);
    void SetSkippedByDefault(const std::string& layerName, bool skipped = true);
    std::uint32_t DefaultRayMask() const { return world_.DefaultRayMask(); }

    // Brings every collider up to date with its object now.
    void SyncTransforms();

    std::size_t ColliderCount() const { return live_; }
    // Both colliders belong to this scene (asking about another scene's is misuse); false when
    // either does not take part.
    bool InContact(const Collider& a, const Collider& b) const;

    void Step(FramePoint point) override;

private:
    friend class Collider;
    // Read every frame for every collider, so kept small and free of indirections: the raw
    // collider pointer is safe because a collider leaves before it goes (OnDisable).
    struct Entry {
        Collider* collider = nullptr;
        std::uint32_t generation = 0;
        BodyId body = kNoBody;
        int layer = 0;
        bool trigger = false;
        bool warned = false;
        Mat4 placed{0.0f};  // the object's matrix when last placed
        std::uint32_t seenVersion = ~0u;  // the transform's world version when last placed
        ShapeDef shape;     // what the world was given (or refused)
    };

    void Add(Collider& c);
    void Remove(Collider& c);
    bool Holds(const Collider& c) const;  // c is registered here (not with another scene's service)
    void Sync(Entry& e, std::uint64_t user, bool mayWarn);
    Collider* ColliderOf(std::uint64_t user) const;
    void Send(const ContactChange& change);
    std::optional<RayHit> ToHit(const BodyHit& h) const;

    Scene& scene_;
    CollisionWorld world_;
    std::vector<Entry> entries_;
    std::vector<int> free_;
    std::size_t live_ = 0;
    std::int64_t syncedFrame_ = -1;
};

}  // namespace lootline
