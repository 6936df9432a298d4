// The collision world: shapes placed in the world, ray casts against them and exact overlaps of
// trigger pairs. It knows nothing of scene objects; the scene's physics service (Physics.h) keeps
// one in step with the colliders. Behind a pimpl: a dynamic box tree over the bodies, a static
// tree per mesh and exact shape tests (AabbTree.h, Geometry.h), the same code on every platform.
//
// Use:
//   CollisionWorld world;
//   BodyId wall = world.Add({.kind = ShapeKind::Box, .size = {4, 2, 0.5f}}, {.position = {0, 1, 5}});
//   auto hit = world.CastRay({0, 1, 0}, {0, 0, 1});            // hit->body == wall, distance 4.75
//   world.SetPose(wall, ...); world.UpdateContacts(changes);     // once a frame
//
// Not here: dynamics, forces, solid bodies pushing each other apart.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// Triangles in the collider's local space. Shared and never changed once handed over, so many
// colliders can use one mesh and its search tree is built once.
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
};

// A shape in its object's local space, before the object's scale.
struct ShapeDef {
    ShapeKind kind = ShapeKind::Box;
    Vec3 center{0.0f};          // offset from the object's origin
    Vec3 size{1.0f};            // box: full edge lengths [> 0]
    float radius = 0.5f;        // sphere, capsule [> 0]
    float height = 2.0f;        // capsule: end to end, caps included [>= 0; below 2 * radius a sphere]
    int direction = 1;          // capsule axis: 0 = x, 1 = y, 2 = z
    std::shared_ptr<const TriangleMesh> mesh{};  // mesh: at least one triangle
    friend bool operator==(const ShapeDef&, const ShapeDef&) = default;
};

// Whether a shape can be built; false for zero or negative sizes, a bad axis, a missing, empty or
// out-of-range mesh, or a non-finite number.
bool ShapeIsValid(const ShapeDef& shape);

// World placement of the object that carries the shape. Negative scale mirrors (boxes, spheres and
// capsules just take its size); a zero scale component collapses the shape, which then touches
// and blocks nothing.
struct BodyPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    friend bool operator==(const BodyPose&, const BodyPose&) = default;
};

// A body's handle: its slot in the world, the generation of that slot when the body was added
// (each Add into a slot counts one up) and the number of the world that made it. A handle of a
// removed body, of a body whose slot has been taken again or of another world finds nothing:
// the queries (Contains, InContact) answer false for it; handing it to any other call is misuse (a
// LOOTLINE_CHECK), answered like none. Default-made, it is none (kNoBody), which every call takes
// and answers neutrally.
struct BodyId {
    std::uint32_t slot = 0;        // 1-based; 0 is none
    std::uint32_t generation = 0;  // from 1
    std::uint32_t world = 0;       // the world's number (CollisionWorld::Number), from 1

    bool IsNone() const { return slot == 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
    // An order for maps and for ties among ray hits; bodies made later in a slot come later.
    friend bool operator<(const BodyId& a, const BodyId& b) {
        if (a.generation != b.generation) return a.generation < b.generation;
        if (a.slot != b.slot) return a.slot < b.slot;
        return a.world < b.world;
    }
};
inline constexpr BodyId kNoBody{};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;

struct BodyDef {
    std::uint64_t user = 0;  // the owner's id, handed back with hits and contacts
    int layer = 0;           // 0..31
    bool trigger = false;
    bool enabled = true;
};

struct BodyHit {
    BodyId body = kNoBody;
    std::uint64_t user = 0;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // unit length, facing the ray's origin
    float distance = 0;  // from the ray's origin, world units
};

// One change of a trigger pair: the two bodies started or stopped overlapping.
struct ContactChange {
    BodyId a = kNoBody, b = kNoBody;  // a was added to the world before b
    std::uint64_t userA = 0, userB = 0;
    bool begin = true;
};

class CollisionWorld {
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // kNoBody when the shape is not valid (ShapeIsValid) or the layer is outside 0..31.
    [[nodiscard]] BodyId Add(const ShapeDef& shape, const BodyPose& pose, const BodyDef& def = {});
    void Remove(BodyId body);  // its contacts are forgotten without an end
    // Whether the handle stands for a body in this world now (false for none, for a removed body
    // and for another world's handle; never a check).
    bool Contains(BodyId body) const;
    std::size_t Count() const;
    // What the world's handles carry; distinct for every world of the process (it wraps after
    // four billion worlds).
    std::uint32_t Number() const { return number_; }

    // The calls below take a handle of a body in this world, or none (then nothing happens).
    // false (and nothing changed) for an invalid shape or no body.
    bool SetShape(BodyId body, const ShapeDef& shape);
    // Cheap when the pose is unchanged, so it can be called for every body every frame.
    void SetPose(BodyId body, const BodyPose& pose);
    void SetLayer(BodyId body, int layer);
    void SetTrigger(BodyId body, bool trigger);
    // A disabled body is hit by no ray and touches nothing; its contacts end without an end.
    void SetEnabled(BodyId body, bool enabled);

    // Layers that a ray cast without an explicit mask skips (bit n = layer n); none at first.
    void SetRaySkippedLayers(std::uint32_t layers) { raySkipped_ = layers; }
    std::uint32_t DefaultRayMask() const { return ~raySkipped_; }

    // The first body along the ray within maxDistance (infinity: no limit) on a layer of the mask
    // (none: DefaultRayMask()). Triggers are hit; a box, sphere or capsule that contains the
    // origin is passed through; a mesh is hit from its outer (counter-clockwise) side only. A zero
    // direction hits nothing. The direction need not be unit length.
    std::optional<BodyHit> CastRay(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                  std::optional<std::uint32_t> layerMask = std::nullopt) const;
    // Every hit of the ray, nearest first, one per body.
    std::vector<BodyHit> CastRayAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   std::optional<std::uint32_t> layerMask = std::nullopt) const;

    // Brings the trigger contacts up to date with the poses and flags set since the last call and
    // appends what changed to `changes`: first the pairs that separated, then those that started
    // to overlap, each in the order the bodies were added (by a, then by b). A pair counts while both bodies are enabled, at least one
    // is a trigger and the shapes overlap (touching counts). A pair that stops counting for any
    // reason but separation (disabled, removed, both now solid) is forgotten without an end; if it
    // counts again later it begins again. Meshes do not touch meshes.
    void UpdateContacts(std::vector<ContactChange>& changes);
    bool InContact(BodyId a, BodyId b) const;
    std::size_t ContactCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint32_t number_;
    std::uint32_t raySkipped_ = 0;
};

}  // namespace lootline
