#include "game/arm/PathManager.h"

#include "game/flow/Manager.h"

namespace lootline {

void PathManager::Describe(TypeBuilder<PathManager>&) {}

void PathManager::OnCreate() { instance = this; }

void PathManager::OnStart() { Manager::OnGameStart.Subscribe<&PathManager::ClearPath>(this); }

void PathManager::OnDestroy() { Manager::OnGameStart.Unsubscribe<&PathManager::ClearPath>(this); }

void PathManager::ClearPath() {
    // Emptying the line or the segments and the distance samples arrives with the path recording.
}

}  // namespace lootline
