// How long a level's corridor is, on the root of a level template: the world z of the safe in
// this level. When the manager places a level it moves the scene's safe there, and the hand's
// forward limit and the camera's finish point with it by the same distance, so a level may be
// longer (or shorter) than the scene was laid out for. A level without it plays at the scene's
// own length (the campaign's levels: the safe at z 40).
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class LevelLength : public Component {
    LOOTLINE_TYPE(LevelLength)

    float safeZ = 40;  // [units] world z of the safe's object; at least 10, at most 1000
};

}  // namespace lootline
