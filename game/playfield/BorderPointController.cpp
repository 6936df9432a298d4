#include "game/playfield/BorderPointController.h"

namespace lootline {

void BorderPointController::Describe(TypeBuilder<BorderPointController>&) {}

}  // namespace lootline
