#include "game/arm/PathManager.h"

namespace lootline {

void PathManager::Describe(TypeBuilder<PathManager>&) {}

void PathManager::OnCreate() {
    // The one created last is the instance.
    Round& round = Round::Of(*this);
    if (PathManager* old = round.Instance<PathManager>()) round.Unregister(*old);
    round.Register(*this);
}

void PathManager::OnStart() { subscriptions.Add<&PathManager::ClearPath>(Round::Of(*this).OnGameStart, this); }

void PathManager::ClearPath() {
    // Emptying the line or the segments and the distance samples arrives with the path recording.
}

}  // namespace lootline
