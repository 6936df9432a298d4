// The thief's body. For now only the two operations the round flow calls.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class ThiefController : public Component {
    LOOTLINE_TYPE(ThiefController)

    void OnStart() override;

    // The camera's opening move asks the thief to stretch its arm.
    void HandToForward();

private:
    void Idle();  // GameStart and GameOver
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
