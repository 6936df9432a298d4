/*
 * Pushes a level's authored look outwards: materials to the pieces below its object, colours to
 * the lighting service of the scene. Materials are chosen by each piece's kind, and the piece
 * itself writes them to its renderer. The two steps share no state and do not depend on each
 * other's order.
 */
#include "game/look/LevelViewSettings.h"

#include "engine/render/SceneLighting.h"
#include "engine/scene/SceneObject.h"
#include "game/look/LevelViewItem.h"

namespace lootline {

void LevelViewSettings::Describe(TypeBuilder<LevelViewSettings>& t) {
    t.Field("floorMaterial", &LevelViewSettings::floorMaterial);
    t.Field("wallMaterial", &LevelViewSettings::wallMaterial);
    t.Field("safeFloorMaterial", &LevelViewSettings::safeFloorMaterial);
    t.Field("smokeMaterial", &LevelViewSettings::smokeMaterial);
    t.Field("finalWall1Material", &LevelViewSettings::finalWall1Material);
    t.Field("finalWall2Material", &LevelViewSettings::finalWall2Material);
    t.Field("finalWall3Material", &LevelViewSettings::finalWall3Material);
    t.Field("DB1_Mat1", &LevelViewSettings::DB1_Mat1);
    t.Field("DB1_Mat2", &LevelViewSettings::DB1_Mat2);
    t.Field("DB1_Mat3", &LevelViewSettings::DB1_Mat3);
    t.Field("DB2_Mat1", &LevelViewSettings::DB2_Mat1);
    t.Field("DB2_Mat2", &LevelViewSettings::DB2_Mat2);
    t.Field("DB2_Mat3", &LevelViewSettings::DB2_Mat3);
    t.Field("DB3_Mat1", &LevelViewSettings::DB3_Mat1);
    t.Field("DB3_Mat2", &LevelViewSettings::DB3_Mat2);
    t.Field("DB3_Mat3", &LevelViewSettings::DB3_Mat3);
    t.Field("flowerPot", &LevelViewSettings::flowerPot);
    t.Field("skyColor", &LevelViewSettings::skyColor);
    t.Field("equatorColor", &LevelViewSettings::equatorColor);
    t.Field("groundColor", &LevelViewSettings::groundColor);
    t.Field("shadowColor", &LevelViewSettings::shadowColor);
    t.Method("ApplyMaterial", &LevelViewSettings::ApplyMaterial);
    t.Method("ApplyLightSettings", &LevelViewSettings::ApplyLightSettings);
}

void LevelViewSettings::ApplyMaterial() {
    for (LevelViewItem* item : Owner().GetComponentsInChildren<LevelViewItem>(true)) {
        // Points at the field for a single-material kind. The other kinds apply their list inside
        // their own case and leave this null, so the shared step after the switch passes them by.
        const MaterialRef* single = nullptr;
        switch (item->GetViewItemType()) {
            case ViewItemType::Wall: single = &wallMaterial; break;
            case ViewItemType::Floor: single = &floorMaterial; break;
            case ViewItemType::SafeFloor: single = &safeFloorMaterial; break;
            case ViewItemType::FinalWall_1: single = &finalWall1Material; break;
            case ViewItemType::FinalWall_2: single = &finalWall2Material; break;
            case ViewItemType::FinalWall_3: single = &finalWall3Material; break;
            case ViewItemType::Smoke: single = &smokeMaterial; break;
            // Empty fields need no check here, because SetMaterials fills them from the piece:
            // with only DB1_Mat2 set, slots 0 and 2 keep their present materials.
            case ViewItemType::DB1: item->SetMaterials({DB1_Mat1, DB1_Mat2, DB1_Mat3}); break;
            case ViewItemType::DB2: item->SetMaterials({DB2_Mat1, DB2_Mat2, DB2_Mat3}); break;
            case ViewItemType::DB3: item->SetMaterials({DB3_Mat1, DB3_Mat2, DB3_Mat3}); break;
            // The flower setters put in whatever they are given, so without this check an empty
            // `flowerPot` would blank slot 2 of a Flower1 or slot 0 of a Flower2.
            case ViewItemType::Flower1:
                if (flowerPot) item->SetMaterialForFlower1(flowerPot);
                break;
            case ViewItemType::Flower2:
                if (flowerPot) item->SetMaterialForFlower2(flowerPot);
                break;
        }
        // The first test skips the multi-material kinds, the second an unset field: a Floor piece
        // with no `floorMaterial` keeps its own.
        if (single && *single) item->SetMaterial(*single);
    }
}

// The colours go to a service shared by the whole scene, not to this object. All four are written
// on each call, so none is left over from an earlier level. Without a scene there is nothing to
// light, and the call does nothing.
void LevelViewSettings::ApplyLightSettings() {
    if (!HasScene()) return;
    SceneLighting& light = GetScene().Service<SceneLighting>();
    light.SetAmbientSky(skyColor);
    light.SetAmbientEquator(equatorColor);
    light.SetAmbientGround(groundColor);
    light.SetShadowColor(shadowColor);
}

}  // namespace lootline
