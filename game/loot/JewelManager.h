// The keeper of the round's loot record. For now its registration, the retry's put-back that the
// manager calls, and its hook into the round start.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "game/round/Round.h"

namespace lootline {

class JewelManager : public Component {
    LOOTLINE_TYPE(JewelManager)

    void OnCreate() override;
    void OnStart() override;

    // Puts the jewels taken in the lost round back; nothing without a live instance.
    static void ReturnInScene();
    // The live instance of the current round, or null.
    static JewelManager* Instance() { return Round::CurrentInstance<JewelManager>(); }

    void ReturnInSceneLocal();

private:
    void Clear();  // GameStart

    bool Registered() const;
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
