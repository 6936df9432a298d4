#include "game/loot/JewelHand.h"

#include "engine/scene/Scene.h"

namespace lootline {

namespace {

// The scene's registered hand, with the liveness of its component.
class JewelHandSlot : public SceneSystem {
public:
    explicit JewelHandSlot(Scene&) {}
    JewelHand* hand = nullptr;
    Ref<Component> owner;
};

}  // namespace

JewelHand* JewelHand::Of(const Component& c) {
    if (!c.HasScene()) return nullptr;
    const JewelHandSlot* slot = c.GetScene().FindService<JewelHandSlot>();
    return slot && slot->owner ? slot->hand : nullptr;
}

void JewelHand::Register(JewelHand& hand, const Component& owner) {
    if (!owner.HasScene()) return;
    JewelHandSlot& slot = owner.GetScene().Service<JewelHandSlot>();
    slot.hand = &hand;
    slot.owner = const_cast<Component*>(&owner);
}

void JewelHand::Unregister(const JewelHand& hand, const Component& owner) {
    if (!owner.HasScene()) return;
    JewelHandSlot* slot = owner.GetScene().FindService<JewelHandSlot>();
    if (!slot || slot->hand != &hand) return;
    slot->hand = nullptr;
    slot->owner.Reset();
}

}  // namespace lootline
