// The touch surface. For now only the switches the round flow pulls.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class InputController : public Component {
    LOOTLINE_TYPE(InputController)

    void OnStart() override;

    // The end of the camera's opening move: the surface starts taking touches.
    void EnableInutController();

private:
    void StartRound();  // GameStart
    void Stop();        // GameOver and EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
