// A jewel in the level or in the safe. For now only the operation the hand calls when it touches
// one; its catalogue, bob and flights arrive with the jewels.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class JewelController : public Component {
    LOOTLINE_TYPE(JewelController)

    // Takes the jewel: the hand's touch passes false, the safe's hand-over true.
    void Collect(bool withRandomRotate);
};

}  // namespace lootline
