#include "game/input/ThiefController.h"

#include "game/flow/Manager.h"

namespace lootline {

void ThiefController::Describe(TypeBuilder<ThiefController>& t) {
    t.Method("HandToForward", &ThiefController::HandToForward);
}

void ThiefController::OnStart() {
    Manager::OnGameStart.Subscribe<&ThiefController::Idle>(this);
    Manager::OnGameOver.Subscribe<&ThiefController::Idle>(this);
}

void ThiefController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&ThiefController::Idle>(this);
    Manager::OnGameOver.Unsubscribe<&ThiefController::Idle>(this);
}

void ThiefController::HandToForward() {
    // The arm-forward animation and the delayed showing of the hand arrive with the thief body.
}

void ThiefController::Idle() {
    // The idle pose arrives with the thief body.
}

}  // namespace lootline
