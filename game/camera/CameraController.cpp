/*
 * Drives the camera through a round. Round events start the opening, finish and game-over moves as
 * coroutines, which trace their start and end; some then tell the round's host that they are done.
 * Between moves OnAfterUpdate follows the hand in z or an arrow in y, as the two follow flags say.
 * The opening must run first, because it measures the distances the hand follow keeps to. Moves
 * that would fight the follow switch it off before they start.
 */
#include "game/camera/CameraController.h"

#include <sstream>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/loot/ArrowController.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Field("mainCamera", &CameraController::mainCamera);
    t.Field("targetHand", &CameraController::targetHand);
    t.Field("topBorder", &CameraController::topBorder);
    t.Field("downBorder", &CameraController::downBorder);
    t.Field("prefab", &CameraController::prefab);
    t.Field("zDistance", &CameraController::zDistance).Within(kMaxPosition);
    t.Field("startPosition", &CameraController::startPosition).Within(kMaxPosition);
    t.Field("startRotation", &CameraController::startRotation).Unit("degrees");
    t.Field("animTime", &CameraController::animTime).AtLeast(0).Unit("s");
    t.Field("deltaPosition", &CameraController::deltaPosition).Within(kMaxPosition);
    t.Field("deltaRotation", &CameraController::deltaRotation).Unit("degrees");
    t.Field("finishPoint", &CameraController::finishPoint);
    t.Field("finishAnimTime", &CameraController::finishAnimTime).AtLeast(0).Unit("s");
    t.Field("finishPositionCurve", &CameraController::finishPositionCurve);
    t.Field("finishPosition", &CameraController::finishPosition).Within(kMaxPosition);
    t.Field("finishRotationCurve", &CameraController::finishRotationCurve);
    t.Field("finishRotation", &CameraController::finishRotation).Unit("degrees");
    t.Field("gameOverAnimTime", &CameraController::gameOverAnimTime).AtLeast(0).Unit("s");
    t.Field("gameOverAnimCurve", &CameraController::gameOverAnimCurve);
    t.Field("gameOverDelta", &CameraController::gameOverDelta).Within(kMaxPosition);
    t.Field("handFollowEnabled", &CameraController::handFollowEnabled);
    t.Method("FinishAnimUp", &CameraController::FinishAnimUp);
    t.Method("FinishAnimGo", &CameraController::FinishAnimGo);
    t.Method("CreateWall", &CameraController::CreateWall);
}

// Takes the start pose at once, so the view is right before the round begins. MoveDown sets it
// again when the game starts.
void CameraController::OnStart() {
    Xform().SetPosition(startPosition);
    Xform().SetEuler(startRotation);
    Round& round = Round::Of(*this);
    subscriptions.Add<&CameraController::StartAnim>(round.OnGameStart, this);
    subscriptions.Add<&CameraController::FinishAnim>(round.OnEndRound, this);
    subscriptions.Add<&CameraController::BringCloser>(round.OnGameOver, this);
}

void CameraController::TraceMove(const char* name, const char* phase) {
    GetScene().GetTrace().Write(events::cameraMove, Json{{"name", name}, {"phase", phase}});
}

// A duration of zero, below zero or NaN gets the warning. The key holds the field and the owner
// but not the move, so moves that share animTime share one warning.
void CameraController::WarnInstant(const char* move, const char* field, float duration) {
    if (duration > 0) return;
    std::ostringstream value;
    value << duration;
    GetLog().WarnOnce(std::string("camera:instant:") + field + ":" + OwnerName(),
                      "camera \"" + OwnerName() + "\": " + field + " is " + value.str() + ", not above 0: " +
                          move + " ends at once, at its end pose");
}

// ---- follow ----

void CameraController::OnAfterUpdate() {
    // Runs after the frame's updates and moves one axis per follow, leaving the others to whatever
    // else sets them.
    Transform& x = Xform();
    if (handFollowEnabled) {
        if (const HandController* h = targetHand.Get()) {
            const float handZ = h->Xform().Position().z;
            targetZPosition = handZ;
            Vec3 p = x.Position();
            const float r = handZ - p.z;
            // The camera stands still while the hand's lead lies between the two distances, and
            // beyond them moves just enough to restore the limit. With limits 4 and 6 and the
            // camera at z 10, a hand at 17 pulls it to 11 and a hand at 13 pushes it back to 9.
            if (r < minZDistance) {
                p.z = handZ - minZDistance;
                x.SetPosition(p);
            } else if (r > maxZDistance) {
                p.z = handZ - maxZDistance;
                x.SetPosition(p);
            }
        }
    }
    if (arrowFollowEnabled) {
        if (const ArrowController* a = arrowTarget.Get()) {
            const Vec3 p = x.Position();
            // The offset was taken when the follow began, so the arrow keeps its height in the
            // view.
            x.SetPosition({p.x, a->Xform().Position().y + currentArrowOffset, p.z});
        }
    }
}

void CameraController::CreateMinMaxZDistance() {
    // The border objects are destroyed below, so the distances can be measured only once. A second
    // opening would otherwise find no borders and set both to 0.
    if (minMaxDistanceIsSet) return;
    const float z = Xform().Position().z;
    const SceneObject* down = downBorder.Get();
    const SceneObject* top = topBorder.Get();
    // Measured from where the camera stands now, which is why MoveDown calls this at its end pose.
    // A camera at z 2 with borders at 6 and 8 gives 4 and 6; a border that is not set gives 0.
    minZDistance = (down ? down->Xform().Position().z : z) - z;
    maxZDistance = (top ? top->Xform().Position().z : z) - z;
    if (SceneObject* o = downBorder.Get()) GetScene().Destroy(o);
    if (SceneObject* o = topBorder.Get()) GetScene().Destroy(o);
    minMaxDistanceIsSet = true;
}

// Hands the camera over from the hand to an arrow. The current height difference becomes the
// offset, so the first followed frame does not jump.
void CameraController::FollowForArrow(ArrowController* inArrow) {
    arrowTarget = inArrow;
    handFollowEnabled = false;
    currentArrowOffset = Xform().Position().y - (inArrow ? inArrow->Xform().Position().y : 0.0f);
    arrowFollowEnabled = true;
}

// ---- view-derived borders ----

bool CameraController::BorderHitX(float viewportX, float& x) {
    // Casts a ray from the camera through a point on the view's edge, viewportX 0 for the left and
    // 1 for the right, and gives the x where it hits. Without a camera or a hit it returns false
    // and leaves `x` as it was, so callers must test the result.
    const Camera* cam = mainCamera.Get();
    if (!cam) return false;
    const Vec3 eye = Xform().Position();
    const Vec3 corner = cam->ViewportToWorld({viewportX, 0, -eye.z});
    const auto hit = Physics::Of(*this).CastRay(eye, Normalized(corner - eye));
    if (!hit) return false;
    x = hit->point.x;
    return true;
}

// A side whose ray hits nothing keeps the border it had.
void CameraController::CreateWall() {
    Round& round = Round::Of(*this);
    float x = 0;
    if (BorderHitX(0, x)) round.MoveLeftBorder(x);
    if (BorderHitX(1, x)) round.MoveRightBorder(x);
}

// Unlike CreateWall this must return a number, so a miss gives a fixed fallback.
float CameraController::GetLeftBorderX() {
    float x = 0;
    return BorderHitX(0, x) ? x : kNoHitLeftX;
}

float CameraController::GetRightBorderX() {
    float x = 0;
    return BorderHitX(1, x) ? x : kNoHitRightX;
}

// ---- entry operations ----

void CameraController::StartAnim() { StartRoutine(MoveDown()); }

void CameraController::BringCloser() {
    // Off before the move starts, or OnAfterUpdate would pull z back to the hand's limits while
    // the tween pushes it on.
    handFollowEnabled = false;
    StartRoutine(BringCloserAnim());
}

void CameraController::FinishAnim() { StartRoutine(FinishMoveDownAnim()); }
void CameraController::FinishAnimUp() { StartRoutine(FinishMoveUpAnim()); }
void CameraController::FinishAnimGo() { StartRoutine(FinishAnimCoroutine()); }

// ---- the moves ----

Routine CameraController::MoveDown() {
    TraceMove("MoveDown", "start");
    arrowFollowEnabled = false;
    Transform& x = Xform();
    // The tween below counts from these fields, not from the current pose, so setting them here
    // keeps its first step from jumping.
    x.SetPosition(startPosition);
    x.SetEuler(startRotation);
    co_await Seconds{kOpeningWait};
    if (RoundHost* m = Round::Of(*this).Host()) m->ThiefHandForward();
    WarnInstant("MoveDown", "animTime", animTime);
    // Each step is worked out from the start pose, so no error builds up over the frames. The
    // deltas are subtracted: a start height of 10 with a delta of 4 ends at 6.
    co_await Tween(animTime, [&](float a) {
        x.SetPosition(startPosition - a * deltaPosition);
        x.SetEuler(startRotation - a * deltaRotation);
    });
    // The order matters: the distances need the end pose, and the follow needs the distances. The
    // host is told last, when the camera is already following.
    CreateMinMaxZDistance();
    handFollowEnabled = true;
    TraceMove("MoveDown", "end");
    if (RoundHost* m = Round::Of(*this).Host()) m->CameraAnimStartComplete();
}

Routine CameraController::MoveUp() {
    TraceMove("MoveUp", "start");
    WarnInstant("MoveUp", "animTime", animTime);
    Transform& x = Xform();
    const Vec3 start = x.Position();
    const Vec3 startAngles = x.Euler();
    co_await Tween(animTime, [&](float a) {
        x.SetPosition(start + a * deltaPosition);
        x.SetEuler(startAngles + a * deltaRotation);
    });
    TraceMove("MoveUp", "end");
}

Routine CameraController::BringCloserAnim() {
    TraceMove("BringCloserAnim", "start");
    WarnInstant("BringCloserAnim", "gameOverAnimTime", gameOverAnimTime);
    Transform& x = Xform();
    const Vec3 begin = x.Position();
    co_await Tween(gameOverAnimTime, gameOverAnimCurve, [&](float a) {
        const Vec3 p = begin + a * gameOverDelta;
        x.SetPosition(p);
        // The hand is looked up at each step, so the camera turns to where it is now. Without one
        // the camera just moves.
        if (const HandController* h = Round::Of(*this).HostHand()) {
            const Vec3 toHand = h->Xform().Position() - p;
            // A direction of almost no length cannot be looked along, so the turn is skipped
            // there. The blend begins from the current rotation each time, which makes it quicken
            // towards the end and face the hand at 1; the clamp holds it when the curve
            // overshoots.
            if (glm::dot(toHand, toHand) > 1e-10f) x.SetRotation(Nlerp(x.Rotation(), LookRotation(toHand, kUp), Clamp01(a)));
        }
    });
    TraceMove("BringCloserAnim", "end");
    if (RoundHost* m = Round::Of(*this).Host()) m->CameraHasBringCloserGameOver();
}

Routine CameraController::FinishMoveDownAnim() {
    TraceMove("FinishMoveDownAnim", "start");
    WarnInstant("FinishMoveDownAnim", "animTime", animTime);
    Transform& x = Xform();
    const Vec3 start = x.Position();
    const Vec3 startAngles = x.Euler();
    const SceneObject* target = finishPoint.Get();
    // Kept in members, not locals, because FinishMoveUpAnim later takes the same amounts off
    // again. Without a finish point both are zero: the move lasts as long but goes nowhere.
    finishAnimDeltaPosition = target ? target->Xform().Position() - start : Vec3(0);
    finishAnimDeltaRotation = target ? target->Xform().Euler() - startAngles : Vec3(0);
    co_await Tween(animTime, [&](float a) {
        x.SetPosition(start + a * finishAnimDeltaPosition);
        x.SetEuler(startAngles + a * finishAnimDeltaRotation);
    });
    TraceMove("FinishMoveDownAnim", "end");
}

Routine CameraController::FinishMoveUpAnim() {
    TraceMove("FinishMoveUpAnim", "start");
    WarnInstant("FinishMoveUpAnim", "animTime", animTime);
    Transform& x = Xform();
    // What has been taken off so far. Working in differences lets motion from elsewhere during the
    // tween survive, which setting a pose from a fixed start would overwrite.
    Vec3 appliedPosition{0};
    Vec3 appliedAngles{0};
    co_await Tween(animTime, [&](float a) {
        // With a delta of 4, going from a 0.25 to 0.5 gives a step of 2 - 1 = 1.
        const Vec3 stepPosition = a * finishAnimDeltaPosition - appliedPosition;
        const Vec3 stepAngles = a * finishAnimDeltaRotation - appliedAngles;
        const Vec3 p = x.Position();
        // Only x and y go back; z is left as it stands, so this move does not undo progress along
        // the corridor.
        x.SetPosition({p.x - stepPosition.x, p.y - stepPosition.y, p.z});
        x.SetEuler(x.Euler() - stepAngles);
        appliedPosition += stepPosition;
        appliedAngles += stepAngles;
    });
    TraceMove("FinishMoveUpAnim", "end");
}

Routine CameraController::FinishAnimCoroutine() {
    TraceMove("FinishAnimCoroutine", "start");
    WarnInstant("FinishAnimCoroutine", "finishAnimTime", finishAnimTime);
    // The move sets z itself, and the hand follow would drag it back within its limits.
    handFollowEnabled = false;
    Transform& x = Xform();
    const Vec3 start = x.Position();
    const Vec3 delta = finishPosition - start;
    const Vec3 startAngles = x.Euler();
    const Vec3 deltaAngles = finishRotation - startAngles;
    co_await Tween(finishAnimTime, [&](float u) {
        // The curve gives the share of the way covered, so it has to end at 1 for the camera to
        // land on finishPosition. From height 2 to 6, a curve value of 0.5 gives 4.
        x.SetPosition(start + finishPositionCurve.Evaluate(u) * delta);
        x.SetEuler(startAngles + finishRotationCurve.Evaluate(u) * deltaAngles);
    });
    TraceMove("FinishAnimCoroutine", "end");
    // Called once the move is over, after its end has been traced.
    if (RoundHost* m = Round::Of(*this).Host()) m->CameraIsMoving();
}

}  // namespace lootline
