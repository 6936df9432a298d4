// The puff left where a lost jewel vanishes: it swells to `endScale` over `lifeTime` and then
// removes its own object, so nothing piles up round after round.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class BumpEffect : public Component {
    LOOTLINE_TYPE(BumpEffect)

    float lifeTime = 0.6f;  // [s] of the swell; 0: at its end scale at once
    float endScale = 2;     // factor on the starting scale at the end

    void OnStart() override;
    Routine Play();
};

}  // namespace lootline
