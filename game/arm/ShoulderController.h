// One segment of the arm when it is drawn as a chain of segments. The newest segment turns
// towards the hand and stretches to reach it; older ones keep their heading and length
// ("cookied"). Every segment wobbles its two joints in a triangle wave between -A and +A with a
// period of 2T, starting at the middle and moving towards +A.
//
// Template layout: the pivot `thisRotatePoint`, the stretching body `scaleObject` (which reaches
// `delitel` world units along its local z at scale 1), the two joints and the end marker
// `endPoint` at the far end of the body.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class HandController;

class ShoulderController : public Component {
    LOOTLINE_TYPE(ShoulderController)

    // ---- authored ----
    Ref<SceneObject> thisRotatePoint;  // pivot turned to face the target
    Ref<SceneObject> scaleObject;      // the stretching body; its local z scale sets the length
    Ref<SceneObject> firstPoint;       // first wobbling joint, turned about its local x
    Ref<SceneObject> secondPoint;      // second wobbling joint, turned about its local x
    Ref<SceneObject> endPoint;         // marker at the segment's far end
    float amplitudeAngle = 10;         // degrees: wobble amplitude A
    float amplitudeTime = 1;           // seconds (> 0): one sweep from one extreme to the other, T
    float delitel = 1;                 // world units (> 0): body length at local z scale 1
    float startFirstPointXAngle = 0;   // degrees: rest angle of the first joint about x
    Ref<SceneObject> target;           // what the segment follows; none once frozen

    // ---- run time ----
    float currentAmplitudeTime = 0;  // seconds: wobble clock
    bool direction = true;           // sweep direction
    float pointDistance = 0;         // world units: the last horizontal distance stretched to

    void SetTargetHand(HandController* hand);
    // Stops following: heading and length stay as they are; the joints go on wobbling.
    void Cookied();
    Vec3 GetStartPosition() const;  // world position of the segment's own object
    Vec3 GetEndPosition() const;    // world position of `endPoint`
    // Stretches to the horizontal distance of `inPosition` without turning: the end reaches it
    // only when it lies on the segment's heading.
    void SetEndPosition(Vec3 inPosition);

    void OnStart() override;
    void OnUpdate() override;

private:
    void FaceTarget();
    void StretchTo(Vec3 point);
};

}  // namespace lootline
