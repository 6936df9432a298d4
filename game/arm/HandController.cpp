#include "game/arm/HandController.h"

#include "game/loot/HandJewelPlace.h"
#include "game/round/Round.h"

namespace lootline {

void HandController::Describe(TypeBuilder<HandController>& t) {
    t.Field("handJewelPlace", &HandController::handJewelPlace);
    t.Method("Freeze", &HandController::Freeze);
    t.Method("MoveBack", &HandController::MoveBack);
}

void HandController::OnCreate() { JewelHand::Register(*this, *this); }

void HandController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&HandController::StartHand>(round.OnGameStart, this);
    subscriptions.Add<&HandController::StopHand>(round.OnGameOver, this);
    subscriptions.Add<&HandController::StopHand>(round.OnEndRound, this);
}

void HandController::OnDestroy() {
    JewelHand::Unregister(*this, *this);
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

void HandController::SetLeftBorder(float value) {
    (void)value;  // the hand's cached limits arrive with the hand's steering
}

void HandController::SetRightBorder(float value) {
    (void)value;  // the hand's cached limits arrive with the hand's steering
}

void HandController::Arest(bool value, PoliceController* policeHandler) {
    (void)value;  // the handcuffs arrive with the arrest
    (void)policeHandler;
}

void HandController::AddJewel(JewelController* inJewel, bool withRandomRotate) {
    // The roll on the first jewel of a round arrives with the retraction.
    if (HandJewelPlace* holder = handJewelPlace.Get()) holder->AddJewel(inJewel, withRandomRotate);
}

Vec3 HandController::GetCurrentJewelLocalPositonInHand() {
    const HandJewelPlace* holder = handJewelPlace.Get();
    return holder ? holder->GetCurrentJewelLocalPosition() : Vec3(0);
}

}  // namespace lootline
