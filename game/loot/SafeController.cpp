#include "game/loot/SafeController.h"

#include "game/round/Round.h"

namespace lootline {

void SafeController::Describe(TypeBuilder<SafeController>& t) {
    t.Method("CollectJewel", &SafeController::CollectJewel);
}

void SafeController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&SafeController::ResetState>(round.OnGameStart, this);
    subscriptions.Add<&SafeController::CollectAllJewelInHnad>(round.OnEndRound, this);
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
