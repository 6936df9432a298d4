#include "game/camera/CameraController.h"

#include "game/flow/Manager.h"
#include "game/loot/ArrowController.h"

namespace lootline {

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Method("FinishAnimUp", &CameraController::FinishAnimUp);
    t.Method("FinishAnimGo", &CameraController::FinishAnimGo);
}

void CameraController::OnStart() {
    Manager::OnGameStart.Subscribe<&CameraController::StartAnim>(this);
    Manager::OnGameOver.Subscribe<&CameraController::BringCloser>(this);
    Manager::OnEndRound.Subscribe<&CameraController::FinishAnim>(this);
}

void CameraController::OnDestroy() {
    Manager::OnGameStart.Unsubscribe<&CameraController::StartAnim>(this);
    Manager::OnGameOver.Unsubscribe<&CameraController::BringCloser>(this);
    Manager::OnEndRound.Unsubscribe<&CameraController::FinishAnim>(this);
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
