#include "game/loot/JewelManager.h"

#include "engine/scene/Scene.h"
#include "game/flow/Manager.h"

namespace lootline {

void JewelManager::Describe(TypeBuilder<JewelManager>&) {}

void JewelManager::OnCreate() {
    if (instance) {
        GetScene().Destroy(&Owner());
        return;
    }
    instance = this;
}

void JewelManager::OnStart() {
    // A duplicate waits for its destruction at the end of the frame without hooking in.
    if (Registered()) Manager::OnGameStart.Subscribe<&JewelManager::Clear>(this);
}

void JewelManager::OnDestroy() {
    if (Registered()) Manager::OnGameStart.Unsubscribe<&JewelManager::Clear>(this);
}

void JewelManager::ReturnInScene() {
    if (JewelManager* m = instance.Get()) m->ReturnInSceneLocal();
}

void JewelManager::ReturnInSceneLocal() {
    // Re-creating the recorded jewels at their places arrives with the loot record.
}

void JewelManager::Clear() {
    // Emptying the record and the finish display arrives with the loot record.
}

}  // namespace lootline
