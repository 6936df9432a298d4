/*
 * Turns the screen's size into the factor between canvas and screen pixels and into the canvas's
 * extent, from which the layout below it starts. The extent is derived from the factor, so both
 * follow the same scale mode. Enabling a canvas lists it in the scene's UiSystem, and disabling it
 * takes it off.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"

namespace lootline {

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("referenceWidth", &Canvas::referenceWidth).Above(0).Unit("canvas px");
    t.Field("referenceHeight", &Canvas::referenceHeight).Above(0).Unit("canvas px");
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("order", &Canvas::order);
}

float Canvas::ScaleFor(Vec2 screen) const {
    if (screen.x <= 0 || screen.y <= 0 || referenceWidth <= 0 || referenceHeight <= 0) return 0;
    const float sx = screen.x / referenceWidth;
    const float sy = screen.y / referenceHeight;
    switch (scaleMode) {
        case CanvasScaleMode::MatchWidth: return sx;
        case CanvasScaleMode::MatchHeight: return sy;
        case CanvasScaleMode::FitInside: break;
    }
    // A 1080 x 2400 screen against 1080 x 1920 gives sx 1 and sy 1.25; taking 1 keeps the
    // reference layout on screen, and SizeFor then answers 1080 x 2400.
    return std::min(sx, sy);
}

Vec2 Canvas::SizeFor(Vec2 screen) const {
    const float s = ScaleFor(screen);
    if (s <= 0) return {referenceWidth, referenceHeight};
    return screen / s;
}

Vec2 Canvas::ScreenSize() const {
    if (!HasScene()) return {referenceWidth, referenceHeight};
    const InputState& in = GetScene().Input();
    return {static_cast<float>(in.ScreenWidth()), static_cast<float>(in.ScreenHeight())};
}

// Pointer routing lives in a scene system; any canvas brings it into being.
void Canvas::OnCreate() { GetScene().Service<UiSystem>(); }
void Canvas::OnEnable() { UiSystem::Enter(*this); }
void Canvas::OnDisable() { UiSystem::Leave(*this); }

}  // namespace lootline
