#include "game/loot/JewelController.h"

namespace lootline {

void JewelController::Describe(TypeBuilder<JewelController>&) {}

void JewelController::Collect(bool withRandomRotate) {
    (void)withRandomRotate;  // taking the jewel arrives with the jewels
}

}  // namespace lootline
