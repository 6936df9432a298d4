// Placement of a scene object: local position, rotation (a quaternion) and scale relative to its
// parent, and the ordered list of its children. World values are derived on demand and cached.
//
// Euler angles are degrees applied z, then x, then y; reading them answers [0, 360). Forward is the
// local +z axis in world space, right +x, up +y.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return *owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 LocalEuler() const { return EulerFromQuat(localRotation_); }
    void SetLocalEuler(Vec3 degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 Euler() const { return EulerFromQuat(Rotation()); }
    void SetEuler(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
    void SetPositionAndRotation(Vec3 world, Quat rotation);
    // Product of the scales up the hierarchy (exact without rotated non-uniform parents).
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }

    // Turns so that forward points at `target`; nothing when the target is this position.
    void LookAt(Vec3 target, Vec3 up = kUp);
    // Turns by `degrees` about `axis`, taken in this object's own frame (Self) or the world's.
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    // Turns by Euler angles (z, then x, then y) in the given frame.
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Translate(Vec3 delta, Space space = Space::World);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }
    const Mat4& LocalToWorld() const;
    Mat4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    // Changes whenever the world placement may have changed (this transform's or an ancestor's
    // local values, or the parent): services that mirror placements compare it to skip still ones.
    uint32_t WorldVersion() const { return version_; }

    Transform* Parent() const { return parent_; }
    // keepWorld: the object stays where it is in the world; otherwise its local values are kept.
    // Refuses (answers false) to make an object its own ancestor or to cross scenes.
    bool SetParent(Transform* parent, bool keepWorld = true);
    const std::vector<Transform*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Transform& Child(size_t i) const { return *children_[i]; }
    int SiblingIndex() const;
    // Child by name path ("arm/hand"), searching direct children at each step.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    Transform& Root();

private:
    friend class SceneObject;
    friend class Scene;
    friend class Template;
    void MarkDirty();
    void Detach();  // leaves the parent's child list without touching anything else

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable Mat4 world_{1};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    uint32_t version_ = 0;
};

}  // namespace lootline
