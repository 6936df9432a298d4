#include "engine/render/LineGeometry.h"

#include <gtest/gtest.h>

namespace lootline {
namespace {

TEST(Gradient, InterpolatesBetweenKeysInAnyOrderAndHoldsTheEnds) {
    const std::vector<ColorKey> keys = {{1, {0, 0, 1, 1}}, {0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0}}};
    struct Case {
        float t;
        Color expected;
    };
    const Case cases[] = {
        {-1, {1, 0, 0, 1}},  {0, {1, 0, 0, 1}}, {0.25f, {0.5f, 0.5f, 0, 0.5f}},
        {0.5f, {0, 1, 0, 0}}, {0.75f, {0, 0.5f, 0.5f, 0.5f}}, {2, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Color got = EvaluateGradient(keys, c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f);
    }
    EXPECT_EQ(EvaluateGradient({}, 0.3f), Color{});
    EXPECT_EQ(EvaluateGradient({{0.4f, {0.1f, 0.2f, 0.3f, 1}}}, 0.9f), (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST(Ribbon, FacesTheEyeWithTheWidthCurveAlongItsLength) {
    // A line along x seen from above: the ribbon spreads along z, across the view.
    const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
    const Curve taper = Curve::Linear(1, 0);
    RibbonStyle style;
    style.width = 2;
    style.widthCurve = &taper;
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx;
    BuildRibbon(points, style, {2, 10, 0}, v, idx);
    ASSERT_EQ(v.size(), 6u);
    ASSERT_EQ(idx.size(), 12u);
    for (const LineVertex& x : v) {
        EXPECT_NEAR(x.position.y, 0, 1e-5f);             // flat towards the eye above
        EXPECT_NEAR(std::abs(x.side.z), 1, 1e-4f);
    }
    // Widths by length fraction: 2 at the start, 2 * 0.75 at 1 of 4 units, 0 at the end.
    EXPECT_NEAR(glm::distance(v[0].position, v[1].position), 2, 1e-4f);
    EXPECT_NEAR(glm::distance(v[2].position, v[3].position), 1.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(v[4].position, v[5].position), 0, 1e-4f);
    EXPECT_EQ(v[0].across, -1);
    EXPECT_EQ(v[1].across, 1);
}

TEST(Ribbon, RepeatedPointsAndEndOnViewsKeepAUsableSide) {
    // Two points on top of each other (the live point at the hand) and a stretch that points
    // straight at the eye.
    const std::vector<Vec3> points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 2}, {0, 5, 2}};
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx;
    BuildRibbon(points, RibbonStyle{}, {3, 0, 1}, v, idx);
    ASSERT_EQ(v.size(), 8u);  // the repeated point is drawn once
    for (const LineVertex& x : v) {
        EXPECT_NEAR(glm::length(x.side), 1, 1e-4f);
        EXPECT_TRUE(std::isfinite(x.position.x) && std::isfinite(x.position.y) && std::isfinite(x.position.z));
    }
    std::vector<LineVertex> none;
    BuildRibbon({{1, 2, 3}}, RibbonStyle{}, {0, 0, 0}, none, idx);
    EXPECT_TRUE(none.empty());
}

TEST(Ribbon, DensePointsAreThinnedButCornersAndEndsStay) {
    // A recorded arm: a point every 2 cm along 10 units, then a right-angle turn and 2 units more.
    std::vector<Vec3> points;
    for (int i = 0; i <= 500; ++i) points.push_back({0, 0, i * 0.02f});
    for (int i = 1; i <= 100; ++i) points.push_back({i * 0.02f, 0, 10});
    points.push_back({2.0f, 0, 10.001f});  // the live point, just past the last recorded one
    const Curve taper = Curve::Linear(1, 0);
    RibbonStyle style;
    style.width = 0.4f;
    style.widthCurve = &taper;
    std::vector<LineVertex> v;
    std::vector<uint32_t> idx;
    BuildRibbon(points, style, {1, 20, 5}, v, idx);
    // One point every 0.2 units: about 60, not 602.
    EXPECT_LT(v.size() / 2, 70u);
    EXPECT_GT(v.size() / 2, 55u);
    auto centre = [&](size_t k) { return (v[2 * k].position + v[2 * k + 1].position) * 0.5f; };
    EXPECT_NEAR(glm::distance(centre(0), points.front()), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(centre(v.size() / 2 - 1), points.back()), 0, 1e-5f);
    // The corner at (0, 0, 10) is kept exactly.
    bool corner = false;
    for (size_t k = 0; k < v.size() / 2; ++k) corner |= glm::distance(centre(k), Vec3{0, 0, 10}) < 1e-4f;
    EXPECT_TRUE(corner);
    // Widths follow the whole line's length: at the corner 10 of 12 units are behind.
    for (size_t k = 0; k < v.size() / 2; ++k) {
        if (glm::distance(centre(k), Vec3{0, 0, 10}) < 1e-4f) {
            EXPECT_NEAR(glm::distance(v[2 * k].position, v[2 * k + 1].position), 0.4f * (1 - 10.0f / 12.001f), 1e-3f);
        }
    }
    // Thinning off keeps every point.
    style.simplify = 0;
    v.clear();
    idx.clear();
    BuildRibbon(points, style, {1, 20, 5}, v, idx);
    EXPECT_EQ(v.size(), 2 * points.size());
}

TEST(Ribbon, TintMultipliesTheGradientAndIndicesFollowEarlierVertices) {
    const std::vector<ColorKey> gradient = {{0, {1, 1, 1, 1}}, {1, {0, 0, 0, 1}}};
    RibbonStyle style;
    style.gradient = &gradient;
    style.tint = {1, 0.5f, 0, 0.5f};
    std::vector<LineVertex> v(7);  // something drawn before
    std::vector<uint32_t> idx;
    BuildRibbon({{0, 0, 0}, {1, 0, 0}}, style, {0, 0, -5}, v, idx);
    ASSERT_EQ(v.size(), 11u);
    EXPECT_EQ(v[7].color, (Color{1, 0.5f, 0, 0.5f}));
    EXPECT_EQ(v[9].color, (Color{0, 0, 0, 0.5f}));
    for (uint32_t i : idx) {
        EXPECT_GE(i, 7u);
        EXPECT_LT(i, 11u);
    }
}

}  // namespace
}  // namespace lootline
