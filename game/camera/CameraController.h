// The game camera: its start pose, the follow that runs after every frame's updates (the hand
// along the corridor during play, the score arrow upwards at the finish), the view-derived play
// borders, and the timed moves between the phases of a round:
//
//   GameStart   MoveDown: start pose, 1 s, thief's hand forward, move down over animTime, then the
//               follow window is measured (once per camera), hand follow on, CameraAnimStartComplete
//   GameOver    BringCloserAnim: closes in on the hand, then CameraHasBringCloserGameOver
//   EndRound    FinishMoveDownAnim: towards finishPoint
//   all jewels in the hand   FinishMoveUpAnim: undoes the finish-down move's x, y and angles
//   hand back at the thief   FinishAnimCoroutine: the final view, then CameraIsMoving
//
// Each move is a Tween (engine/scene/Component.h): the pose follows the fraction of the duration
// played, and the end action runs one frame after the end pose; a duration of 0 or less puts the
// camera at the end pose and runs the end action at once. Angles are Euler degrees, combined
// component by component, unwrapped.
//
// Trace: "cameraMove" with `name` (the routine) and `phase` ("start" / "end").
#pragma once

#include <memory>

#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Template.h"

namespace lootline {

class ArrowController;
class HandController;

class CameraController : public Component {
    LOOTLINE_TYPE(CameraController)

    static constexpr float kOpeningWait = 1.0f;     // [s] before the thief's hand goes forward
    static constexpr float kNoHitLeftX = -10.0f;    // GetLeftBorderX when the ray hits nothing
    static constexpr float kNoHitRightX = 10.0f;

    // ---- authored ----
    Ref<Camera> mainCamera;
    Ref<HandController> targetHand;
    Ref<SceneObject> topBorder;   // far edge of the follow window (destroyed once measured)
    Ref<SceneObject> downBorder;  // near edge
    std::shared_ptr<Template> prefab;  // read by no operation
    float zDistance = 0;               // read by no operation
    Vec3 startPosition{0};
    Vec3 startRotation{0};
    float animTime = 1;  // [s] opening move, finish down and up moves
    Vec3 deltaPosition{0};
    Vec3 deltaRotation{0};
    Ref<SceneObject> finishPoint;
    float finishAnimTime = 1;  // [s]
    Curve finishPositionCurve = Curve::Linear();
    Vec3 finishPosition{0};
    Curve finishRotationCurve = Curve::Linear();
    Vec3 finishRotation{0};
    float gameOverAnimTime = 1;  // [s]
    Curve gameOverAnimCurve = Curve::Linear();
    Vec3 gameOverDelta{0};

    // ---- run time (handFollowEnabled: its authored value is the initial one) ----
    float targetZPosition = 0;
    float minZDistance = 0;
    float maxZDistance = 0;
    bool handFollowEnabled = false;
    bool minMaxDistanceIsSet = false;
    bool arrowFollowEnabled = false;
    float currentArrowOffset = 0;
    Ref<ArrowController> arrowTarget;
    Vec3 finishAnimDeltaPosition{0};
    Vec3 finishAnimDeltaRotation{0};

    void OnStart() override;
    void OnAfterUpdate() override;

    void FollowForArrow(ArrowController* inArrow);
    void FinishAnimUp();  // the safe has handed over its jewels
    void FinishAnimGo();  // the arm is back: the final move
    void BringCloser();   // GameOver
    void FinishAnim();    // EndRound

    // The play borders seen from the camera (rays to the lower corners of the view).
    void CreateWall();
    float GetLeftBorderX();
    float GetRightBorderX();

    Routine MoveDown();
    Routine MoveUp();
    Routine BringCloserAnim();
    Routine FinishMoveDownAnim();
    Routine FinishMoveUpAnim();
    Routine FinishAnimCoroutine();

private:
    void StartAnim();  // GameStart
    void CreateMinMaxZDistance();
    void TraceMove(const char* name, const char* phase);
    // A move whose duration is 0 or less ends at once: said once per duration field.
    void WarnInstant(const char* move, const char* field, float duration);
    // The world x where the ray towards the view's lower corner (viewport x 0 or 1) hits, if any.
    bool BorderHitX(float viewportX, float& x);
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
