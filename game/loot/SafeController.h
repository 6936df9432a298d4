// The safe. For now only the operations the round flow calls on it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class SafeController : public Component {
    LOOTLINE_TYPE(SafeController)

    void OnStart() override;

    // Right after GameStart: the safe fills itself with jewels.
    void CollectJewel();

private:
    void ResetState();             // GameStart
    void CollectAllJewelInHnad();  // EndRound
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
