// What the loot asks of the hand that carries the jewel holder: a jewel being collected into the
// hand goes through the hand (which rolls on the first jewel of a round) on its way to the holder,
// and asks the hand for the slot it flies to. The hand lives above the loot, so it implements this
// and registers itself with its scene; the loot never includes the hand.
//
// One hand per round (a singleton of the scene's round). A hand registers when created and leaves
// when destroyed; `Of` answers none without one (a destroyed hand counts as none).
#pragma once

#include "engine/core/Math.h"

namespace lootline {

class Component;
class HandJewelPlace;
class JewelController;

class JewelHand {
public:
    virtual void AddJewel(JewelController* inJewel, bool withRandomRotate) = 0;
    virtual Vec3 GetCurrentJewelLocalPositonInHand() = 0;
    virtual HandJewelPlace* GetCurrentJewelPlace() = 0;

    // The hand registered in c's scene, or none.
    static JewelHand* Of(const Component& c);
    // `owner` is the hand's component: the registration ends with it.
    static void Register(JewelHand& hand, const Component& owner);
    static void Unregister(const JewelHand& hand, const Component& owner);

protected:
    ~JewelHand() = default;
};

}  // namespace lootline
