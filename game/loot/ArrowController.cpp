#include "game/loot/ArrowController.h"

#include "game/flow/Manager.h"

namespace lootline {

void ArrowController::Describe(TypeBuilder<ArrowController>&) {}

void ArrowController::OnStart() { Manager::OnGameStart.Subscribe<&ArrowController::ThisDestroy>(this); }

void ArrowController::OnDestroy() { Manager::OnGameStart.Unsubscribe<&ArrowController::ThisDestroy>(this); }

void ArrowController::ThisDestroy() {
    // Removing the last round's arrow arrives with the score arrow.
}

}  // namespace lootline
