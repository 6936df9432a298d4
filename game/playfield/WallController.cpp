#include "game/playfield/WallController.h"

namespace lootline {

void WallController::Describe(TypeBuilder<WallController>&) {}

}  // namespace lootline
