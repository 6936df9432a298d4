// Shows an officer's watch range on the floor during play: a ring of radius `showDistance`
// round the officer, cut off at the inner faces of the side walls so that it never lies over
// them, soft while the officer watches and in the alarm colour while it follows (and after it has
// made an arrest). The ring is read from the officer's own fields every frame, so a changed range
// shows at once; it only draws, and changes nothing of what the officer does.
//
// Sets the points and colour of a line renderer (world space); a won round hides the ring of
// every officer still watching.
#pragma once

#include <vector>

#include "engine/render/LineRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class PoliceController;

class PoliceRangeView : public Component {
    LOOTLINE_TYPE(PoliceRangeView)

    static constexpr int kSegments = 72;  // points round the full circle

    // ---- authored ----
    Ref<PoliceController> police;   // whose range is shown
    Ref<LineRenderer> line;         // draws the ring; its points and colours are set here
    Color idleColor{1, 0.72f, 0.12f, 0.8f};  // watching: amber, reads on light and dark floors
    Color alarmColor{1, 0.1f, 0.08f, 0.95f};  // following or arrested
    float height = 0.03f;           // [units] above the officer's feet, just over the floor

    void OnAfterUpdate() override;

    // The ring round `centre` (ground plane) of `radius`, cut to the strip between `left` and
    // `right` (world x): a closed loop, first point repeated last; empty when nothing is left.
    static std::vector<Vec3> Ring(Vec3 centre, float radius, float left, float right, float y);

private:
    Vec3 shownCentre{0};
    float shownRadius = -1, shownLeft = 0, shownRight = 0;
    int shownAlarm = -1;
};

}  // namespace lootline
