// The score arrow. For now only its hook into the next round start.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class ArrowController : public Component {
    LOOTLINE_TYPE(ArrowController)

    void OnStart() override;
    void OnDestroy() override;

private:
    void ThisDestroy();  // GameStart
};

}  // namespace lootline
