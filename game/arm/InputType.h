// The steering styles of a level's hand, and the four headings of quarter-turn steering.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

// Standart: free turning by dragging; the hand advances only while the finger is down.
// Runner: the hand advances by itself; dragging shifts it sideways.
// LerpRunner: as Runner with a larger drag factor; the hand caps each shift.
// Rotater: the hand advances by itself; a swipe turns it by a right angle.
LOOTLINE_ENUM(InputType, Standart = 0, Runner = 1, LerpRunner = 2, Rotater = 3)

// Yaw in whole degrees: Forward along +z, Right along +x, Back along -z, Left along -x.
LOOTLINE_ENUM(AngleYType, Forward = 0, Right = 90, Back = 180, Left = 270)

}  // namespace lootline
