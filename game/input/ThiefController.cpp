/*
 * Plays the thief's idle and arm-stretch animations and times when the steerable hand takes over.
 * HandToForward fires the stretch trigger and starts a routine that waits before activating the
 * round's hand. Idle, run at game start and game over, shows the own hand that DisableRealHand
 * hid.
 */
#include "game/input/ThiefController.h"

#include "game/arm/HandController.h"
#include "game/round/Round.h"

namespace lootline {

void ThiefController::Describe(TypeBuilder<ThiefController>& t) {
    t.Field("thisAnimator", &ThiefController::thisAnimator);
    t.Field("handToForwardAnimation", &ThiefController::handToForwardAnimation);
    t.Field("realHandObject", &ThiefController::realHandObject);
    t.Method("HandToForward", &ThiefController::HandToForward);
    t.Method("Idle", &ThiefController::Idle);
    t.Method("DisableRealHand", &ThiefController::DisableRealHand);
}

void ThiefController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&ThiefController::Idle>(round.OnGameStart, this);
    subscriptions.Add<&ThiefController::Idle>(round.OnGameOver, this);
}

void ThiefController::HandToForward() {
    if (Animator* a = thisAnimator.Get()) a->SetTrigger("HandToForward");
    // Without a clip the length is 0 and so is the wait; a 2 s clip gives 0.99 × 2 = 1.98 s.
    const float length = handToForwardAnimation ? handToForwardAnimation->Length() : 0.0f;
    StartRoutine(HandActiveDelay(kHandShowShare * length));
}

Routine ThiefController::HandActiveDelay(float delay) {
    co_await Seconds{delay};
    // The hand is looked up after the wait, so no pointer to it is held across the suspension.
    if (HandController* hand = Round::Of(*this).HostHand()) hand->ActivateHand(true);
}

void ThiefController::Idle() {
    if (SceneObject* own = realHandObject.Get()) own->SetActive(true);
    if (Animator* a = thisAnimator.Get()) a->SetTrigger("Idle");
}

void ThiefController::DisableRealHand() {
    if (SceneObject* own = realHandObject.Get()) own->SetActive(false);
}

}  // namespace lootline
