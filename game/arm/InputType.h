// The steering styles of a level's hand, and the four headings of quarter-turn steering.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

// What each style is and does is its row in game/arm/SteeringStyle.cpp; a new style is a member
// here and a row there. The numbers are what the store keeps ("SteeringStyle"): never reuse one.
LOOTLINE_ENUM(InputType, Standart = 0, Runner = 1, LerpRunner = 2, Rotater = 3)

// Yaw in whole degrees: Forward along +z, Right along +x, Back along -z, Left along -x.
LOOTLINE_ENUM(AngleYType, Forward = 0, Right = 90, Back = 180, Left = 270)

}  // namespace lootline
