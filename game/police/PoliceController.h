// A police officer. For now only its hooks into the round start and end.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class PoliceController : public Component {
    LOOTLINE_TYPE(PoliceController)

    void OnStart() override;

private:
    void Restart();  // GameStart
    void TurnOff();  // GameOver and EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
