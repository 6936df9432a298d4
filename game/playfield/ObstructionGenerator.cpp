#include "game/playfield/ObstructionGenerator.h"

namespace lootline {

void ObstructionGenerator::Describe(TypeBuilder<ObstructionGenerator>&) {}

}  // namespace lootline
