// The thief's hand. For now only what the round flow touches: the contact switch the manager
// clears on a win, and the operations the manager and the game events call.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "game/loot/JewelHand.h"

namespace lootline {

class HandJewelPlace;
class PoliceController;

class HandController : public Component, public JewelHand {
    LOOTLINE_TYPE(HandController)

    Ref<HandJewelPlace> handJewelPlace;  // authored: the holder on the hand where jewels stack
    bool actionForOtherObject = true;    // run time: trigger contacts are acted upon

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    void SetActionForOtherObject(bool value) { actionForOtherObject = value; }
    void Freeze(bool value);
    void MoveBack();

    // The manager placed a side wall at this world x: the hand's limit on that side follows.
    void SetLeftBorder(float value);
    void SetRightBorder(float value);
    // Handcuffs off, and on again (from `policeHandler`) when `value` is true.
    void Arest(bool value, PoliceController* policeHandler);

    // The loot's side of the hand (JewelHand).
    void AddJewel(JewelController* inJewel, bool withRandomRotate) override;
    Vec3 GetCurrentJewelLocalPositonInHand() override;
    HandJewelPlace* GetCurrentJewelPlace() override { return handJewelPlace.Get(); }

private:
    void StartHand();  // GameStart
    void StopHand();   // GameOver and EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
