#include "game/input/ThiefController.h"

#include "game/round/Round.h"

namespace lootline {

void ThiefController::Describe(TypeBuilder<ThiefController>& t) {
    t.Method("HandToForward", &ThiefController::HandToForward);
}

void ThiefController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&ThiefController::Idle>(round.OnGameStart, this);
    subscriptions.Add<&ThiefController::Idle>(round.OnGameOver, this);
}

void ThiefController::HandToForward() {
    // The arm-forward animation and the delayed showing of the hand arrive with the thief body.
}

void ThiefController::Idle() {
    // The idle pose arrives with the thief body.
}

}  // namespace lootline
