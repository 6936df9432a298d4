/*
 * Turns the marker into a jewel: it asks the round's loot keeper for the level template of its
 * type, spawns that under the parent it is given and copies the marker's pose to it. It keeps no
 * record of the jewel, so each call spawns another.
 */
#include "game/loot/JewelInSafePlace.h"

#include <string>

#include "engine/scene/Scene.h"
#include "game/loot/JewelController.h"
#include "game/loot/JewelManager.h"
#include "game/round/Round.h"

namespace lootline {

void JewelInSafePlace::Describe(TypeBuilder<JewelInSafePlace>& t) {
    // In files "type" names the component's kind; this field has its own name.
    t.Field("jewelType", &JewelInSafePlace::jewelType);
}

void JewelInSafePlace::GenerateJewel(Transform* jewelPlaceTransform) {
    const JewelManager* keeper = Round::Of(*this).Instance<JewelManager>();
    const TemplateRef<JewelController>* source = keeper ? keeper->GetJewelPrefabLocal(jewelType) : nullptr;
    if (!source) {
        const char* name = EnumTableOf(static_cast<JewelType*>(nullptr)).NameOf(static_cast<int32_t>(jewelType));
        GetLog().WarnOnce(std::string("safe:no-template:") + name,
                          std::string("safe marker \"") + OwnerName() + "\": no jewel template for type \"" +
                              (name ? name : "?") + "\" (no catalogue entry, or no loot keeper): skipped");
        return;
    }
    JewelController* jewel = GetScene().Spawn(*source, jewelPlaceTransform);
    if (!jewel) return;
    // Set in world space after the spawn has given the jewel its parent, so the parent's own pose
    // doesn't shift it off the marker.
    jewel->Xform().SetPositionAndRotation(Xform().Position(), Xform().Rotation());
}

}  // namespace lootline
