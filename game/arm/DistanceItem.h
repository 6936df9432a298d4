// One distance sample of the arm's path: how far along the path a recorded point lies, where it
// is, and which way leads back towards the thief.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

struct DistanceItem {
    LOOTLINE_TYPE(DistanceItem)

    float distance = 0;   // world units of path from the start to this sample
    Vec3 position{0};     // world position of the sample
    Vec3 direction{0};    // unit vector back along the path; the zero vector on a zero-length piece
};

}  // namespace lootline
