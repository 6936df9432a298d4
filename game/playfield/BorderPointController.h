// A play-border marker beside a side wall. Its behaviour arrives with the borders and side
// walls.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class BorderPointController : public Component {
    LOOTLINE_TYPE(BorderPointController)
};

}  // namespace lootline
