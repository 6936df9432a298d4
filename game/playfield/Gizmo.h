// Authoring-view markers: translucent spheres that the desktop game draws over the scene when it
// runs with --gizmos. Components that have markers fill a list of them on request.
#pragma once

#include "engine/core/Math.h"

namespace lootline {

struct GizmoSphere {
    Vec3 center{0};
    float radius = 0;  // [units]
    Color color;       // alpha < 1: translucent
};

}  // namespace lootline
