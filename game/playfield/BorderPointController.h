// A play-border marker for the authoring layout: its world x is the border the layout puts a side
// wall at. The game draws it as a translucent sphere when asked to show the authoring markers.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "game/playfield/Gizmo.h"

namespace lootline {

class BorderPointController : public Component {
    LOOTLINE_TYPE(BorderPointController)

    static constexpr Color kGizmoColor{0, 1, 0, 0.8f};

    float radiusPoint = 0.5f;  // [units] radius of the marker sphere

    void DrawGizmos(std::vector<GizmoSphere>& out) const;
};

}  // namespace lootline
