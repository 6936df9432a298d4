// A police officer. For now only its hooks into the round start and end.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class PoliceController : public Component {
    LOOTLINE_TYPE(PoliceController)

    void OnStart() override;
    void OnDestroy() override;

private:
    void Restart();  // GameStart
    void TurnOff();  // GameOver and EndRound
};

}  // namespace lootline
