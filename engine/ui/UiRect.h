// UI rectangle: where an element sits, relative to the rectangle of its parent (the nearest
// ancestor with a UI rectangle, or the canvas). All fields are canvas pixels or fractions.
//
//   anchorMin, anchorMax  fractions of the parent (0,0 bottom-left .. 1,1 top-right) that span the
//                         anchor box; equal anchors make it a point
//   size                  added to the anchor box's size: with a point anchor it is the full size;
//                         with anchors (0,0)-(1,1) a size of (0,0) fills the parent and (-40,-40)
//                         leaves a 20 px margin all round
//   pivot                 the point of the rectangle (0,0 its bottom-left .. 1,1 its top-right)
//                         that `position` places
//   position              offset of the pivot from the anchor box's point under the same
//                         fractions as the pivot (for a point anchor: from the anchor)
//
// The transform of a UI object plays no part in its placement; only the hierarchy does. Objects
// without a rectangle between a rectangle and its parent are mere groups. A rectangle with no
// canvas above it is not laid out (answers an empty rectangle), not drawn and never hit.
#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"

namespace lootline {

class UiRect : public Component {
    LOOTLINE_TYPE(UiRect)
public:
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 position{0};  // canvas px
    Vec2 size{100};    // canvas px

    // The rectangle within a parent rectangle, both in canvas pixels.
    PixelRect Place(const PixelRect& parent) const;

    // The canvas this rectangle is laid out on; null when there is none above it.
    const Canvas* FindCanvas() const;
    // The rectangle in canvas pixels, from the canvas's bottom-left.
    PixelRect CanvasRect() const;
    // The rectangle in screen pixels, from the screen's bottom-left (the pointer's unit).
    PixelRect ScreenRect() const;
    // Screen pixels (after canvas scaling), the unit of the pointer position.
    float Width() const { return ScreenRect().Width(); }
    float Height() const { return ScreenRect().Height(); }
    Vec2 ScreenCenter() const { return ScreenRect().Center(); }
    // The pivot's point in screen pixels: the rectangle's position on screen (the centre with the
    // default pivot).
    Vec2 ScreenPosition() const;

    void OnCreate() override;

private:
    bool Layout(PixelRect& rect, float& scale) const;
};

}  // namespace lootline
