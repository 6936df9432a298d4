// A perspective camera on a scene object: it looks along the object's forward (+z) axis. It draws
// into the screen, inside `viewportRect` (fractions of the screen: x, y, width, height from the
// bottom-left), or into `targetTexture` when it has one. Cameras draw by ascending `depth`.
//
// Conversions: screen points are pixels from the bottom-left of the screen (of the target
// texture for a camera that has one), viewport points 0..1 across the camera's rectangle; the z
// of either is the distance in world units in front of the camera. The screen size is the
// scene's (InputState).
#pragma once

#include <memory>

#include "engine/render/CameraMath.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"

namespace lootline {

class Scene;

class Camera : public Component {
    LOOTLINE_TYPE(Camera)
public:
    // Listed for the render frame while active and enabled (RenderRegistry).
    void OnEnable() override;
    void OnDisable() override;
    float fieldOfView = 60;  // vertical, degrees, (0, 180)
    float nearClip = 0.3f;   // units, > 0
    float farClip = 1000;    // units, > nearClip
    Vec4 viewportRect{0, 0, 1, 1};
    Color backgroundColor{0.18f, 0.2f, 0.26f, 1};
    bool clearColor = true;  // false: draw over what earlier cameras drew
    int32_t depth = 0;
    std::shared_ptr<RenderTexture> targetTexture;

    const std::shared_ptr<RenderTexture>& TargetTexture() const { return targetTexture; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { targetTexture = std::move(t); }

    // The pose as the renderer sees it now: transform, lens and pixel rectangle.
    CameraPose Pose() const;
    float PixelWidth() const { return Pose().pixels.width; }
    float PixelHeight() const { return Pose().pixels.height; }

    Vec3 WorldToScreen(Vec3 world) const { return Pose().WorldToScreen(world); }
    Vec3 ScreenToWorld(Vec3 screen) const { return Pose().ScreenToWorld(screen); }
    Vec3 WorldToViewport(Vec3 world) const { return Pose().WorldToViewport(world); }
    Vec3 ViewportToWorld(Vec3 viewport) const { return Pose().ViewportToWorld(viewport); }
    Ray ScreenRay(Vec2 screen) const { return Pose().ScreenRay(screen); }

    // The camera drawing to the screen with the lowest depth (active and enabled), or null.
    static Camera* Main(const Scene& scene);
};

}  // namespace lootline
