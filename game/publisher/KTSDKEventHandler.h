// Reports a level start to the publisher on its first frame and a finished level when the
// application quits, on its own, apart from the manager's per-round reports. A quit always
// reports a won level with score 0, whatever the round was doing.
#pragma once

#include <cstdint>

#include "engine/scene/Component.h"

namespace lootline {

class KTSDKEventHandler : public Component {
    LOOTLINE_TYPE(KTSDKEventHandler)

    void OnStart() override;
    void OnQuit() override;

private:
    void GameStart();
    void GameFinish(bool win);

    int32_t level = 1;  // run time: the level number it reports, never changed
};

}  // namespace lootline
