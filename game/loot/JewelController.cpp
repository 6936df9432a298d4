#include "game/loot/JewelController.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "game/loot/JewelHand.h"
#include "game/loot/JewelManager.h"
#include "game/round/Round.h"

namespace lootline {

void JewelController::Describe(TypeBuilder<JewelController>& t) {
    t.Field("thisCollider", &JewelController::thisCollider);
    // In files "type" is the jewel's type, so the component's kind goes under "component".
    t.Field("type", &JewelController::type);
    t.Field("thisMesh", &JewelController::thisMesh);
    t.Field("handCollect", &JewelController::handCollect);
    t.Field("inMapScene", &JewelController::inMapScene);
    t.Field("viewObject", &JewelController::viewObject);
    t.Field("bumpPrefab", &JewelController::bumpPrefab);
    t.Field("animationTime", &JewelController::animationTime).Above(0).Unit("s");
    t.Field("scaleToPlaceCurve", &JewelController::scaleToPlaceCurve);
    t.Field("speedToPlaceCurve", &JewelController::speedToPlaceCurve);
    t.Field("animationHandCollectTime", &JewelController::animationHandCollectTime).Above(0).Unit("s");
    t.Field("scaleToPlaceHandCollectCurve", &JewelController::scaleToPlaceHandCollectCurve);
    t.Field("speedToPlaceHandCollectCurve", &JewelController::speedToPlaceHandCollectCurve);
    t.Field("idleAnimationTime", &JewelController::idleAnimationTime).Above(0).Unit("s");
    t.Field("idleCurve", &JewelController::idleCurve);
    t.Field("yIdlePosAverenge", &JewelController::yIdlePosAverenge).Within(kMaxPosition).Unit("units");
    t.Field("yIdlePosDelta", &JewelController::yIdlePosDelta).Within(kMaxSize).Unit("units");
}

void JewelController::OnStart() {
    Scene& scene = GetScene();
    if (inMapScene) {
        Transform& x = Xform();
        const Vec3 p = x.Position();
        x.SetPosition({p.x, 0, p.z});
        x.SetEuler({0, scene.Rng().Range(-kRandomYaw, kRandomYaw), 0});
        if (SceneObject* view = viewObject.Get()) view->Xform().SetLocalPosition({0, yIdlePosAverenge, 0});
        if (idleCoroutine) StopRoutine(idleCoroutine);
        idleCoroutine = 0;
        // A bob with no length could never advance.
        if (idleAnimationTime > 0) idleCoroutine = StartRoutine(Idle());
    }
    if (!thisCollider) thisCollider = GetComponent<Collider>();
    if (!thisCollider)
        GetLog().WarnOnce("jewel:no-collider:" + OwnerName(),
                          "jewel \"" + OwnerName() + "\" has no collider: the hand cannot collect it");
    startScale = Xform().LocalScale();
}

Routine JewelController::Idle() {
    float t = GetScene().Rng().Range(0.0f, idleAnimationTime);
    for (;;) {
        if (t >= idleAnimationTime) t = 0;
        t = std::min(t + DeltaTime(), idleAnimationTime);
        if (SceneObject* view = viewObject.Get())
            view->Xform().SetLocalPosition(
                {0, yIdlePosAverenge + idleCurve.Evaluate(t / idleAnimationTime) * yIdlePosDelta, 0});
        co_await NextFrame{};
    }
}

void JewelController::SetInMapSceneProperty(bool value) {
    if (idleCoroutine) StopRoutine(idleCoroutine);
    inMapScene = value;
    if (SceneObject* view = viewObject.Get()) {
        Xform().SetPosition(view->Xform().Position());
        view->Xform().SetLocalPosition({0, 0, 0});
    }
}

void JewelController::Collect(bool withRandomRotate) {
    SetInMapSceneProperty(false);
    if (Collider* c = thisCollider.Get()) c->SetEnabled(false);
    Transform* parent = Xform().Parent();
    JewelManager::AddJewel(type, Xform().Position(), parent ? &parent->Owner() : nullptr);
    GetScene().GetTrace().Write("jewelCollected", Json{{"kind", EnumTableOf(static_cast<JewelType*>(nullptr)).NameOf(
                                                                    static_cast<int32_t>(type))},
                                                       {"value", static_cast<int32_t>(type)},
                                                       {"total", JewelManager::RecordCount()}});
    if (handCollect) {
        if (JewelHand* hand = JewelHand::Of(*this)) hand->AddJewel(this, withRandomRotate);
    } else {
        StartRoutine(CollectAnim());
    }
}

Routine JewelController::CollectAnim() {
    const Vec3 start = Xform().Position();
    float t = 0;
    for (;;) {
        if (t >= animationTime) {
            GetScene().Destroy(&Owner());
            co_return;
        }
        const Vec3 target = Round::PlacePosition();
        t = std::min(t + DeltaTime(), animationTime);
        const float u = t / animationTime;
        Xform().SetLocalScale(scaleToPlaceCurve.Evaluate(u) * startScale);
        const float s = speedToPlaceCurve.Evaluate(u);
        Xform().SetPosition(start + (target - start) * s);
        co_await NextFrame{};
    }
}

void JewelController::HandCollect(bool withRandomRotate) { StartRoutine(HandCollectAnim(withRandomRotate)); }

Routine JewelController::HandCollectAnim(bool withRandomRotate) {
    const Vec3 start = Xform().LocalPosition();
    JewelHand* hand = JewelHand::Of(*this);
    const Vec3 target = hand ? hand->GetCurrentJewelLocalPositonInHand() : start;
    const Vec3 delta = target - start;
    const Vec3 startRotate = Xform().Euler();
    const float r = withRandomRotate ? GetScene().Rng().Range(-kRandomSpin, kRandomSpin) : 0.0f;
    float t = 0;
    bool layerChanged = false;
    while (t < animationHandCollectTime) {
        t = std::min(t + DeltaTime(), animationHandCollectTime);
        const float u = t / animationHandCollectTime;
        Xform().SetLocalScale(scaleToPlaceHandCollectCurve.Evaluate(u) * startScale);
        const float s = speedToPlaceHandCollectCurve.Evaluate(u);
        Xform().SetLocalPosition(start + delta * s);
        Xform().SetEuler({startRotate.x, Xform().Euler().y + s * r, startRotate.z});
        if (u > kLayerSwitchAt && !layerChanged) {
            SetLayerThroughtWall();
            layerChanged = true;
        }
        co_await NextFrame{};
    }
}

void JewelController::SetLayers(const char* layer) {
    Owner().SetLayer(layer);
    if (SceneObject* mesh = thisMesh.Get()) mesh->SetLayer(layer);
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
    Owner().SetActive(false);
}

}  // namespace lootline
