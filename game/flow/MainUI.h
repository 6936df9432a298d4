// The screen-flow hooks: six authored events that the screens bind to. The code never builds a
// screen; it only says when one should change. Each event invoked is written to the trace as
// {"event":"MainUI","invoked":"<event name>"}.
//
// The start screen is shown at most once and hidden at most once in the life of a MainUI: the
// flag is set before the event is invoked, so a StartShow or StartHide from within its own bound
// calls does nothing, and neither flag is ever cleared.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/AuthoredEvent.h"
#include "game/round/Round.h"

namespace lootline {

class MainUI : public Component {
    LOOTLINE_TYPE(MainUI)

    // The MainUI created last in the current round; none once it is destroyed.
    static MainUI* Instanse() { return Round::CurrentInstance<MainUI>(); }

    AuthoredEvent FinishEvent;     // the won round is over: show the finish screen
    AuthoredEvent StartShowEvent;  // show the start screen
    AuthoredEvent StartHideEvent;  // hide the start screen
    AuthoredEvent AwakeEvent;      // the screens are being set up
    AuthoredEvent StartEvent;      // a start hook for bindings; no code invokes it
    AuthoredEvent GameOverEvent;   // the lost round is over: show the game-over screen

    void OnCreate() override;

    void StartShow();
    void StartHide();
    void OnMapGameOver();
    void OnMapStart();
    void OnMapFinish();

    // Invokes one of this component's events and traces it under `name`; the manager reports
    // through this.
    void InvokeTraced(AuthoredEvent& event, const char* name);

    bool StartIsShow() const { return startIsShow; }
    bool StartIsHide() const { return startIsHide; }

private:
    bool startIsShow = false;  // StartShowEvent has been invoked
    bool startIsHide = false;  // StartHideEvent has been invoked
};

}  // namespace lootline
