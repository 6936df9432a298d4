/*
 * Sets the camera's vertical field of view from the screen's shape. The value is worked out each
 * time from the one saved in OnStart, not from the camera's current one, so widening does not
 * build up.
 */
#include "game/camera/AspectFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace lootline {

void AspectFraming::Describe(TypeBuilder<AspectFraming>& t) {
    t.Field("minHorizontalFieldOfView", &AspectFraming::minHorizontalFieldOfView);
}

float AspectFraming::FieldOfViewFor(float authoredVertical, float minHorizontal, float aspect) {
    // Written as negated comparisons so that NaN also falls back to the authored value.
    if (!(aspect > 0) || !(minHorizontal > 0) || !(minHorizontal < 180)) return authoredVertical;
    constexpr float kRad = 3.14159265f / 180;
    // Half angles relate through their tangents: 29 degrees across at aspect 0.5 needs about 54.7
    // degrees vertically.
    const float needed = 2 * std::atan(std::tan(minHorizontal * kRad / 2) / aspect) / kRad;
    // Short of a straight angle: a sliver of a screen would otherwise ask for a lens that no
    // projection has.
    return std::clamp(needed, authoredVertical, std::max(authoredVertical, 150.0f));
}

void AspectFraming::OnStart() {
    // Must come before the first Frame, which overwrites this field.
    if (const Camera* camera = Owner().GetComponent<Camera>()) authored_ = camera->fieldOfView;
    Frame();
}

void AspectFraming::OnUpdate() { Frame(); }

void AspectFraming::Frame() {
    Camera* camera = Owner().GetComponent<Camera>();
    const InputState& screen = GetScene().Input();
    if (!camera || screen.ScreenHeight() <= 0) return;
    const float aspect = static_cast<float>(screen.ScreenWidth()) / static_cast<float>(screen.ScreenHeight());
    camera->fieldOfView = FieldOfViewFor(authored_, minHorizontalFieldOfView, aspect);
}

}  // namespace lootline
