/*
 * Drives one arm segment from its target object. Each frame the pivot turns to the target, a clock
 * swings the two joints, and the body is scaled along its length until it spans the horizontal
 * distance to the target. The target reference doubles as the state: while it is set the segment
 * follows, and once it is empty only the joints move.
 */
#include "game/arm/ShoulderController.h"

#include "game/arm/HandController.h"

namespace lootline {

// The required references are dereferenced without a null check every frame; `target` is not
// required, because empty is its frozen state.
void ShoulderController::Describe(TypeBuilder<ShoulderController>& t) {
    t.Field("thisRotatePoint", &ShoulderController::thisRotatePoint).Required();
    t.Field("scaleObject", &ShoulderController::scaleObject).Required();
    t.Field("firstPoint", &ShoulderController::firstPoint).Required();
    t.Field("secondPoint", &ShoulderController::secondPoint).Required();
    t.Field("endPoint", &ShoulderController::endPoint).Required();
    t.Field("amplitudeAngle", &ShoulderController::amplitudeAngle).Unit("degrees");
    t.Field("amplitudeTime", &ShoulderController::amplitudeTime).Above(0).Unit("s");
    t.Field("delitel", &ShoulderController::delitel).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("startFirstPointXAngle", &ShoulderController::startFirstPointXAngle).Unit("degrees");
    t.Field("target", &ShoulderController::target);
}

void ShoulderController::SetTargetHand(HandController* hand) { target = hand ? &hand->Owner() : nullptr; }

void ShoulderController::Cookied() { target.Reset(); }

Vec3 ShoulderController::GetStartPosition() const { return Xform().Position(); }

Vec3 ShoulderController::GetEndPosition() const {
    return endPoint->Xform().Position();
}

void ShoulderController::SetEndPosition(Vec3 inPosition) { StretchTo(inPosition); }

void ShoulderController::OnStart() {
    // Half a sweep in, the angle is 0, so the wobble begins at the rest pose.
    currentAmplitudeTime = amplitudeTime * 0.5f;
    if (const SceneObject* t = target.Get()) {
        FaceTarget();
        StretchTo(t->Xform().Position());
    }
}

void ShoulderController::OnUpdate() {
    if (target) FaceTarget();

    float t = currentAmplitudeTime + DeltaTime();
    if (t > amplitudeTime) {
        direction = !direction;
        t -= amplitudeTime;
    }
    currentAmplitudeTime = t;
    // A sweep of no duration has no wobble (the loader refuses one; this keeps a coded one sane).
    const float s = amplitudeTime > 0 ? (t / amplitudeTime) * 2 * amplitudeAngle : amplitudeAngle;
    // With T = 1, A = 10 and t = 0.75 going up, s is 15 and the angle 5. At the flip both branches
    // give A (or both -A), so the joints do not jump.
    const float angle = direction ? s - amplitudeAngle : amplitudeAngle - s;
    firstPoint->Xform().SetLocalEuler(Vec3(angle + startFirstPointXAngle, 0, 0));
    secondPoint->Xform().SetLocalEuler(Vec3(-2 * angle, 0, 0));

    // Stretching follows the turn, so the distance is measured from where the body stands once the
    // pivot has moved.
    if (const SceneObject* tgt = target.Get()) StretchTo(tgt->Xform().Position());
}

void ShoulderController::FaceTarget() {
    if (const SceneObject* t = target.Get()) thisRotatePoint->Xform().LookAt(t->Xform().Position(), kUp);
}

void ShoulderController::StretchTo(Vec3 point) {
    const Vec3 from = scaleObject->Xform().Position();
    // Height is ignored: from (0, 0, 0) to (3, 7, 4) gives 5, and with `delitel` 2 a z scale of
    // 2.5.
    const float d = glm::length(Vec2(point.x - from.x, point.z - from.z));
    pointDistance = d;
    // A body of no length cannot be stretched (the loader refuses one).
    if (delitel > 0) scaleObject->Xform().SetLocalScale(Vec3(1, 1, d / delitel));
}

}  // namespace lootline
