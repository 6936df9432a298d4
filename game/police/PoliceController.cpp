#include "game/police/PoliceController.h"

#include "game/flow/Manager.h"

namespace lootline {

void PoliceController::Describe(TypeBuilder<PoliceController>&) {}

void PoliceController::OnStart() {
    Manager::OnGameStart.Subscribe<&PoliceController::Restart>(this);
    Manager::OnGameOver.Subscribe<&PoliceController::TurnOff>(this);
    Manager::OnEndRound.Subscribe<&PoliceController::TurnOff>(this);
}

void PoliceController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&PoliceController::Restart>(this);
    Manager::OnGameOver.Unsubscribe<&PoliceController::TurnOff>(this);
    Manager::OnEndRound.Unsubscribe<&PoliceController::TurnOff>(this);
}

void PoliceController::Restart() {
    // Going back to the post and watching again arrives with the police officer.
}

void PoliceController::TurnOff() {
    // Standing still for the rest of the round arrives with the police officer.
}

}  // namespace lootline
