/*
 * Builds the pose that drawing and point conversions share from a camera's settings and its
 * object's transform. It is computed afresh on each call, so a moved object or resized target
 * needs no refresh. Enabling and disabling keep the render registry's list in step.
 */
#include "engine/render/Camera.h"

#include "engine/render/RenderRegistry.h"

#include "engine/scene/Scene.h"

namespace lootline {

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView).Above(0).Below(180).Unit("degrees");
    t.Field("nearClip", &Camera::nearClip).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("farClip", &Camera::farClip).AtMost(kMaxPosition).Above(0).Unit("units");
    t.Field("viewportRect", &Camera::viewportRect);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("clearColor", &Camera::clearColor);
    t.Field("depth", &Camera::depth);
    t.Field("targetTexture", &Camera::targetTexture);
}

CameraPose Camera::Pose() const {
    CameraPose p;
    p.position = Xform().Position();
    p.rotation = Xform().Rotation();
    p.fieldOfView = fieldOfView;
    p.nearClip = nearClip;
    // The field limits bound each clip distance alone, so far may lie below near: near 0.3 with
    // far 0.1 gives 0.3003.
    p.farClip = std::max(farClip, nearClip * 1.001f);
    float w = 540, h = 960;
    if (targetTexture) {
        w = static_cast<float>(targetTexture->width);
        h = static_cast<float>(targetTexture->height);
    } else if (HasScene()) {
        w = static_cast<float>(GetScene().Input().ScreenWidth());
        h = static_cast<float>(GetScene().Input().ScreenHeight());
    }
    // Here z and w are width and height: {0.5, 0, 0.5, 1} on 540 x 960 starts at x 270, 270 wide.
    p.pixels = {viewportRect.x * w, viewportRect.y * h, viewportRect.z * w, viewportRect.w * h};
    return p;
}

Camera* Camera::Main(const Scene& scene) {
    Camera* best = nullptr;
    for (Camera* c : scene.FindAll<Camera>()) {
        if (!c->Enabled() || c->targetTexture) continue;
        // Strictly less, so among equal depths the first one found stays.
        if (best == nullptr || c->depth < best->depth) best = c;
    }
    return best;
}

void Camera::OnEnable() { RenderRegistry::Enter(*this); }
void Camera::OnDisable() { RenderRegistry::Leave(*this); }

}  // namespace lootline
