#include "game/camera/CameraController.h"

#include "game/loot/ArrowController.h"
#include "game/round/Round.h"

namespace lootline {

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Method("FinishAnimUp", &CameraController::FinishAnimUp);
    t.Method("FinishAnimGo", &CameraController::FinishAnimGo);
}

void CameraController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&CameraController::StartAnim>(round.OnGameStart, this);
    subscriptions.Add<&CameraController::BringCloser>(round.OnGameOver, this);
    subscriptions.Add<&CameraController::FinishAnim>(round.OnEndRound, this);
}

void CameraController::FinishAnimUp() {
    // The move back up after the hand-over arrives with the camera sequences.
}

void CameraController::FinishAnimGo() {
    // The final move arrives with the camera sequences.
}

void CameraController::FollowForArrow(ArrowController* inArrow) {
    (void)inArrow;  // following the rising arrow arrives with the camera follow
}

void CameraController::StartAnim() {
    // The opening move arrives with the camera sequences.
}

void CameraController::BringCloser() {
    // The close-up on the arrested hand arrives with the camera sequences.
}

void CameraController::FinishAnim() {
    // The move towards the finish marker arrives with the camera sequences.
}

}  // namespace lootline
