// The holder on the hand where collected jewels stack, one slot behind the other along the
// forward axis of `place`: slot k is place's position + place's forward × distanceBetweenJewels × k,
// read at each query, so the stack follows the hand. On a lost round the jewels vanish one by one;
// the next round start destroys them.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class JewelController;

class HandJewelPlace : public Component {
    LOOTLINE_TYPE(HandJewelPlace)

    static constexpr int kFramesBetweenDeaths = 3;

    float distanceBetweenJewels = 0;  // authored, world units: spacing of the stack's slots
    Ref<SceneObject> place;           // authored: slot 0 and the stacking direction (forward)
    std::vector<Ref<JewelController>> jewels;  // run time: in the order they were added

    void OnStart() override;

    // Takes the jewel (parented here, keeping its world pose) and sends it to its slot.
    void AddJewel(JewelController* inJewel, bool withRandomRotate);
    int GetCurrentJewelInHand() const { return static_cast<int>(jewels.size()); }
    // World position of `place` (slot 0); the zero vector without a place.
    Vec3 GetStartPoint() const;
    // Slot(count - 1) in world space; slot 0 with no jewel held.
    Vec3 GetLastJewelWorldPosition() const;
    // Slot(count - 1) in the local space of `place` (slot(-1) with none held).
    Vec3 GetCurrentJewelLocalPosition() const;
    // As above; the local origin with none held.
    Vec3 GetLastJewelLocalPosition() const;
    // Slot(count) in the local space of `place`: the next free slot.
    Vec3 GetNextJewelLocalPosition() const;

    void Clear();        // GameStart
    void JewelsDeath();  // GameOver
    Routine JewelsDeathAnim();

private:
    Vec3 Slot(int k) const;  // world
    Vec3 LocalSlot(int k) const;
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
