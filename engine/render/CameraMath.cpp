/*
 * Projects points between world, viewport and screen, and builds the matching GL matrices. Screen
 * conversions go through viewport space, and both directions share one clamped field of view and
 * aspect, so a point in front of the camera survives the round trip.
 */
#include "engine/render/CameraMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace lootline {

namespace {
constexpr float kDegrees = 3.14159265358979f / 180;

// At 0 degrees the tangent is 0 and WorldToViewport would divide by it; near 180 it grows without
// bound.
float SafeFov(float fov) { return std::clamp(fov, 0.01f, 179.9f); }
}  // namespace

Mat4 CameraPose::ViewMatrix() const {
    // The camera's frame looks along +z; GL eye space looks along -z: mirror z after the inverse.
    const Mat4 world = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
    return glm::scale(Mat4(1.0f), Vec3{1, 1, -1}) * glm::inverse(world);
}

Mat4 CameraPose::ProjectionMatrix() const {
    const float n = std::max(nearClip, 1e-4f);
    // Equal clip distances would make the projection divide by zero.
    const float f = std::max(farClip, n * 1.001f);
    return glm::perspective(SafeFov(fieldOfView) * kDegrees, Aspect(), n, f);
}

Vec3 CameraPose::WorldToViewport(Vec3 world) const {
    const Vec3 local = glm::inverse(rotation) * (world - position);
    const float t = std::tan(SafeFov(fieldOfView) * kDegrees * 0.5f);
    // Points behind the camera mirror through it, as perspective does; z keeps the sign.
    const float z = std::abs(local.z) < 1e-12f ? 1e-12f : local.z;
    // With 90 degrees and aspect 1, t is 1: local (1, 0, 2) gives nx 0.5, so viewport x 0.75.
    const float nx = local.x / (z * t * Aspect());
    const float ny = local.y / (z * t);
    return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, local.z};
}

Vec3 CameraPose::ViewportToWorld(Vec3 viewport) const {
    const float t = std::tan(SafeFov(fieldOfView) * kDegrees * 0.5f);
    const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
    // Width grows with distance, so z scales x and y too; at z 0 every viewport point lands on the
    // camera's position.
    const Vec3 local{nx * t * Aspect() * viewport.z, ny * t * viewport.z, viewport.z};
    return position + rotation * local;
}

Vec3 CameraPose::ScreenToViewport(Vec3 screen) const {
    // The floor keeps an empty rectangle from dividing by zero.
    return {(screen.x - pixels.x) / std::max(pixels.width, 1e-6f),
            (screen.y - pixels.y) / std::max(pixels.height, 1e-6f), screen.z};
}

Vec3 CameraPose::ViewportToScreen(Vec3 viewport) const {
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vec3 CameraPose::WorldToScreen(Vec3 world) const { return ViewportToScreen(WorldToViewport(world)); }

Vec3 CameraPose::ScreenToWorld(Vec3 screen) const { return ViewportToWorld(ScreenToViewport(screen)); }

Ray CameraPose::ScreenRay(Vec2 screen) const {
    // nearClip must be above 0: at 0 this point is the camera's position and the direction has no
    // length.
    const Vec3 nearPoint = ScreenToWorld({screen.x, screen.y, nearClip});
    return {nearPoint, Normalized(nearPoint - position)};
}

}  // namespace lootline
