#include "game/police/PoliceController.h"

#include "game/round/Round.h"

namespace lootline {

void PoliceController::Describe(TypeBuilder<PoliceController>&) {}

void PoliceController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&PoliceController::Restart>(round.OnGameStart, this);
    subscriptions.Add<&PoliceController::TurnOff>(round.OnGameOver, this);
    subscriptions.Add<&PoliceController::TurnOff>(round.OnEndRound, this);
}

void PoliceController::Restart() {
    // Going back to the post and watching again arrives with the police officer.
}

void PoliceController::TurnOff() {
    // Standing still for the rest of the round arrives with the police officer.
}

}  // namespace lootline
