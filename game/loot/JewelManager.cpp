#include "game/loot/JewelManager.h"

#include "engine/scene/Scene.h"

namespace lootline {

void JewelManager::Describe(TypeBuilder<JewelManager>&) {}

void JewelManager::OnCreate() {
    if (!Round::Of(*this).Register(*this)) GetScene().Destroy(&Owner());
}

void JewelManager::OnStart() {
    // A duplicate waits for its destruction at the end of the frame without hooking in.
    if (Registered()) subscriptions.Add<&JewelManager::Clear>(Round::Of(*this).OnGameStart, this);
}

bool JewelManager::Registered() const { return Round::Of(*this).Instance<JewelManager>() == this; }

void JewelManager::ReturnInScene() {
    if (JewelManager* m = Instance()) m->ReturnInSceneLocal();
}

void JewelManager::ReturnInSceneLocal() {
    // Re-creating the recorded jewels at their places arrives with the loot record.
}

void JewelManager::Clear() {
    // Emptying the record and the finish display arrives with the loot record.
}

}  // namespace lootline
