// One obstacle piece between the side walls. It registers with the obstacle registry on its
// first frame (side-wall pieces excepted) and leaves it when destroyed; the hand's centre keeps
// its clearance from the piece's footprint (ObstructionGenerator::CheckWallInWay).
//
// Footprint: centred on this component's own object (world x and z), `GetWidth()` along x and
// `GetLenght()` along z, taken from `thisGameObject`'s local scale unless custom sizes are set.
// Height plays no part.
#pragma once

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class ObstructionController : public Component {
    LOOTLINE_TYPE(ObstructionController)

    Ref<SceneObject> thisGameObject;    // authored: its local scale gives the footprint
    int32_t index = 0;                  // row number, 1..10 for generated rows
    bool itIsSideWall = false;          // part of a side wall: no collision test
    bool customLenghtAndWidth = false;  // use the two sizes below instead of the scale
    float customLenght = 0;             // [units] footprint along z
    float customWidth = 0;              // [units] footprint along x

    void OnStart() override;
    void OnDestroy() override;

    // Inline: the obstacle test reads every registered piece's length on every step.
    float GetWidth() const {
        if (customLenghtAndWidth) return customWidth;
        return thisGameObject->Xform().LocalScale().x;
    }
    float GetLenght() const {
        if (customLenghtAndWidth) return customLenght;
        return thisGameObject->Xform().LocalScale().z;
    }
    // The x of `thisGameObject`'s local scale; y and z kept.
    void SetWidth(float width);
    void SetIndex(int32_t inIndex) { index = inIndex; }
    int32_t GetIndex() const { return index; }
};

}  // namespace lootline
