#include "engine/render/LineGeometry.h"

#include <algorithm>
#include <cmath>

namespace lootline {

void ColorKey::Describe(TypeBuilder<ColorKey>& t) {
    t.Field("time", &ColorKey::time).AtLeast(0).AtMost(1);
    t.Field("color", &ColorKey::color);
}

Color EvaluateGradient(const std::vector<ColorKey>& keys, float t) {
    if (keys.empty()) return {};
    // Keys need not be in order: the neighbours of t are found by one scan.
    const ColorKey* a = nullptr;
    const ColorKey* b = nullptr;
    for (const ColorKey& k : keys) {
        if (k.time <= t && (a == nullptr || k.time >= a->time)) a = &k;
        if (k.time >= t && (b == nullptr || k.time < b->time)) b = &k;
    }
    if (a == nullptr) return b->color;
    if (b == nullptr || b->time <= a->time) return a->color;
    const float f = (t - a->time) / (b->time - a->time);
    return {Lerp(a->color.r, b->color.r, f), Lerp(a->color.g, b->color.g, f),
            Lerp(a->color.b, b->color.b, f), Lerp(a->color.a, b->color.a, f)};
}

void BuildRibbon(const std::vector<Vec3>& points, const RibbonStyle& style, Vec3 eye,
                 std::vector<LineVertex>& vertices, std::vector<uint32_t>& indices) {
    const size_t n = points.size();
    if (n < 2) return;
    float total = 0;
    for (size_t i = 1; i < n; ++i) total += glm::length(points[i] - points[i - 1]);
    const bool useCurve = style.widthCurve != nullptr && !style.widthCurve->Empty();
    const bool useGradient = style.gradient != nullptr && !style.gradient->empty();

    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.reserve(vertices.size() + 2 * n);
    indices.reserve(indices.size() + 6 * (n - 1));
    Vec3 lastSide{1, 0, 0};
    float along = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) along += glm::length(points[i] - points[i - 1]);
        const float t = total > 1e-12f ? along / total : static_cast<float>(i) / static_cast<float>(n - 1);
        // The tangent spans the neighbours, so a joint is mitred halfway between its segments.
        const Vec3 tangent = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
        Vec3 side = glm::cross(tangent, eye - points[i]);
        const float len = glm::length(side);
        // Seen end-on, or two points on top of each other: keep the last good direction.
        if (len > 1e-9f) {
            side /= len;
            lastSide = side;
        } else {
            side = lastSide;
        }
        const float width = style.width * (useCurve ? style.widthCurve->Evaluate(t) : 1.0f);
        Color c = useGradient ? EvaluateGradient(*style.gradient, t) : Color{};
        c = {c.r * style.tint.r, c.g * style.tint.g, c.b * style.tint.b, c.a * style.tint.a};
        const Vec3 half = side * (width * 0.5f);
        vertices.push_back({points[i] - half, side, c, -1});
        vertices.push_back({points[i] + half, side, c, 1});
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t a = base + 2 * i;
        indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
}

}  // namespace lootline
