#include "game/loot/SafeController.h"

#include "game/flow/Manager.h"

namespace lootline {

void SafeController::Describe(TypeBuilder<SafeController>& t) {
    t.Method("CollectJewel", &SafeController::CollectJewel);
}

void SafeController::OnStart() {
    Manager::OnGameStart.Subscribe<&SafeController::ResetState>(this);
    Manager::OnEndRound.Subscribe<&SafeController::CollectAllJewelInHnad>(this);
}

void SafeController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&SafeController::ResetState>(this);
    Manager::OnEndRound.Unsubscribe<&SafeController::CollectAllJewelInHnad>(this);
}

void SafeController::CollectJewel() {
    // Filling the safe and gathering its jewels arrives with the safe.
}

void SafeController::ResetState() {
    // Making the safe a trigger again arrives with the safe.
}

void SafeController::CollectAllJewelInHnad() {
    // Opening the safe and handing its jewels to the hand arrives with the safe.
}

}  // namespace lootline
