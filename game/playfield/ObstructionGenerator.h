// The obstacle registry the manager refers to. Its behaviour arrives with the obstacle rows.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class ObstructionGenerator : public Component {
    LOOTLINE_TYPE(ObstructionGenerator)
};

}  // namespace lootline
