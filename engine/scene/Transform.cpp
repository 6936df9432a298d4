/*
 * Stores local placement and derives world placement from it when asked. Setters write local
 * values and call MarkDirty, which spreads down the tree; LocalToWorld later rebuilds the cached
 * matrix and rotation, cleaning ancestors first. World setters convert through the parent into
 * local values, so these remain the single source of truth. SetParent relinks the tree and keeps
 * the scene's root list in step.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/SceneObject.h"

namespace lootline {

void Transform::MarkDirty() {
    // A dirty transform's descendants are dirty too: a child can only be cleaned through its
    // parent, which cleans the parent first.
    // The version moves on each clean-to-dirty step; a reader cleans it, so any change after a
    // read moves it at least once.
    if (dirty_) return;
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quat q) {
    // Kept at unit length because LocalToWorld uses it as it stands for a transform without a
    // parent.
    localRotation_ = glm::normalize(q);
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}

const Mat4& Transform::LocalToWorld() const {
    if (dirty_) {
        // Scale applies first, then rotation, then translation. With scale 2, no rotation and
        // position (1, 0, 0), the local point (1, 0, 0) lands at (3, 0, 0).
        Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1), localScale_);
        if (parent_) {
            world_ = parent_->LocalToWorld() * local;
            // Rotation is cached apart from the matrix, whose axes also carry scale. Normalizing
            // keeps rounding errors from building up down a deep chain.
            worldRotation_ = glm::normalize(parent_->Rotation() * localRotation_);
        } else {
            world_ = local;
            worldRotation_ = localRotation_;
        }
        dirty_ = false;
    }
    return world_;
}

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

void Transform::SetPosition(Vec3 world) {
    if (parent_) {
        localPosition_ = Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(world, 1));
    } else {
        localPosition_ = world;
    }
    MarkDirty();
}

Quat Transform::Rotation() const {
    // Called for its side effect: it refreshes worldRotation_ when the transform is dirty.
    LocalToWorld();
    return worldRotation_;
}

void Transform::SetRotation(Quat world) {
    world = glm::normalize(world);
    // Takes the parent's turn off the wanted one. For turns about the same axis, a parent at 30
    // degrees and a world target of 90 leave 60 locally.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * world) : world;
    MarkDirty();
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
    SetPosition(world);
    SetRotation(rotation);
}

Vec3 Transform::LossyScale() const {
    Vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::LookAt(Vec3 target, Vec3 up) {
    const Vec3 dir = target - Position();
    // The limit is on squared length, so targets nearer than about 0.000001 units are ignored;
    // they give no usable direction.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(dir, up));
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    const Vec3 a = Normalized(axis);
    if (a == Vec3(0)) return;
    const Quat turn = glm::angleAxis(glm::radians(degrees), a);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
    const Quat turn = QuatFromEuler(eulerDegrees);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Translate(Vec3 delta, Space space) {
    // For Self the offset is rotated but not scaled, so its length is still in world units.
    SetPosition(Position() + (space == Space::Self ? Rotation() * delta : delta));
}

Vec3 Transform::TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * Vec4(local, 1)); }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(LocalToWorld()) * Vec4(world, 1));
}

void Transform::Detach() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return true;
    if (parent && (parent == this || parent->IsChildOf(*this))) return false;
    if (parent && parent->owner_->GetScene() != owner_->GetScene()) return false;
    // World values must be read before relinking, since afterwards they would be derived from the
    // new parent. Reading them also leaves this transform clean, so the next MarkDirty is certain
    // to move the version.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = LossyScale();
    Scene* scene = owner_->GetScene();
    if (parent_) {
        Detach();
    } else if (scene) {
        owner_->LeaveRoots();
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
    } else if (scene) {
        owner_->JoinRoots();
    }
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Division undoes the new parent's scale: a world scale of 6 under a parent scale of 2
        // gives a local scale of 3. An axis where the parent's scale is 0 gets 0 instead of a
        // division by zero.
        const Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1);
        localScale_ = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : 0,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : 0);
    }
    MarkDirty();
    // Comes after the links are final, because the active state is worked out from the new parent.
    owner_->ParentChanged();
    return true;
}

int Transform::SiblingIndex() const {
    if (!parent_) return owner_->RootIndex();
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// For "arm/hand" the first pass finds "arm" and leaves "hand"; the second finds no slash, takes
// the rest and ends the loop. An empty path answers this transform, and among children of the same
// name the first wins.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->owner_->Name() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// A transform does not count as its own child, which is why SetParent tests for that case
// separately.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = parent_; p; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

}  // namespace lootline
