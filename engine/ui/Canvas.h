// The canvas: the root of a UI. Elements below it are laid out in canvas pixels, which map to
// screen pixels by one scale factor taken from the screen and a reference resolution (portrait
// 1080 x 1920 unless authored otherwise).
//
// Scaling rules (`scaleMode`), with s the factor from canvas pixels to screen pixels:
//   FitInside    s = min(screenW / refW, screenH / refH): a layout made for the reference size
//                always fits on screen; the spare room goes to the longer side (the default)
//   MatchWidth   s = screenW / refW: the canvas is always refW wide, its height follows the screen
//   MatchHeight  s = screenH / refH
// The canvas then spans (screenW / s) x (screenH / s) canvas pixels. Coordinates run from the
// bottom-left corner, y up, like pointer positions.
//
// A canvas always covers the whole screen; its own UI rectangle, if any, is ignored. Several
// canvases are drawn by ascending `order` (then in hierarchy order); a later one lies on top.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

LOOTLINE_ENUM(CanvasScaleMode, FitInside, MatchWidth, MatchHeight)

// An axis-aligned rectangle in pixels, min at the bottom-left.
struct PixelRect {
    Vec2 min{0};
    Vec2 max{0};

    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    Vec2 Size() const { return max - min; }
    Vec2 Center() const { return (min + max) * 0.5f; }
    // Half-open, so that a point on the edge between two neighbours hits only one of them.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    PixelRect Scaled(float s) const { return {min * s, max * s}; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class Canvas : public Component {
    LOOTLINE_TYPE(Canvas)
public:
    float referenceWidth = 1080;   // canvas pixels, > 0
    float referenceHeight = 1920;  // canvas pixels, > 0
    CanvasScaleMode scaleMode = CanvasScaleMode::FitInside;
    int32_t order = 0;  // canvases with a higher order are drawn on top and hit first

    // Canvas pixels -> screen pixels for a screen of this size; 0 for an empty screen.
    float ScaleFor(Vec2 screen) const;
    // The canvas's extent in canvas pixels for a screen of this size (the reference size for an
    // empty screen).
    Vec2 SizeFor(Vec2 screen) const;

    // The screen of the scene (InputState), or the reference size outside a scene (templates).
    Vec2 ScreenSize() const;
    float Scale() const { return ScaleFor(ScreenSize()); }
    Vec2 Size() const { return SizeFor(ScreenSize()); }

    void OnCreate() override;
    // Listed in the scene's UiSystem while active and enabled.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace lootline
