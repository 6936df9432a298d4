/*
 * Searches the catalogue from the front for a jewel type and answers with a pointer into the list
 * itself, so a result holds only while that list stays unchanged.
 */
#include "game/loot/JewelData.h"

#include "game/loot/JewelController.h"

namespace lootline {

void JewelDataItem::Describe(TypeBuilder<JewelDataItem>& t) {
    t.Field("type", &JewelDataItem::type);
    t.Field("jewelInScene", &JewelDataItem::jewelInScene);
    t.Field("jewelInEnd", &JewelDataItem::jewelInEnd);
}

void JewelData::Describe(TypeBuilder<JewelData>& t) { t.Field("jewels", &JewelData::jewels); }

const TemplateRef<JewelController>* JewelData::GetJewelInScene(JewelType inType) const {
    // The first match decides: if its template is empty the answer is null, and later entries of
    // that type aren't tried.
    for (const JewelDataItem& item : jewels)
        if (item.type == inType) return item.jewelInScene ? &item.jewelInScene : nullptr;
    return nullptr;
}

const TemplateRef<JewelController>* JewelData::GetJewelInFinish(JewelType inType) const {
    for (const JewelDataItem& item : jewels)
        if (item.type == inType) return item.jewelInEnd ? &item.jewelInEnd : nullptr;
    return nullptr;
}

}  // namespace lootline
