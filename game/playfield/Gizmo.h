// Authoring-view markers that the desktop game draws over the scene when it runs with --gizmos:
// translucent spheres, and lines on the floor. Components that have markers fill a list of them
// on request.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace lootline {

struct GizmoSphere {
    Vec3 center{0};
    float radius = 0;  // [units]
    Color color;       // alpha < 1: translucent
};

// A line through world points, drawn as a ribbon facing the camera.
struct GizmoLine {
    std::vector<Vec3> points;
    float width = 0.04f;  // [units]
    Color color;          // alpha < 1: translucent
};

}  // namespace lootline
