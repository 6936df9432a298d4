// Colliders: the space a scene object takes up for trigger contacts and ray casts.
//
// A collider follows its object's world position, rotation and scale (parents included) and its
// object's layer. It takes part while the component is enabled and its object active; turning
// either off takes it out at once, without an end of its contacts. Changes to the fields below are
// picked up at the next trigger-contacts point of the frame (or Physics::SyncTransforms()).
//
// Trigger contacts: when two colliders start to overlap and at least one is a trigger, every
// active, enabled component on both objects gets OnTriggerBegin(the other collider), once; when
// they separate, OnTriggerEnd. Physics.h says when and what else.
//
// Fields (authored, with their limits checked by the loader):
//   center     vec3, local units, offset from the object's origin (scaled and turned with it)
//   isTrigger  bool
//   BoxCollider      size [> 0 each], local units, full edge lengths
//   SphereCollider   radius [> 0], local units (scaled by the largest scale axis)
//   CapsuleCollider  radius [> 0], height [>= 0] end to end (below 2 * radius: a sphere),
//                    direction X | Y | Z (the axis the height runs along)
//   MeshCollider     (MeshCollider.h)
#pragma once

#include <memory>

#include "engine/core/Problem.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/scene/Component.h"

namespace lootline {

class Physics;

// A vector of three sizes, each above 0; it reads and behaves as a Vec3 and the loader refuses a
// file giving a zero or negative component.
struct PositiveVec3 : Vec3 {
    using Vec3::Vec3;
    PositiveVec3(Vec3 v) : Vec3(v) {}
};

template <>
struct FieldTraits<PositiveVec3> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "vec3 (each above 0)"; }
    static bool Read(const Json& j, PositiveVec3& v, ReadContext& c);
    static Json Write(const PositiveVec3& v) { return Json::array({v.x, v.y, v.z}); }
};

class Collider : public Component {
    LOOTLINE_TYPE(Collider)

public:
    Vec3 center{0.0f};
    bool isTrigger = false;

    // The shape in the object's local space, before its scale.
    virtual ShapeDef Shape() const = 0;
    // Makes `shape` this collider's shape; false when it already was (checked every frame, so
    // cheaper than comparing a fresh Shape()).
    virtual bool UpdateShape(ShapeDef& shape) const;
    // Whether Shape() can be used; the Problem's `expected` is what the collider needs, for the warning.
    virtual Result<void> ShapeProblem() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    int slot_ = -1;  // where the scene's physics keeps it; -1 while out of it
};

class BoxCollider : public Collider {
    LOOTLINE_TYPE(BoxCollider)

public:
    PositiveVec3 size{1.0f, 1.0f, 1.0f};
    ShapeDef Shape() const override;
    bool UpdateShape(ShapeDef& shape) const override;
};

class SphereCollider : public Collider {
    LOOTLINE_TYPE(SphereCollider)

public:
    float radius = 0.5f;
    ShapeDef Shape() const override;
    bool UpdateShape(ShapeDef& shape) const override;
};

LOOTLINE_ENUM(CapsuleAxis, X, Y, Z)

class CapsuleCollider : public Collider {
    LOOTLINE_TYPE(CapsuleCollider)

public:
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleAxis direction = CapsuleAxis::Y;
    ShapeDef Shape() const override;
    bool UpdateShape(ShapeDef& shape) const override;
};

}  // namespace lootline
