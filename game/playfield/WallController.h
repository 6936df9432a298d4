// A side wall: the manager keeps its template and the level's two walls. Its behaviour arrives
// with the borders and side walls.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class WallController : public Component {
    LOOTLINE_TYPE(WallController)
};

}  // namespace lootline
