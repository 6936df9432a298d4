#include "game/input/InputController.h"

#include "game/round/Round.h"

namespace lootline {

void InputController::Describe(TypeBuilder<InputController>& t) {
    t.Method("EnableInutController", &InputController::EnableInutController);
}

void InputController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&InputController::StartRound>(round.OnGameStart, this);
    subscriptions.Add<&InputController::Stop>(round.OnGameOver, this);
    subscriptions.Add<&InputController::Stop>(round.OnEndRound, this);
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
