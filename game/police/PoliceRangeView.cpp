#include "game/police/PoliceRangeView.h"

#include <cmath>

#include "game/police/PoliceController.h"
#include "game/round/Round.h"

namespace lootline {

void PoliceRangeView::Describe(TypeBuilder<PoliceRangeView>& t) {
    t.Field("police", &PoliceRangeView::police).Required();
    t.Field("line", &PoliceRangeView::line).Required();
    t.Field("idleColor", &PoliceRangeView::idleColor);
    t.Field("alarmColor", &PoliceRangeView::alarmColor);
    t.Field("height", &PoliceRangeView::height).Within(kMaxSize).Unit("units");
}

std::vector<Vec3> PoliceRangeView::Ring(Vec3 centre, float radius, float left, float right, float y) {
    std::vector<Vec3> out;
    if (!(radius > 0) || !(left < right)) return out;
    // The circle as a polygon, clipped against x >= left and x <= right in turn: the clipped
    // circle is still one convex loop, running along a wall's face where the circle passes it.
    std::vector<Vec3> poly;
    poly.reserve(kSegments + 4);
    constexpr float kTwoPi = 6.28318530718f;
    for (int k = 0; k < kSegments; ++k) {
        const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(kSegments);
        poly.push_back({centre.x + radius * std::sin(a), y, centre.z + radius * std::cos(a)});
    }
    const auto clip = [](const std::vector<Vec3>& in, float edge, float side) {
        std::vector<Vec3> kept;
        const size_t n = in.size();
        for (size_t k = 0; k < n; ++k) {
            const Vec3 a = in[k], b = in[(k + 1) % n];
            const float da = side * (a.x - edge), db = side * (b.x - edge);
            if (da >= 0) kept.push_back(a);
            if ((da >= 0) != (db >= 0)) {
                const float t = da / (da - db);
                kept.push_back({edge, a.y, a.z + (b.z - a.z) * t});
            }
        }
        return kept;
    };
    poly = clip(poly, left, 1.0f);
    poly = clip(poly, right, -1.0f);
    if (poly.size() < 3) return out;
    out = poly;
    out.push_back(poly.front());
    return out;
}

void PoliceRangeView::OnAfterUpdate() {
    LineRenderer* ring = &*line;
    // A reference answers none once its officer is destroyed.
    const PoliceController* officer = police.Get();
    if (!officer) {
        ring->SetEnabled(false);
        return;
    }
    const bool alarm = officer->CurrentState() != PoliceState::Idle;
    // A won or lost round stops every officer; only one that has seen the hand keeps its ring.
    ring->SetEnabled(officer->IsEnabled() || alarm);
    const SceneObject* body = officer->thisGameObject.Get();
    const Vec3 c = body ? body->Xform().Position() : officer->Xform().Position();
    const Round& round = Round::Of(*this);
    const float halfWall = round.WallWidth() / 2;
    const float left = round.leftBorder + halfWall, right = round.rightBorder - halfWall;
    if (c != shownCentre || officer->showDistance != shownRadius || left != shownLeft || right != shownRight) {
        ring->useWorldSpace = true;
        ring->SetPositions(Ring(c, officer->showDistance, left, right, c.y + height));
        shownCentre = c;
        shownRadius = officer->showDistance;
        shownLeft = left;
        shownRight = right;
    }
    if (shownAlarm != (alarm ? 1 : 0)) {
        const Color colour = alarm ? alarmColor : idleColor;
        ring->colorGradient = {ColorKey{0, colour}, ColorKey{1, colour}};
        shownAlarm = alarm ? 1 : 0;
    }
}

}  // namespace lootline
