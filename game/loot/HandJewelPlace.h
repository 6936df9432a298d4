// The holder on the hand where collected jewels stack. For now its authored placement, the start
// point the manager puts the score arrow at, and its hooks into the round start and loss.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class JewelController;

class HandJewelPlace : public Component {
    LOOTLINE_TYPE(HandJewelPlace)

    float distanceBetweenJewels = 0;  // authored, world units: spacing of the stack's slots
    Ref<SceneObject> place;           // authored: slot 0 and the stacking direction (forward)

    void OnStart() override;
    void OnDestroy() override;

    // World position of `place` (slot 0); the zero vector without a place.
    Vec3 GetStartPoint() const;

    // A jewel collected into the hand joins the stack.
    void AddJewel(JewelController* inJewel, bool withRandomRotate);
    // Local position of the slot the next jewel goes to.
    Vec3 GetCurrentJewelLocalPosition() const;

private:
    void Clear();        // GameStart
    void JewelsDeath();  // GameOver
};

}  // namespace lootline
