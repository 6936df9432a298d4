/*
 * Passes the component's first frame and the application's quit on to its round's KTManager; the
 * log line is written first, so it appears even when no KTManager is live to take the report.
 */
#include "game/publisher/KTSDKEventHandler.h"

#include "engine/core/Log.h"
#include "game/publisher/KTManager.h"
#include "game/round/Round.h"

namespace lootline {

void KTSDKEventHandler::Describe(TypeBuilder<KTSDKEventHandler>&) {}

void KTSDKEventHandler::OnStart() { GameStart(); }

void KTSDKEventHandler::OnQuit() { GameFinish(true); }

void KTSDKEventHandler::GameStart() {
    GetLog().Info("Start");
    if (Orvex::KTManager* k = Round::Of(*this).Instance<Orvex::KTManager>()) k->ReportGameStarted(level);
}

void KTSDKEventHandler::GameFinish(bool win) {
    GetLog().Info("Finish");
    if (Orvex::KTManager* k = Round::Of(*this).Instance<Orvex::KTManager>()) k->ReportGameFinished(win, 0);
}

}  // namespace lootline
