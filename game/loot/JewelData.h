// The jewel catalogue: for each jewel type, the template of the jewel in the level (and in the
// safe) and the template shown by the finish display. An authored data asset, read only.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

namespace lootline {

LOOTLINE_ENUM(JewelType, money = 0, clock = 1, brilliant = 2)

class JewelController;

struct JewelDataItem {
    LOOTLINE_TYPE(JewelDataItem)

    JewelType type = JewelType::money;
    TemplateRef<JewelController> jewelInScene;
    TemplateRef<JewelController> jewelInEnd;
};

class JewelData {
    LOOTLINE_TYPE(JewelData)

    std::vector<JewelDataItem> jewels;

    // The first entry of that type, in list order; none when the catalogue has no such entry.
    const TemplateRef<JewelController>* GetJewelInScene(JewelType inType) const;
    const TemplateRef<JewelController>* GetJewelInFinish(JewelType inType) const;
};

}  // namespace lootline
