// Draws a line through a list of points as a ribbon facing the camera: the thief's arm. Its width
// is `width` times `widthCurve` at each fraction of the line's length (an empty curve is 1); its
// colour is the material's colour times `colorGradient` along the length. Points are in world
// space, or in the object's own space when `useWorldSpace` is off. Switch drawing with
// SetEnabled.
//
//   {"type": "LineRenderer", "points": [[0, 1, 0], [0, 1, 2]], "width": 0.3,
//    "widthCurve": [[0, 1], [1, 0.6]], "colorGradient": [{"time": 0, "color": "#d9a066"}],
//    "material": {"color": [1, 1, 1], "gloss": 0.3}}
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/render/LineGeometry.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace lootline {

class LineRenderer : public Component {
    LOOTLINE_TYPE(LineRenderer)
public:
    // Listed for the render frame while active and enabled (RenderRegistry).
    void OnEnable() override;
    void OnDisable() override;
    std::vector<Vec3> points;
    float width = 0.1f;  // world units, >= 0
    Curve widthCurve;
    std::vector<ColorKey> colorGradient;
    std::shared_ptr<Material> material;  // none: plain white, unlit
    bool useWorldSpace = true;

    int PositionCount() const { return static_cast<int>(points.size()); }
    // Grows with points at the origin or drops points from the end; the others stay.
    void SetPositionCount(int count);
    // Point `index` (0 outside the list); setting outside the list does nothing.
    Vec3 GetPosition(int index) const;
    void SetPosition(int index, Vec3 position);
    void SetPositions(std::vector<Vec3> list) { points = std::move(list); }
    const std::vector<Vec3>& Positions() const { return points; }

    // The points in world space.
    void WorldPoints(std::vector<Vec3>& out) const;
};

}  // namespace lootline
