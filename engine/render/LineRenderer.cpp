/*
 * Keeps an editable list of line points and gives them out in world space, whichever space they
 * are stored in. Enabling the component lists it in the scene's RenderRegistry and disabling it
 * takes it out again, so the two hooks have to stay paired.
 */
#include "engine/render/LineRenderer.h"

#include "engine/render/RenderRegistry.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"

namespace lootline {

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
    t.Field("points", &LineRenderer::points);
    t.Field("width", &LineRenderer::width).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("widthCurve", &LineRenderer::widthCurve);
    t.Field("colorGradient", &LineRenderer::colorGradient);
    t.Field("material", &LineRenderer::material);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.Method("SetPositionCount", &LineRenderer::SetPositionCount);
}

// A negative count is raised to 0 before the cast; -1 turned straight into size_t would ask resize
// for a huge list.
void LineRenderer::SetPositionCount(int count) { points.resize(static_cast<size_t>(std::max(count, 0)), Vec3{0}); }

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) return Vec3{0};
    return points[static_cast<size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index < 0 || index >= PositionCount()) return;
    points[static_cast<size_t>(index)] = position;
}

void LineRenderer::WorldPoints(std::vector<Vec3>& out) const {
    out.clear();
    if (useWorldSpace) {
        out = points;
        return;
    }
    const Mat4& m = Xform().LocalToWorld();
    out.reserve(points.size());
    // The fourth component of 1 lets the matrix's translation apply; with 0 the points would
    // ignore where the object stands.
    for (const Vec3& p : points) out.push_back(Vec3(m * Vec4(p, 1)));
}

void LineRenderer::OnEnable() { RenderRegistry::Enter(*this); }
void LineRenderer::OnDisable() { RenderRegistry::Leave(*this); }

}  // namespace lootline
