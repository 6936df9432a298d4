/*
 * Offers the marker's radius as an authored field, limited to 0..kMaxSize, and adds one sphere at
 * the object's world position on request.
 */
#include "game/playfield/BorderPointController.h"

#include "engine/scene/Transform.h"

namespace lootline {

void BorderPointController::Describe(TypeBuilder<BorderPointController>& t) {
    t.Field("radiusPoint", &BorderPointController::radiusPoint).AtMost(kMaxSize).AtLeast(0).Unit("units");
}

void BorderPointController::DrawGizmos(std::vector<GizmoSphere>& out) const {
    out.push_back({Xform().Position(), radiusPoint, kGizmoColor});
}

}  // namespace lootline
