/*
 * Runs an officer as a small state machine driven by distance to the hand. OnUpdate hands each
 * frame to UpdateIdle or UpdateFollowing, which ask SetCurrentState for a change; that one place
 * stops or frees the agent, fires the animation trigger and, on an arrest, loses the round. The
 * round's events frame this: Restart brings back the start pose and Idle, TurnOff halts the
 * officer. The `isEnabled` flag gates the updates, while `currentState` survives TurnOff until the
 * next Restart.
 */
#include "game/police/PoliceController.h"

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void PoliceController::Describe(TypeBuilder<PoliceController>& t) {
    t.Field("thisGameObject", &PoliceController::thisGameObject);
    t.Field("showDistance", &PoliceController::showDistance).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("arestDistance", &PoliceController::arestDistance).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("thisAnimator", &PoliceController::thisAnimator);
}

void PoliceController::OnStart() {
    // The pose is taken on the first frame, and Restart returns to it every round.
    startPosition = Xform().Position();
    startEulerAngle = Xform().Euler();
    SceneObject* officer = thisGameObject.Get();
    currentNavMeshAgent = officer ? officer->GetComponent<NavAgent>() : nullptr;
    // Must follow the agent lookup above, because SetStopped does nothing while
    // currentNavMeshAgent is empty.
    SetStopped(true);
    if (!officer || !currentNavMeshAgent || !thisAnimator)
        GetLog().WarnOnce("police:incomplete:" + OwnerName(),
                          "officer \"" + OwnerName() + "\" has no " +
                              (!officer ? "officer object" : !currentNavMeshAgent ? "navigation agent" : "animator") +
                              ": it does what it can without");
    Round& round = Round::Of(*this);
    RoundHost* m = round.Host();
    hand = m ? m->Hand() : nullptr;
    subscriptions.Add<&PoliceController::Restart>(round.OnGameStart, this);
    subscriptions.Add<&PoliceController::TurnOff>(round.OnGameOver, this);
    subscriptions.Add<&PoliceController::TurnOff>(round.OnEndRound, this);
}

void PoliceController::SetStopped(bool value) {
    if (NavAgent* agent = currentNavMeshAgent.Get()) agent->SetStopped(value);
}

void PoliceController::SetTrigger(const char* trigger) {
    if (Animator* a = thisAnimator.Get()) a->SetTrigger(trigger);
}

void PoliceController::SetCurrentState(PoliceState v) {
    // Asking for the current state again has no effect, so triggers and trace entries come only
    // with real changes.
    if (v == currentState) return;
    switch (v) {
        case PoliceState::Idle:
            SetStopped(true);
            SetTrigger("Idle");
            break;
        case PoliceState::Following:
            SetStopped(false);
            SetTrigger("Follow");
            break;
        case PoliceState::Arest: {
            SetStopped(true);
            // Cleared before LoseRound, so whatever runs inside that call already sees a disabled
            // officer.
            isEnabled = false;
            SetTrigger("Punch");
            Round& round = Round::Of(*this);
            RoundHost* m = round.Host();
            if (HandController* h = m ? m->Hand() : nullptr) h->Arest(true, this);
            round.LoseRound();
            break;
        }
    }
    // Stored after the side effects: while the GameOver above runs, the officer still follows.
    currentState = v;
    // For an arrest this entry is written after LoseRound returns, so it follows whatever that
    // call traced.
    GetScene().GetTrace().Write(
        events::officerState,
        Json{{"name", OwnerName()}, {"state", EnumTableOf(static_cast<PoliceState*>(nullptr)).NameOf(static_cast<int32_t>(v))}});
}

void PoliceController::OnUpdate() {
    if (!isEnabled) return;
    SceneObject* officer = thisGameObject.Get();
    const HandController* target = hand.Get();
    // Without an officer object or a hand there is nothing to measure, and the state stays as it
    // is.
    if (!officer || !target) return;
    const Vec3 handPosition = target->Xform().Position();
    if (currentState == PoliceState::Following) {
        UpdateFollowing(*officer, handPosition);
    } else if (currentState == PoliceState::Idle) {
        UpdateIdle(*officer, *target, handPosition);
    }
}

void PoliceController::UpdateFollowing(SceneObject& officer, Vec3 handPosition) {
    if (NavAgent* agent = currentNavMeshAgent.Get()) agent->SetDestination(handPosition);
    officer.Xform().LookAt({handPosition.x, 0, handPosition.z});
    const Vec3 o = officer.Xform().Position();
    // The officer's height is replaced by the hand's, so only x and z count: officer at (0, 0, 0)
    // and hand at (3, 2, 4) gives 5. Both limits are inclusive: at exactly showDistance the chase
    // goes on, at exactly arestDistance the arrest happens.
    const float d = glm::length(handPosition - Vec3(o.x, handPosition.y, o.z));
    if (d > showDistance) {
        SetCurrentState(PoliceState::Idle);
    } else if (d <= arestDistance) {
        SetCurrentState(PoliceState::Arest);
    }
}

void PoliceController::UpdateIdle(SceneObject& officer, const HandController& target, Vec3 handPosition) {
    const Vec3 o = officer.Xform().Position();
    const float d = glm::length(handPosition - Vec3(o.x, o.y + handPosition.y, o.z));
    if (d > showDistance) return;
    // The ray aims at the hand's real position, height included. The chase starts only if the
    // collider it hits belongs to the hand's own object; a miss or a hit on something else leaves
    // the officer idle.
    const auto hit = Physics::Of(*this).CastRay(o, Normalized(handPosition - o));
    if (hit && hit->collider && &hit->collider->Owner() == &target.Owner()) SetCurrentState(PoliceState::Following);
}

void PoliceController::Restart() {
    Xform().SetPosition(startPosition);
    Xform().SetEuler(startEulerAngle);
    // An officer frozen in a chase or after an arrest still holds that state, and this clears it.
    // One already idle passes through without a new trigger.
    SetCurrentState(PoliceState::Idle);
    isEnabled = true;
}

// Leaves currentState alone, so PoliceRangeView can still show the ring of an officer that had
// noticed the hand.
void PoliceController::TurnOff() {
    SetStopped(true);
    isEnabled = false;
}

// Replaces the hand found in OnStart; with null, OnUpdate does nothing.
void PoliceController::SetHandTarget(HandController* inHand) { hand = inHand; }

void PoliceController::DrawGizmos(std::vector<GizmoSphere>& out) const {
    const SceneObject* officer = thisGameObject.Get();
    // Falls back to this component's own position when no officer object is set.
    const Vec3 c = (officer ? officer->Xform().Position() : Xform().Position()) + Vec3(0, kGizmoHeight, 0);
    out.push_back({c, showDistance, kShowColor});
    out.push_back({c, arestDistance, kArestColor});
}

}  // namespace lootline
