// The thief's hand. For now only what the round flow touches: the contact switch the manager
// clears on a win, and the operations the manager and the game events call.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"

namespace lootline {

class HandJewelPlace;

class HandController : public Component {
    LOOTLINE_TYPE(HandController)

    Ref<HandJewelPlace> handJewelPlace;  // authored: the holder on the hand where jewels stack
    bool actionForOtherObject = true;    // run time: trigger contacts are acted upon

    void OnStart() override;

    void SetActionForOtherObject(bool value) { actionForOtherObject = value; }
    void Freeze(bool value);
    void MoveBack();

private:
    void StartHand();  // GameStart
    void StopHand();   // GameOver and EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
