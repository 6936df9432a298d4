/*
 * Fills the safe, gathers its jewels into a list and hands them over after a win. CollectJewel has
 * to run before the round ends, since the hand-over goes through the list it builds and not
 * through the safe's children. The filled flag is cleared only when EndRound fires, so until then
 * further calls keep the same jewels.
 */
#include "game/loot/SafeController.h"

#include <string>

#include "engine/scene/Scene.h"
#include "game/loot/JewelController.h"
#include "game/loot/JewelInSafePlace.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void SafeController::Describe(TypeBuilder<SafeController>& t) {
    t.Field("thisCollider", &SafeController::thisCollider).Required();
    t.Field("thisAnimator", &SafeController::thisAnimator);
    t.Field("firstClip", &SafeController::firstClip);
    t.Field("secondClip", &SafeController::secondClip);
    t.Method("CollectJewel", &SafeController::CollectJewel);
}

void SafeController::OnStart() {
    Round& round = Round::Of(*this);
    subscriptions.Add<&SafeController::ResetState>(round.OnGameStart, this);
    subscriptions.Add<&SafeController::CollectAllJewelInHnad>(round.OnEndRound, this);
}

void SafeController::GenerateJewels() {
    if (isGeneratedJewel) return;
    isGeneratedJewel = true;
    // Inactive markers too: an earlier fill switched them off.
    const std::vector<JewelInSafePlace*> places = Owner().GetComponentsInChildren<JewelInSafePlace>(true);
    if (places.empty())
        GetLog().WarnOnce("safe:no-places:" + OwnerName(),
                          "safe \"" + OwnerName() +
                              "\" has no jewel places below it: it fills with nothing, and a win still opens it");
    for (JewelInSafePlace* place : places) {
        place->GenerateJewel(&Xform());
        // The jewel hangs under the safe's transform, not under the marker, so switching the
        // marker off does not hide it.
        place->Owner().SetActive(false);
    }
}

void SafeController::CollectJewel() {
    GenerateJewels();
    for (JewelController* jewel : Owner().GetComponentsInChildren<JewelController>(false)) {
        bool listed = false;
        // On a retry the kept jewels are found again; this search stops them from being listed,
        // and handed over, twice.
        for (const auto& j : jewels) listed = listed || j.Get() == jewel;
        if (!listed) jewels.emplace_back(jewel);
        jewel->SetLayerDefault();
        jewel->SetInMapSceneProperty(false);
    }
}

void SafeController::ResetState() {
    thisCollider->isTrigger = true;
    if (Animator* a = thisAnimator.Get()) a->SetTrigger("Reset");
}

void SafeController::CollectAllJewelInHnad() {
    thisCollider->isTrigger = false;
    isGeneratedJewel = false;
    StartRoutine(CollectInHand());
}

Routine SafeController::CollectInHand() {
    if (Animator* a = thisAnimator.Get()) a->SetTrigger("Open");
    // A missing clip counts as 0: lengths of 0.4 and 0.6 s give a wait of 1 s.
    const float open = (firstClip ? firstClip->Length() : 0.0f) + (secondClip ? secondClip->Length() : 0.0f);
    co_await Seconds{open};
    int count = 0;
    for (size_t i = 0; i < jewels.size(); ++i) {
        if (JewelController* jewel = jewels[i].Get()) {
            jewel->Collect(true);
            ++count;
        }
        // Waited for a vanished jewel too, though it is not counted: 10 entries take 0.3 s.
        co_await Seconds{kJewelInterval};
    }
    jewels.clear();
    GetScene().GetTrace().Write(events::safeHandOver, Json{{"count", count}});
    co_await Seconds{kAfterHandOver};
    // Reached with an empty list as well, so the round goes on after a safe without jewels.
    if (RoundHost* m = Round::Of(*this).Host()) m->AllJewelFromSafeCollect();
}

}  // namespace lootline
