// A jewel: it lies in the level and bobs, or waits in the safe, until the hand collects it. A
// collected jewel is recorded with the loot keeper and then, by its template's `handCollect`,
// either joins the stack on the hand or flies to the on-screen collection point and vanishes.
//
// Needs a collider on its own object (taken on the first frame when `thisCollider` is empty) and a
// visible child `viewObject`, which is what the bob moves.
//
// Trace: "jewelCollected" with `kind` (the type's name), `value` (the type's number) and `total`
// (jewels recorded this round, this one included).
#pragma once

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Template.h"
#include "game/loot/JewelData.h"

namespace lootline {

class JewelController : public Component {
    LOOTLINE_TYPE(JewelController)

    static constexpr float kRandomYaw = 30;       // [degrees] a level jewel rests at ±this
    static constexpr float kRandomSpin = 15;      // [degrees] spin per frame factor into the hand
    static constexpr float kLayerSwitchAt = 0.75f;  // share of the move into the hand
    static constexpr float kBumpHeight = 0.2f;    // [units] the lost jewel's effect, above it

    // ---- authored ----
    Ref<Collider> thisCollider;  // defaulted on the first frame to the own object's collider
    JewelType type = JewelType::money;
    Ref<SceneObject> thisMesh;   // switches render layer with the jewel's own object
    bool handCollect = false;    // true: into the holder on the hand; false: to the screen
    bool inMapScene = true;      // lies in the level and bobs
    Ref<SceneObject> viewObject;  // the visible child; the bob moves it
    std::shared_ptr<Template> bumpPrefab;
    float animationTime = 0.5f;  // [s] flight to the collection point
    Curve scaleToPlaceCurve = Curve::Constant(1);
    Curve speedToPlaceCurve = Curve::Linear();
    float animationHandCollectTime = 0.3f;  // [s] move into the holder
    Curve scaleToPlaceHandCollectCurve = Curve::Constant(1);
    Curve speedToPlaceHandCollectCurve = Curve::Linear();
    float idleAnimationTime = 1;  // [s] one bob; 0: no bob
    Curve idleCurve;
    float yIdlePosAverenge = 0.5f;  // [units] mean height of the visible child
    float yIdlePosDelta = 0.1f;     // [units] factor on idleCurve

    // ---- run time ----
    Vec3 startScale{1};
    RoutineId idleCoroutine = 0;

    void OnStart() override;

    // Stops the bob and fixes the jewel where its visible child is; never starts the bob.
    void SetInMapSceneProperty(bool value);
    void Collect(bool withRandomRotate);
    void HandCollect(bool withRandomRotate);
    void SetLayerThroughtWall();
    void SetLayerJewel();
    void SetLayerDefault();
    // Leaves an effect and goes inactive; the holder destroys it at the next round start.
    void Death();

    Routine Idle();
    Routine CollectAnim();
    Routine HandCollectAnim(bool withRandomRotate);

private:
    void SetLayers(const char* layer);
};

}  // namespace lootline
