// One obstacle piece between the side walls. It registers with the obstacle registry on its
// first frame (side-wall pieces excepted) and leaves it when destroyed; the hand's centre keeps
// its clearance from the piece's footprint (ObstructionGenerator::CheckWallInWay).
//
// Footprint (GetFootprint, game/playfield/Footprint.h): the piece's BoxCollider seen from above.
// The collider is the first BoxCollider on `thisGameObject`; its size and centre, times that
// object's local scale, give the box, centred on this component's own object (world x and z)
// moved by the collider's scaled centre. Without a BoxCollider the box is a unit box, so the
// scale alone. Custom sizes, when set, replace the width and length (not the centre). The piece
// stands upright and unturned: rotation, height and the parents' scale play no part.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "game/playfield/Footprint.h"
#include "game/playfield/Gizmo.h"

namespace lootline {

class ObstructionController : public Component {
    LOOTLINE_TYPE(ObstructionController)

    Ref<SceneObject> thisGameObject;    // authored: carries the collider; its local scale sizes it
    int32_t index = 0;                  // row number, 1..10 for generated rows
    bool itIsSideWall = false;          // part of a side wall: no collision test
    bool customLenghtAndWidth = false;  // use the two sizes below instead of the collider's
    float customLenght = 0;             // [units] footprint along z
    float customWidth = 0;              // [units] footprint along x

    void OnStart() override;
    void OnDestroy() override;

    // Inline: the obstacle test reads every registered piece's footprint on every step.
    Footprint GetFootprint() const {
        const Vec3 c = Xform().Position();
        const Size s = Sized();
        const float width = customLenghtAndWidth ? customWidth : s.size.x;
        const float length = customLenghtAndWidth ? customLenght : s.size.z;
        return {c.x + s.offset.x, c.z + s.offset.z, std::fabs(width / 2), std::fabs(length / 2)};
    }
    // The footprint's size along x and along z (as authored: a mirrored piece's is negative).
    float GetWidth() const { return customLenghtAndWidth ? customWidth : Sized().size.x; }
    float GetLenght() const { return customLenghtAndWidth ? customLenght : Sized().size.z; }
    // Makes the footprint `width` along x by setting the x of `thisGameObject`'s local scale (y and z
    // kept); with a unit collider, or none, the scale's x is the width itself.
    void SetWidth(float width);
    void SetIndex(int32_t inIndex) { index = inIndex; }
    int32_t GetIndex() const { return index; }

    static constexpr Color kGizmoColor{0.2f, 0.85f, 1, 0.9f};
    static constexpr float kGizmoHeight = 0.03f;  // [units] above the piece's foot
    // Where a hand of this clearance stops round the piece (Footprint::HeldOutline), on the floor
    // at the piece's foot; nothing for a side-wall piece.
    void DrawGizmos(std::vector<GizmoLine>& out, float clearance) const;

private:
    struct Size {
        Vec3 size{0}, offset{0};  // [units] the box's edges and its centre's offset, scaled
    };
    Size Sized() const {
        const SceneObject* o = thisGameObject.Get();
        if (!o) return {};
        const Vec3 scale = o->Xform().LocalScale();
        const BoxCollider* box = Box(*o);
        return box ? Size{scale * Vec3(box->size), scale * box->center} : Size{scale, Vec3(0)};
    }
    // `o`'s BoxCollider, looked up when `o` is first asked about (a piece's collider is part of
    // the kind, not added later). The obstacle test asks for every piece on every step: a piece
    // with its collider found costs one liveness check.
    const BoxCollider* Box(const SceneObject& o) const {
        const BoxCollider* box = box_.Get();
        if (box && &box->Owner() == &o) return box;
        if (noBoxOn_.Get() == &o) return nullptr;
        box = o.GetComponent<BoxCollider>();
        box_ = box;
        noBoxOn_ = box ? nullptr : &o;
        return box;
    }
    mutable Ref<const BoxCollider> box_;
    mutable Ref<const SceneObject> noBoxOn_;  // looked up on this object: none
};

}  // namespace lootline
