// A line drawn as a ribbon that always faces the camera: two vertices per point, with a width
// that can follow a curve and a colour that follows a gradient along the line's length.
// CPU only; the renderer uploads what this builds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace lootline {

// One key of a colour gradient: `time` is the fraction of the line's length, 0..1.
struct ColorKey {
    LOOTLINE_TYPE(ColorKey)
    float time = 0;
    Color color{1, 1, 1, 1};
    friend bool operator==(const ColorKey&, const ColorKey&) = default;
};

// Colour at `t`: linear between keys (taken in time order), the end colours beyond them, white
// for no keys.
Color EvaluateGradient(const std::vector<ColorKey>& keys, float t);

struct LineVertex {
    Vec3 position{0};
    Vec3 side{0};  // unit, across the ribbon: with the view direction it gives a tube's normal
    Color color;
    float across = 0;  // -1 on one edge, +1 on the other
};

struct RibbonStyle {
    float width = 0.1f;                        // world units
    const Curve* widthCurve = nullptr;         // times `width` at each fraction of the length
    const std::vector<ColorKey>* gradient = nullptr;
    Color tint{1, 1, 1, 1};                    // times the gradient (the material's colour)
    // Points closer than this many widths to the last point kept are left out, unless the line
    // turns sharply there (0 keeps every point). A recorded arm has a point every few
    // centimetres; its ribbon needs one about every half width, and tiny triangles are what a
    // software GL pays for most.
    float simplify = 0.5f;
};

// Appends the ribbon of `points` (world space) seen from `eye`. Fewer than two points draw
// nothing; the first and last points are always kept. Indices are relative to the start of
// `vertices`.
void BuildRibbon(const std::vector<Vec3>& points, const RibbonStyle& style, Vec3 eye,
                 std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices);

}  // namespace lootline
