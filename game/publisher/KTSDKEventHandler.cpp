#include "game/publisher/KTSDKEventHandler.h"

#include "engine/core/Log.h"
#include "game/publisher/KTManager.h"

namespace lootline {

void KTSDKEventHandler::Describe(TypeBuilder<KTSDKEventHandler>&) {}

void KTSDKEventHandler::OnStart() { GameStart(); }

void KTSDKEventHandler::OnQuit() { GameFinish(true); }

void KTSDKEventHandler::GameStart() {
    GetLog().Info("Start");
    Orvex::KTManager::OnGameStarted(level);
}

void KTSDKEventHandler::GameFinish(bool win) {
    GetLog().Info("Finish");
    Orvex::KTManager::OnGameFinished(win, 0);
}

}  // namespace lootline
