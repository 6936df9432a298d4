// A marker inside the safe: where a jewel of `jewelType` appears at each fill.
#pragma once

#include "engine/scene/Component.h"
#include "game/loot/JewelData.h"

namespace lootline {

class Transform;

class JewelInSafePlace : public Component {
    LOOTLINE_TYPE(JewelInSafePlace)

    JewelType jewelType = JewelType::money;

    // A jewel of `jewelType` under `jewelPlaceTransform`, at this marker's world pose. Nothing
    // (and one warning) when the catalogue has no template for the type.
    void GenerateJewel(Transform* jewelPlaceTransform);
};

}  // namespace lootline
