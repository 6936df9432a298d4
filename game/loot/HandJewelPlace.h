// The holder on the hand where collected jewels stack. For now its authored placement, the start
// point the manager puts the score arrow at, and its hooks into the round start and loss.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class HandJewelPlace : public Component {
    LOOTLINE_TYPE(HandJewelPlace)

    float distanceBetweenJewels = 0;  // authored, world units: spacing of the stack's slots
    Ref<SceneObject> place;           // authored: slot 0 and the stacking direction (forward)

    void OnStart() override;

    // World position of `place` (slot 0); the zero vector without a place.
    Vec3 GetStartPoint() const;

private:
    void Clear();        // GameStart
    void JewelsDeath();  // GameOver
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
