// A side wall. On its first frame (or as soon as the manager places its level) it tells the
// manager which side it stands for, and the play border on that side moves to the wall's world x.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

LOOTLINE_ENUM(WallType, Right = 0, Left = 1)

class WallController : public Component {
    LOOTLINE_TYPE(WallController)

    WallType type = WallType::Right;  // authored; in files the kind goes under "component"
    float zPos = 0;                   // [units] world z the wall is placed at
    float width = 1;                  // [units] thickness of the wall

    void OnStart() override;
    // Tells the manager which side this wall stands for (on its first frame, or when its level
    // is placed); the border on that side moves to the wall's world x.
    void Register();

    // Places the wall at world (XPos, 0, zPos).
    void SetXPos(float XPos);
    void SetCurrentType(WallType inType) { type = inType; }
    float Width() const { return width; }
};

}  // namespace lootline
