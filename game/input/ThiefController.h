// The thief's body. For now only the two operations the round flow calls.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class ThiefController : public Component {
    LOOTLINE_TYPE(ThiefController)

    void OnStart() override;
    void OnDestroy() override;

    // The camera's opening move asks the thief to stretch its arm.
    void HandToForward();

private:
    void Idle();  // GameStart and GameOver
};

}  // namespace lootline
