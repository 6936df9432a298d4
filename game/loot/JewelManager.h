// The keeper of the round's loot record. For now its registration, the retry's put-back that the
// manager calls, and its hook into the round start.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class JewelManager : public Component {
    LOOTLINE_TYPE(JewelManager)

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    // Puts the jewels taken in the lost round back; nothing without a live instance.
    static void ReturnInScene();
    static JewelManager* Instance() { return instance.Get(); }

    void ReturnInSceneLocal();

private:
    void Clear();  // GameStart

    bool Registered() const { return instance.Get() == this; }
    static inline Ref<JewelManager> instance;
};

}  // namespace lootline
