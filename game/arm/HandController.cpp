#include "game/arm/HandController.h"

#include "game/flow/Manager.h"
#include "game/loot/HandJewelPlace.h"

namespace lootline {

void HandController::Describe(TypeBuilder<HandController>& t) {
    t.Field("handJewelPlace", &HandController::handJewelPlace);
    t.Method("Freeze", &HandController::Freeze);
    t.Method("MoveBack", &HandController::MoveBack);
}

void HandController::OnStart() {
    Manager::OnGameStart.Subscribe<&HandController::StartHand>(this);
    Manager::OnGameOver.Subscribe<&HandController::StopHand>(this);
    Manager::OnEndRound.Subscribe<&HandController::StopHand>(this);
}

void HandController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&HandController::StartHand>(this);
    Manager::OnGameOver.Unsubscribe<&HandController::StopHand>(this);
    Manager::OnEndRound.Unsubscribe<&HandController::StopHand>(this);
}

void HandController::StartHand() {
    // Returning to the start and re-arming contacts arrive with the hand's steering.
}

void HandController::StopHand() {
    // Stopping the forward motion arrives with the hand's steering.
}

void HandController::Freeze(bool value) {
    (void)value;  // holding the hand's pose arrives with the retraction
}

void HandController::MoveBack() {
    // The retraction along the path arrives with the retraction.
}

}  // namespace lootline
