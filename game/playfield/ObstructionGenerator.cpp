#include "game/playfield/ObstructionGenerator.h"

namespace lootline {

void ObstructionGenerator::Describe(TypeBuilder<ObstructionGenerator>&) {}

Vec3 ObstructionGenerator::CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth) {
    (void)prevPosition;  // the obstacle test arrives with the obstacle rows; until then the way is free
    (void)handWidth;
    return nowPosition;
}

}  // namespace lootline
