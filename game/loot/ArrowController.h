// The score arrow. For now only its hook into the next round start.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace lootline {

class ArrowController : public Component {
    LOOTLINE_TYPE(ArrowController)

    void OnStart() override;

private:
    void ThisDestroy();  // GameStart
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
