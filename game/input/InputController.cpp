#include "game/input/InputController.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/round/Round.h"

namespace lootline {

void InputController::Describe(TypeBuilder<InputController>& t) {
    t.Field("thisRect", &InputController::thisRect).Required();
    t.Field("thisImage", &InputController::thisImage).Required();
    t.Method("EnableInutController", &InputController::EnableInutController);
}

HandController* InputController::Hand() const { return Round::Of(*this).HostHand(); }

void InputController::OnStart() {
    deltaAngle = 0;
    fullRotateDistance = thisRect->Width() / GetScene().Input().PixelsPerPoint();
    Round& round = Round::Of(*this);
    subscriptions.Add<&InputController::Stop>(round.OnEndRound, this);
    subscriptions.Add<&InputController::Stop>(round.OnGameOver, this);
    subscriptions.Add<&InputController::StartRound>(round.OnGameStart, this);
}

// The press's own point, not the pointer's now: a finger that went down and moved on within one
// frame steers by that move this frame.
void InputController::OnPress(const PointerEvent& e) {
    go = true;
    const float x = e.position.x / GetScene().Input().PixelsPerPoint();
    startXTouchPosiion = x;
    lastMouseXPosition = x;
    if (firstTouch) {
        firstTouch = false;
        if (RoundHost* host = Round::Of(*this).Host()) host->StartHide();
    }
}

void InputController::OnRelease(const PointerEvent&) {
    go = false;
    deltaAngle = angle;
}

void InputController::OnUpdate() {
    HandController* hand = Hand();
    if (!hand) return;  // nothing to steer
    const SteeringStyle& style = StyleOf(hand->GetCurrentInputType());
    const float dt = DeltaTime();
    // The self-advancing styles move from the first press on, finger down or not; the hand
    // decides whether it may.
    if (style.advancesByItself && !firstTouch) hand->MoveForward(dt);
    if (!go) return;
    const float x = GetScene().Input().PointerPoint().x;
    currentXTouchPosition = x;
    switch (style.gesture) {
        case SteerGesture::Shift: {
            const float width = GetScene().Input().ScreenPoints().x;
            // A screen of no width has no drag to measure.
            if (width > 0) hand->Swift((x - lastMouseXPosition) / width * style.dragFactor, dt);
            lastMouseXPosition = x;
            break;
        }
        case SteerGesture::QuarterTurn: {
            const float d = x - startXTouchPosiion;
            if (d > 1) {
                hand->Rotate(false);
            } else if (d < -1) {
                hand->Rotate(true);
            } else {
                break;  // wait for the finger to move further
            }
            go = false;  // one quarter turn per press
            break;
        }
        case SteerGesture::FreeTurn:
            // A surface of no width turns nothing: the angle stays at its base.
            angle = deltaAngle + (fullRotateDistance > 0 ? (x - startXTouchPosiion) / fullRotateDistance * 180 : 0.0f);
            hand->Rotate(angle);
            break;
        case SteerGesture::None:
            break;
    }
    if (style.advancesWhileDown) hand->MoveForward(dt);
}

void InputController::SetAccepting(bool value) {
    thisImage->SetAcceptsPointer(value);
}

void InputController::EnableInutController() {
    SetAccepting(true);
    deltaAngle = 0;
}

void InputController::StartRound() {
    // Before the first press, a round start leaves the surface as it is; EnableInutController
    // opens it instead.
    if (firstTouch) return;
    SetAccepting(true);
    deltaAngle = 0;
}

// Clearing `go` ends a drag still in progress, so a finger left on the screen steers nothing until
// a new press.
void InputController::Stop() {
    SetAccepting(false);
    go = false;
    deltaAngle = angle;
}

}  // namespace lootline
