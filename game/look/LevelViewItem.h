// A scene piece of a level that takes its material(s) from the level's LevelViewSettings by kind.
//
// SetMaterials and the two flower operations replace the renderer's list as a whole, with exactly
// the length stated (3, 4 or 5). A renderer with fewer slots than its kind needs gets its list
// grown to that length: present entries are kept, a missing one with nothing to put there stays
// empty (drawn as the missing-material colour), so a short piece is visible rather than a crash.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class MeshRenderer;

LOOTLINE_ENUM(ViewItemType, Wall = 0, Floor = 1, SafeFloor = 2, FinalWall_1 = 3, FinalWall_2 = 4, FinalWall_3 = 5,
              Smoke = 6, DB1 = 7, DB2 = 8, DB3 = 9, Flower1 = 10, Flower2 = 11)

class LevelViewItem : public Component {
    LOOTLINE_TYPE(LevelViewItem)

    using MaterialRef = std::shared_ptr<Material>;

    ViewItemType type = ViewItemType::Wall;  // in files the kind goes under "component" so that "type" is this
    // 1 slot for the single-material kinds, 3 for DB1 to DB3, 4 for Flower1, 5 for Flower2.
    // Required in files; a piece built in code without one is passed over by the look.
    Ref<MeshRenderer> meshRenderer;

    ViewItemType GetViewItemType() const { return type; }
    // Only the renderer's first material.
    void SetMaterial(MaterialRef inMaterial);
    // Entry i is inMaterials[i] when set, else the renderer's present entry i.
    void SetMaterials(const std::vector<MaterialRef>& inMaterials);
    // Present entries 0, 1, inMaterial, present entry 3.
    void SetMaterialForFlower1(MaterialRef inMaterial);
    // inMaterial, present entries 1 to 4.
    void SetMaterialForFlower2(MaterialRef inMaterial);

private:
    // The renderer's present entry i; none past the end of its list.
    MaterialRef Present(size_t i) const;
};

}  // namespace lootline
