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
    // Length along the line at each point: widths and colours follow the whole line's length,
    // whichever points are kept.
    thread_local std::vector<float> along;
    thread_local std::vector<uint32_t> kept;
    along.assign(n, 0);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::length(points[i] - points[i - 1]);
    const float total = along[n - 1];

    kept.clear();
    kept.push_back(0);
    const float spacing = std::max(style.simplify, 0.0f) * std::abs(style.width);
    const float spacing2 = spacing * spacing;
    for (size_t i = 1; i + 1 < n; ++i) {
        const Vec3 fromKept = points[i] - points[kept.back()];
        const float d2 = glm::dot(fromKept, fromKept);
        if (d2 >= spacing2 && d2 > 0) {
            kept.push_back(static_cast<uint32_t>(i));
            continue;
        }
        // A sharp turn here is kept, so corners stay corners (cos 25 degrees).
        const Vec3 next = points[i + 1] - points[i];
        const float nn = glm::dot(next, next);
        if (d2 > 1e-12f && nn > 1e-12f && glm::dot(fromKept, next) < 0.906f * std::sqrt(d2 * nn)) {
            kept.push_back(static_cast<uint32_t>(i));
        }
    }
    // The last point is the live one (the hand): always drawn, the one before it gives way.
    if (kept.size() > 1 && spacing > 0 &&
        glm::distance(points[kept.back()], points[n - 1]) < spacing * 0.25f) {
        kept.pop_back();
    }
    kept.push_back(static_cast<uint32_t>(n - 1));

    const bool useCurve = style.widthCurve != nullptr && !style.widthCurve->Empty();
    const bool useGradient = style.gradient != nullptr && !style.gradient->empty();
    const size_t m = kept.size();
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.reserve(vertices.size() + 2 * m);
    indices.reserve(indices.size() + 6 * (m - 1));
    Vec3 lastSide{1, 0, 0};
    for (size_t k = 0; k < m; ++k) {
        const uint32_t i = kept[k];
        const float t = total > 1e-12f ? along[i] / total : static_cast<float>(k) / static_cast<float>(m - 1);
        // The tangent spans the neighbours, so a joint is mitred halfway between its segments.
        const Vec3 tangent = points[kept[std::min(k + 1, m - 1)]] - points[kept[k > 0 ? k - 1 : 0]];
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
    for (uint32_t k = 0; k + 1 < m; ++k) {
        const uint32_t a = base + 2 * k;
        indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
}

}  // namespace lootline
