#include "game/input/InputController.h"

#include "game/flow/Manager.h"

namespace lootline {

void InputController::Describe(TypeBuilder<InputController>& t) {
    t.Method("EnableInutController", &InputController::EnableInutController);
}

void InputController::OnStart() {
    Manager::OnGameStart.Subscribe<&InputController::StartRound>(this);
    Manager::OnGameOver.Subscribe<&InputController::Stop>(this);
    Manager::OnEndRound.Subscribe<&InputController::Stop>(this);
}

void InputController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&InputController::StartRound>(this);
    Manager::OnGameOver.Unsubscribe<&InputController::Stop>(this);
    Manager::OnEndRound.Unsubscribe<&InputController::Stop>(this);
}

void InputController::EnableInutController() {
    // Accepting pointer events arrives with the touch input.
}

void InputController::StartRound() {
    // Switching the surface back on after the first press arrives with the touch input.
}

void InputController::Stop() {
    // Refusing touches until the next round arrives with the touch input.
}

}  // namespace lootline
