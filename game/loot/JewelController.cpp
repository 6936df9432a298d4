/*
 * Drives one jewel from its idle bob to collection and, on a lost round, its death. Collect
 * freezes the bob, turns the collider off and records the jewel while its parent is still the
 * original one. It then passes the jewel to the hand or starts the flight to the screen point.
 * Both flights are routines that scale from startScale, which OnStart captures.
 */
#include "game/loot/JewelController.h"

#include "engine/scene/Scene.h"
#include "game/loot/JewelHand.h"
#include "game/loot/JewelManager.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void JewelController::Describe(TypeBuilder<JewelController>& t) {
    t.Field("thisCollider", &JewelController::thisCollider);
    // In files "type" is the jewel's type, so the component's kind goes under "component".
    t.Field("type", &JewelController::type);
    // Required, as SetLayers dereferences it without a test; thisCollider is optional because
    // OnStart falls back to the own object's.
    t.Field("thisMesh", &JewelController::thisMesh).Required();
    t.Field("handCollect", &JewelController::handCollect);
    t.Field("inMapScene", &JewelController::inMapScene);
    t.Field("viewObject", &JewelController::viewObject).Required();
    t.Field("bumpPrefab", &JewelController::bumpPrefab);
    t.Field("animationTime", &JewelController::animationTime).AtLeast(0).Unit("s");
    t.Field("scaleToPlaceCurve", &JewelController::scaleToPlaceCurve);
    t.Field("speedToPlaceCurve", &JewelController::speedToPlaceCurve);
    t.Field("animationHandCollectTime", &JewelController::animationHandCollectTime).AtLeast(0).Unit("s");
    t.Field("scaleToPlaceHandCollectCurve", &JewelController::scaleToPlaceHandCollectCurve);
    t.Field("speedToPlaceHandCollectCurve", &JewelController::speedToPlaceHandCollectCurve);
    t.Field("idleAnimationTime", &JewelController::idleAnimationTime).AtLeast(0).Unit("s");
    t.Field("idleCurve", &JewelController::idleCurve);
    t.Field("yIdlePosAverenge", &JewelController::yIdlePosAverenge).Within(kMaxPosition).Unit("units");
    t.Field("yIdlePosDelta", &JewelController::yIdlePosDelta).Within(kMaxSize).Unit("units");
}

void JewelController::OnStart() {
    Scene& scene = GetScene();
    if (inMapScene) {
        Transform& x = Xform();
        const Vec3 p = x.Position();
        // The root goes to height 0 and the visible child carries the height, so the bob can move
        // the child alone. A jewel whose inMapScene was cleared before this runs keeps its pose.
        x.SetPosition({p.x, 0, p.z});
        x.SetEuler({0, scene.Rng().Range(-kRandomYaw, kRandomYaw), 0});
        viewObject->Xform().SetLocalPosition({0, yIdlePosAverenge, 0});
        // At most one bob may run, since each would write the child's position.
        if (idleCoroutine) StopRoutine(idleCoroutine);
        idleCoroutine = 0;
        // A bob with no length could never advance.
        if (idleAnimationTime > 0) idleCoroutine = StartRoutine(Idle());
    }
    if (!thisCollider) thisCollider = GetComponent<Collider>();
    if (!thisCollider)
        GetLog().WarnOnce("jewel:no-collider:" + OwnerName(),
                          "jewel \"" + OwnerName() + "\" has no collider: the hand cannot collect it");
    // Taken before any flight changes the scale: both flights multiply their curve by it, so a
    // curve value of 0.5 on a scale of 2 gives 1.
    startScale = Xform().LocalScale();
}

Routine JewelController::Idle() {
    // The first bob starts at a random phase, every later one at its start.
    float phase = GetScene().Rng().Range(0.0f, idleAnimationTime);
    // A bob of no length would repeat without a frame passing.
    while (idleAnimationTime > 0) {
        co_await Tween(
            idleAnimationTime, idleCurve,
            [this](float v) {
                // With the default mean 0.5 and delta 0.1, a curve value of 1 puts the child at
                // 0.6 and -1 at 0.4.
                viewObject->Xform().SetLocalPosition({0, yIdlePosAverenge + v * yIdlePosDelta, 0});
            },
            phase);
        phase = 0;
    }
}

void JewelController::SetInMapSceneProperty(bool value) {
    // Stopped first, or the next bob step would lift the child off the position set below.
    if (idleCoroutine) StopRoutine(idleCoroutine);
    inMapScene = value;
    Transform& view = viewObject->Xform();
    // The root takes over the child's world position before the child's offset is zeroed, so the
    // visible jewel does not jump: root at 0 and child at 0.58 become root at 0.58 and child at
    // offset 0.
    Xform().SetPosition(view.Position());
    view.SetLocalPosition({0, 0, 0});
}

void JewelController::Collect(bool withRandomRotate) {
    SetInMapSceneProperty(false);
    if (Collider* c = thisCollider.Get()) c->SetEnabled(false);
    // Read before the hand gets the jewel, because HandJewelPlace::AddJewel replaces the parent
    // and the record needs the old one. The recorded position is the visible child's, as the root
    // has just moved there.
    Transform* parent = Xform().Parent();
    JewelManager* keeper = Round::Of(*this).Instance<JewelManager>();
    if (keeper) keeper->AddJewelLocal(type, Xform().Position(), parent ? &parent->Owner() : nullptr);
    GetScene().GetTrace().Write(events::jewelCollected, Json{{"kind", EnumTableOf(static_cast<JewelType*>(nullptr)).NameOf(
                                                                    static_cast<int32_t>(type))},
                                                       {"value", static_cast<int32_t>(type)},
                                                       {"total", keeper ? static_cast<int>(keeper->jewels.size()) : 0}});
    if (handCollect) {
        // Without a registered hand no move starts: the jewel is recorded and stays where it is.
        if (JewelHand* hand = JewelHand::Of(*this)) hand->AddJewel(this, withRandomRotate);
    } else {
        StartRoutine(CollectAnim());
    }
}

Routine JewelController::CollectAnim() {
    const Vec3 start = Xform().Position();
    co_await Tween(animationTime, [this, start](float u) {
        RoundHost* m = Round::Of(*this).Host();
        // Read at every step, so the flight follows a moving collection point; without a host it
        // heads for the world origin. At s = 0.25 a jewel from x = 0 towards x = 8 is at 2.
        const Vec3 target = m ? m->PlacePosition() : Vec3(0);
        Xform().SetLocalScale(scaleToPlaceCurve.Evaluate(u) * startScale);
        const float s = speedToPlaceCurve.Evaluate(u);
        Xform().SetPosition(start + (target - start) * s);
    });
    GetScene().Destroy(&Owner());
}

void JewelController::HandCollect(bool withRandomRotate) { StartRoutine(HandCollectAnim(withRandomRotate)); }

Routine JewelController::HandCollectAnim(bool withRandomRotate) {
    const Vec3 start = Xform().LocalPosition();
    JewelHand* hand = JewelHand::Of(*this);
    // Asked once, so the target stays fixed while more jewels join the stack. Without a hand delta
    // is zero and the jewel only scales and turns.
    const Vec3 target = hand ? hand->GetCurrentJewelLocalPositonInHand() : start;
    const Vec3 delta = target - start;
    const Vec3 startRotate = Xform().Euler();
    const float r = withRandomRotate ? GetScene().Rng().Range(-kRandomSpin, kRandomSpin) : 0.0f;
    bool layerChanged = false;
    // Capturing by reference works because the tween is awaited here: the locals live in this
    // routine's frame until it ends.
    co_await Tween(animationHandCollectTime, [&](float u) {
        Xform().SetLocalScale(scaleToPlaceHandCollectCurve.Evaluate(u) * startScale);
        const float s = speedToPlaceHandCollectCurve.Evaluate(u);
        Xform().SetLocalPosition(start + delta * s);
        // The yaw accumulates on its current value: with r = 10, steps at s = 0.5 and s = 1 add 5
        // and then 10 degrees. The other two angles are held at their starting values.
        Xform().SetEuler({startRotate.x, Xform().Euler().y + s * r, startRotate.z});
        if (u > kLayerSwitchAt && !layerChanged) {
            SetLayerThroughtWall();
            layerChanged = true;
        }
    });
}

void JewelController::SetLayers(const char* layer) {
    Owner().SetLayer(layer);
    thisMesh->SetLayer(layer);
}

void JewelController::SetLayerThroughtWall() { SetLayers("VisibleThroughTheWall"); }
void JewelController::SetLayerJewel() { SetLayers("Jewel"); }
void JewelController::SetLayerDefault() { SetLayers("Default"); }

void JewelController::Death() {
    Scene& scene = GetScene();
    if (bumpPrefab) {
        if (SceneObject* bump = scene.Spawn(*bumpPrefab))
            bump->Xform().SetPosition(Xform().Position() + Vec3(0, kBumpHeight, 0));
    }
    // Deactivated rather than destroyed, so the holder's references and the countdown in
    // JewelsDeathAnim stay valid.
    Owner().SetActive(false);
}

}  // namespace lootline
