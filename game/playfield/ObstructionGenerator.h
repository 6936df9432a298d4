// The obstacle registry the manager refers to. Its behaviour arrives with the obstacle rows.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class ObstructionGenerator : public Component {
    LOOTLINE_TYPE(ObstructionGenerator)

    // Where a hand of clearance `handWidth` that is at `prevPosition` and wants to go to
    // `nowPosition` may go.
    Vec3 CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth);
};

}  // namespace lootline
