#include "game/loot/ArrowController.h"

#include "game/round/Round.h"

namespace lootline {

void ArrowController::Describe(TypeBuilder<ArrowController>&) {}

void ArrowController::OnStart() { subscriptions.Add<&ArrowController::ThisDestroy>(Round::Of(*this).OnGameStart, this); }

void ArrowController::ThisDestroy() {
    // Removing the last round's arrow arrives with the score arrow.
}

}  // namespace lootline
