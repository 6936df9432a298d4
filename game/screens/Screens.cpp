#include "game/round/TraceEvents.h"
#include "game/screens/Screens.h"

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/flow/Manager.h"
#include "game/loot/ArrowController.h"
#include "game/loot/JewelManager.h"
#include "game/round/Round.h"

namespace lootline {

// ---- SteeringHint ----

void SteeringHint::Describe(TypeBuilder<SteeringHint>& t) {
    t.Field("text", &SteeringHint::text).Required();
}

const char* SteeringHint::HintForScene() const {
    const HandController* hand = Round::Of(*this).HostHand();
    return StyleOf(hand ? hand->GetCurrentInputType() : kDefaultStyle).hint;
}

void SteeringHint::OnStart() { Refresh(); }

void SteeringHint::Refresh() {
    text->SetText(HintForScene());
}

// ---- LootCounter ----

void LootCounter::Describe(TypeBuilder<LootCounter>& t) { t.Field("text", &LootCounter::text).Required(); }

// shown_ starts at -1, which no count equals, so this first pass writes the text even for 0
// jewels.
void LootCounter::OnStart() { OnUpdate(); }

// The record is the one count of the round's loot: jewels flown to the counter, those on the hand
// and the safe's. It is emptied at each round start, so the counter follows it by reading.
void LootCounter::OnUpdate() {
    const JewelManager* record = Round::Of(*this).Instance<JewelManager>();
    const int count = record ? static_cast<int>(record->jewels.size()) : 0;
    if (count == shown_) return;
    shown_ = count;
    text->SetText(std::to_string(count));
}

// ---- FinishSummary ----

void FinishSummary::Describe(TypeBuilder<FinishSummary>& t) {
    t.Field("valueText", &FinishSummary::valueText).Required();
    t.Field("jewelsText", &FinishSummary::jewelsText).Required();
    t.Field("valuePrefix", &FinishSummary::valuePrefix);
    t.Field("jewelsPrefix", &FinishSummary::jewelsPrefix);
}

void FinishSummary::OnEnable() {
    if (!HasScene()) return;
    const ArrowController* arrow = GetScene().FindFirst<ArrowController>();
    const long long value = arrow ? arrow->ShownValue() : 0;
    valueText->SetText(valuePrefix + std::to_string(value));
    const JewelManager* record = Round::Of(*this).Instance<JewelManager>();
    const int taken = record ? static_cast<int>(record->jewels.size()) : 0;
    jewelsText->SetText(jewelsPrefix + std::to_string(taken));
}

// ---- FinishSkip ----

void FinishSkip::Describe(TypeBuilder<FinishSkip>& t) {
    t.Field("hint", &FinishSkip::hint).Required();
    t.Field("hintDelay", &FinishSkip::hintDelay);
    t.Method("EndSkip", &FinishSkip::EndSkip);
}

void FinishSkip::OnStart() {
    Catch(false);
    ShowHint(false);
    Round& round = Round::Of(*this);
    subscriptions.Add<&FinishSkip::Arm>(round.OnEndRound, this);
    subscriptions.Add<&FinishSkip::Disarm>(round.OnGameStart, this);
    subscriptions.Add<&FinishSkip::Disarm>(round.OnGameOver, this);
}

void FinishSkip::Catch(bool on) {
    if (UiImage* image = Owner().GetComponent<UiImage>()) image->SetAcceptsPointer(on);
}

void FinishSkip::ShowHint(bool on) {
    if (hint->ActiveSelf() != on) hint->SetActive(on);
}

void FinishSkip::Arm() {
    armed_ = true;
    armedFor_ = 0;
    Catch(true);
}

void FinishSkip::OnUpdate() {
    if (!armed_ || hurried_) return;
    armedFor_ += DeltaTime();
    if (armedFor_ >= hintDelay) ShowHint(true);
}

void FinishSkip::Disarm() {
    armed_ = false;
    Catch(false);
    ShowHint(false);
    if (hurried_ && HasScene()) GetScene().SetHurry(false);
    hurried_ = false;
}

void FinishSkip::EndSkip() { Disarm(); }

void FinishSkip::OnPress(const PointerEvent&) {
    if (!armed_ || hurried_) return;
    hurried_ = true;
    ShowHint(false);
    GetScene().SetHurry(true);
    GetScene().GetTrace().Write(events::finishSkipped);
}

void FinishSkip::OnDestroy() {
    // The hurry is the scene's state and would outlast this component if it went in the middle of
    // a finish.
    if (hurried_ && HasScene()) GetScene().SetHurry(false);
}

// ---- RoundControls ----

void RoundControls::Describe(TypeBuilder<RoundControls>& t) {
    t.Method("RestartRound", &RoundControls::RestartRound);
    t.Method("NextRound", &RoundControls::NextRound);
    t.Method("StartRound", &RoundControls::StartRound);
}

// Looked up at each call, so no pointer to a manager is kept; without one the buttons do nothing.
Manager* RoundControls::FindManager() const { return HasScene() ? GetScene().FindFirst<Manager>() : nullptr; }

void RoundControls::RestartRound() {
    if (Manager* m = FindManager()) m->RestartRound();
}

void RoundControls::NextRound() {
    if (Manager* m = FindManager()) m->NextRound();
}

void RoundControls::StartRound() {
    if (Manager* m = FindManager()) m->StartRound();
}

}  // namespace lootline
