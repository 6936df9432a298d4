// A police officer. Idle, it watches for the hand: within `showDistance` and with a free line of
// sight it starts to chase it on the navigation mesh; a chasing officer that gets within
// `arestDistance` (ground plane) arrests the hand and the round is lost; one that falls behind
// `showDistance` gives up and stands idle where it is. Every round start puts it back at its place;
// a won or lost round freezes it.
//
// Needs a navigation agent on `thisGameObject` and an animator with the triggers "Idle", "Follow"
// and "Punch"; without them it still watches and arrests, and one warning names the officer.
//
// Trace: "officerState" with `name` (the officer's object) and `state` on each change.
#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "game/playfield/Gizmo.h"

namespace lootline {

class HandController;

LOOTLINE_ENUM(PoliceState, Idle = 0, Following = 1, Arest = 2)

class PoliceController : public Component {
    LOOTLINE_TYPE(PoliceController)

    static constexpr float kGizmoHeight = 3.5f;  // [units] the range spheres' centre above the officer
    static constexpr Color kShowColor{0, 1, 0, 0.25f};
    static constexpr Color kArestColor{1, 0, 0, 0.25f};

    // ---- authored ----
    Ref<SceneObject> thisGameObject;  // carries the agent; distances and the ray start here
    float showDistance = 5;           // [units] notices the hand within, gives up beyond
    float arestDistance = 1;          // [units] arrests within; below showDistance
    Ref<Animator> thisAnimator;

    // ---- run time, read only from outside ----
    PoliceState CurrentState() const { return currentState; }
    bool IsEnabled() const { return isEnabled; }  // watching: from each round start to its end
    void SetCurrentState(PoliceState v);

    void OnStart() override;
    void OnUpdate() override;

    void Restart();  // GameStart
    void TurnOff();  // GameOver and EndRound
    void SetHandTarget(HandController* inHand);

    void DrawGizmos(std::vector<GizmoSphere>& out) const;

private:
    Ref<NavAgent> currentNavMeshAgent;
    PoliceState currentState = PoliceState::Idle;
    Ref<HandController> hand;
    bool isEnabled = true;
    Vec3 startPosition{0};
    Vec3 startEulerAngle{0};

    void SetStopped(bool value);
    void SetTrigger(const char* trigger);
    void UpdateFollowing(SceneObject& officer, Vec3 handPosition);
    void UpdateIdle(SceneObject& officer, const HandController& target, Vec3 handPosition);
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
