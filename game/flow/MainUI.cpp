/*
 * Exposes the screen events and the methods that invoke them to authored data, and registers the
 * component with the round. Each method here passes its event through InvokeTraced, which writes
 * the trace line and then runs the bound calls.
 */
#include "game/flow/MainUI.h"

#include "engine/scene/Scene.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void MainUI::Describe(TypeBuilder<MainUI>& t) {
    t.Field("FinishEvent", &MainUI::FinishEvent);
    t.Field("StartShowEvent", &MainUI::StartShowEvent);
    t.Field("StartHideEvent", &MainUI::StartHideEvent);
    t.Field("AwakeEvent", &MainUI::AwakeEvent);
    t.Field("StartEvent", &MainUI::StartEvent);
    t.Field("GameOverEvent", &MainUI::GameOverEvent);
    t.Method("StartShow", &MainUI::StartShow);
    t.Method("StartHide", &MainUI::StartHide);
    t.Method("OnMapGameOver", &MainUI::OnMapGameOver);
    t.Method("OnMapStart", &MainUI::OnMapStart);
    t.Method("OnMapFinish", &MainUI::OnMapFinish);
}

void MainUI::OnCreate() {
    Round& round = Round::Of(*this);
    // The older instance gives up its place first, so the newest one answers lookups, including
    // those made from AwakeEvent's bound calls.
    if (MainUI* old = round.Instance<MainUI>()) round.Unregister(*old);
    round.Register(*this);
    InvokeTraced(AwakeEvent, "AwakeEvent");
}

void MainUI::StartShow() {
    if (startIsShow) return;
    startIsShow = true;
    InvokeTraced(StartShowEvent, "StartShowEvent");
}

void MainUI::StartHide() {
    if (startIsHide) return;
    startIsHide = true;
    InvokeTraced(StartHideEvent, "StartHideEvent");
}

void MainUI::OnMapGameOver() { InvokeTraced(GameOverEvent, "GameOverEvent"); }

void MainUI::OnMapStart() { InvokeTraced(StartEvent, "StartEvent"); }

void MainUI::OnMapFinish() { InvokeTraced(FinishEvent, "FinishEvent"); }

void MainUI::InvokeTraced(AuthoredEvent& event, const char* name) {
    // Traced before invoking, so lines written by the bound calls come after this one; without a
    // scene the event still runs, untraced.
    if (HasScene()) GetScene().GetTrace().Write(events::MainUI, Json{{"invoked", name}});
    event.Invoke();
}

}  // namespace lootline
