// The recorded path of the arm. For now only its registration and the path clean-up it hooks
// into every round start.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "game/round/Round.h"

namespace lootline {

class PathManager : public Component {
    LOOTLINE_TYPE(PathManager)

    void OnCreate() override;
    void OnStart() override;

    // The live instance of the current round, or null.
    static PathManager* Instance() { return Round::CurrentInstance<PathManager>(); }

private:
    void ClearPath();  // GameStart

    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
