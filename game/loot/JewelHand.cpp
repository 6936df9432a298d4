/*
 * Keeps the hand in the round's registry under the interface type; a component without a scene
 * finds no hand, and registering or unregistering through it does nothing.
 */
#include "game/loot/JewelHand.h"

#include "game/round/Round.h"

namespace lootline {

JewelHand* JewelHand::Of(const Component& c) { return c.HasScene() ? Round::Of(c).Instance<JewelHand>() : nullptr; }

void JewelHand::Register(JewelHand& hand, const Component& owner) {
    if (owner.HasScene()) Round::Of(owner).Register<JewelHand>(hand);
}

void JewelHand::Unregister(const JewelHand& hand, const Component& owner) {
    if (owner.HasScene()) Round::Of(owner).Unregister<JewelHand>(hand);
}

}  // namespace lootline
