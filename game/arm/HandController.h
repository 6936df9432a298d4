// The hand at the tip of the thief's arm: the player's avatar. The touch surface drives it forward
// and sideways or turns it; it keeps inside the play borders and out of the obstacles, and every
// step it takes extends the recorded arm path. Touching a jewel collects it; touching the safe
// wins the round. Once the round is won it is held in place while the jewels arrive, rolls half a
// turn with the first one, and then retracts along the path; an officer's arrest puts handcuffs
// on it.
//
// Two objects: the hand object (`handGameObject`, by default the component's own) is what the
// steering, the freeze hold and the handcuffs act on; the component's own object is what
// ActivateHand shows and hides, what carries the trigger, and what the retraction and the roll
// move. In a normal scene they are one object.
//
// Play borders: left limit = round's left border + wall width / 2 + `currentWidth`, right limit =
// right border - wall width / 2 - `currentWidth`. Each is computed when first needed and then
// cached until a side wall registers (ForgetLeftBorder / ForgetRightBorder) or SetLeftBorder /
// SetRightBorder sets it.
//
// Trace: "handPosition" (x, y, z) every N frames while the hand is shown, when the trace asks for
// periodic lines (the runner's --trace-every N); "handBorders" (left, right) at each round start
// and whenever a limit changes; "handRetractStart" / "handRetractEnd" (length of the path);
// "handArrested"; "handFrozen" (value).
#pragma once

#include <optional>

#include "engine/core/Curve.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "game/arm/InputType.h"
#include "game/arm/SteeringStyle.h"
#include "game/loot/JewelHand.h"

namespace lootline {

class HandJewelPlace;
class JewelController;
class ObstructionGenerator;
class PathManager;

class HandController : public Component, public JewelHand {
    LOOTLINE_TYPE(HandController)

    // ---- authored ----
    InputType inputType = kDefaultStyle;  // the level's steering style (SetStyle changes it)
    float maxDistanceForSecond = 10;  // units/s: the largest sideways move per second of a style that caps it
    float currentWidth = 0.5f;        // units: the hand's clearance (half its width)
    float minZPos = -1000;            // world z: the least forward motion may reach
    float maxZPos = 1000;             // world z: the most forward motion may reach
    float generateDotDistance = 0.5f; // units: travel after which a path point is added
    float speed = 5;                  // units/s (> 0): forward speed
    Ref<ObstructionGenerator> obstructionManager;
    Ref<HandJewelPlace> handJewelPlace;  // the holder on the hand where jewels stack
    float moveBackAnimTime = 1;          // s: duration of the retraction
    Curve distanceCurve = Curve::Linear(1, 0);  // elapsed fraction -> fraction of the path length
    float HRWJ_animTime = 0.5f;          // s: duration of the jewel roll
    Curve HRWJ_rotateCurve = Curve::Linear(0, 1);  // elapsed fraction -> fraction of a half turn

    // ---- run time ----
    std::optional<float> minWidthBorder;  // cached left limit
    std::optional<float> maxWidthBorder;  // cached right limit
    Ref<SceneObject> handGameObject;      // authored, defaulted to the own object on the first frame
    Vec3 lastPosition{0};                 // where the last path point was added
    Vec3 HandStartMapPosition{0};         // where every round starts
    bool hasAddedJewel = false;
    bool actionForOtherObject = true;     // trigger contacts are acted upon
    bool freeze = false;
    Vec3 HandFreezeRotation{0};           // Euler degrees recorded by Freeze
    Vec3 HandFreezePosition{0};
    Ref<SceneObject> handscuffsGameObejct;  // the handcuffs of the last arrest
    bool canMoveForward = true;             // forward motion allowed (the styles that advance by themselves)
    AngleYType currentAngleType = AngleYType::Forward;

    // ---- borders ----
    float RightBorder();
    float LeftBorder();
    float WithinBorders(float x);  // x held between the borders
    void SetLeftBorder(float value);
    void SetRightBorder(float value);
    // Empties a cached limit: the next use works it out from the round's border again. A side
    // wall's registration does this, so that each level's walls give that level's limits.
    void ForgetLeftBorder() { minWidthBorder.reset(); }
    void ForgetRightBorder() { maxWidthBorder.reset(); }

    // ---- steering ----
    void StartHand();
    void ActivateHand(bool value);
    void Rotate(float toAngle);  // free steering: yaw in degrees
    void Rotate(bool toLeft);    // quarter turn
    void Swift(float inDelta, float deltaTime);
    Vec3 GetTargetVector(float delta);
    void MoveForward(float deltaTime);
    void StopHand();
    void SetActionForOtherObject(bool value) { actionForOtherObject = value; }
    InputType GetCurrentInputType() const { return inputType; }
    // The steering style from now on (a choice on the settings screen); the touch surface and the
    // hint read it from the hand, so this is the one place it changes.
    void SetStyle(InputType style) { inputType = style; }

    // ---- the decided round ----
    void Freeze(bool value);
    void MoveBack();
    // The loot's side of the hand (JewelHand).
    void AddJewel(JewelController* inJewel, bool withRandomRotate) override;
    Vec3 GetCurrentJewelLocalPositonInHand() override;
    HandJewelPlace* GetCurrentJewelPlace() override;
    // Removes old handcuffs and, when `value`, puts new ones on, turned by the officer's side.
    // The officer comes as its component: officers live above the arm.
    void Arest(bool value, Component* policeHandler);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnAfterUpdate() override;
    void OnTriggerBegin(Collider& other) override;
    void OnDestroy() override;

private:
    void PlaceForRound();  // StartHand's steps
    SceneObject& HandObject() const;
    PathManager* Path() const;  // the round's path, or none
    void HandPositionToPath();  // after every move of the hand
    float WallWidth() const;
    float LeftLimitFor(float border) const;
    float RightLimitFor(float border) const;
    Vec3 CheckWay(Vec3 from, Vec3 to);
    void TraceBorders();
    Routine MoveBackCoroutine();
    Routine HandRotateWithJewel();

    Subscriptions subscriptions;  // end with the component
    // The limits last written to the trace.
    std::optional<float> tracedLeft_, tracedRight_;
};

}  // namespace lootline
