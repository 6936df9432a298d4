// The maths of a perspective camera, apart from any scene: view and projection matrices and the
// conversions between world, viewport and screen. Screen positions are pixels from the
// bottom-left corner of the screen (or of the render texture the camera draws into); viewport
// positions run 0..1 across the camera's own rectangle. The z of a screen or viewport point is
// its distance in world units in front of the camera, along the camera's forward axis.
#pragma once

#include "engine/core/Math.h"

namespace lootline {

// A rectangle in pixels, from the bottom-left.
struct ViewRect {
    float x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
};

struct CameraPose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};   // the camera looks along its +z, +y up
    float fieldOfView = 60;      // vertical, degrees, in (0, 180)
    float nearClip = 0.3f;       // world units, > 0
    float farClip = 1000;        // world units, > nearClip
    ViewRect pixels{0, 0, 540, 960};  // where on the screen it draws

    float Aspect() const { return pixels.height > 0 ? pixels.width / pixels.height : 1; }
    Vec3 Forward() const { return rotation * kForward; }

    // World to GL eye space (which looks down -z).
    Mat4 ViewMatrix() const;
    // GL clip space, depth -1..1.
    Mat4 ProjectionMatrix() const;

    // (pixels x, pixels y, distance in front).
    Vec3 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec3 screen) const;
    // (0..1, 0..1, distance in front).
    Vec3 WorldToViewport(Vec3 world) const;
    Vec3 ViewportToWorld(Vec3 viewport) const;
    Vec3 ScreenToViewport(Vec3 screen) const;
    Vec3 ViewportToScreen(Vec3 viewport) const;
    // From the near plane through the pixel, outwards.
    Ray ScreenRay(Vec2 screen) const;
};

}  // namespace lootline
