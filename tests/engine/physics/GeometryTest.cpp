// The exact overlap tests checked against slow references built from simpler facts (clipping,
// dense sampling) on many seeded random pairs. Pairs too close to touching for the reference to
// judge are skipped.
#include "engine/physics/Geometry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lootline::geometry {
namespace {

// Random input for the tests below. Each draw advances the one generator, so a pair depends on the
// seed and on every draw before it. Adding, removing or reordering calls changes all later pairs.
class Shapes {
public:
    explicit Shapes(unsigned seed) : rng_(seed) {}
    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    Vec3 Point(float extent) { return {U(-extent, extent), U(-extent, extent), U(-extent, extent)}; }
    Quat Turn() { return QuatFromEuler({U(0, 360), U(0, 360), U(0, 360)}); }
    // Half extents start at 0.1, so shrinking a box by the 0.002 margin leaves them positive. The
    // axes come from a rotation, which lets the references use the transpose as the inverse.
    Box RandomBox() { return {Point(1.5f), glm::mat3_cast(Turn()), {U(0.1f, 1), U(0.1f, 1), U(0.1f, 1)}}; }
    Triangle RandomTriangle() { return {Point(2), Point(2), Point(2)}; }
    Capsule RandomCapsule() { return {Point(2), Point(2), U(0.05f, 0.6f)}; }

private:
    std::mt19937 rng_;
};

// Works on a copy. A negative amount shrinks the box, and each face moves by the full amount
// because half extents are changed.
Box Grown(Box b, float by) {
    b.half += Vec3(by);
    return b;
}

// The part of segment p-q inside the box, by clipping against its three slabs.
bool SegmentInBox(Vec3 p, Vec3 q, const Box& b) {
    glm::mat3 toLocal = glm::transpose(b.axes);
    Vec3 lp = toLocal * (p - b.center), d = toLocal * (q - p);
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this slab would divide by about zero, so its start alone decides.
        // With p equal to q this holds on every axis and the function becomes a point-in-box test,
        // which BoxesMeet uses for the centers.
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(lp[i]) > b.half[i]) return false;
            continue;
        }
        // The parameters where the line crosses the two faces; a negative d swaps them, hence the
        // min and max below. With half 1, lp -3 and d 4 they are 0.5 and 1, so the segment is
        // inside the slab from its middle to its end.
        float a = (-b.half[i] - lp[i]) / d[i], c = (b.half[i] - lp[i]) / d[i];
        t0 = std::max(t0, std::min(a, c));
        t1 = std::min(t1, std::max(a, c));
    }
    // Equality counts, so touching a face or an edge is a meeting.
    return t0 <= t1;
}

std::vector<std::pair<Vec3, Vec3>> Edges(const Box& b) {
    std::vector<Vec3> corners;
    // Each bit of i picks the sign on one axis: i = 5 gives +x, -y, +z. The edge loop relies on
    // this numbering.
    for (int i = 0; i < 8; ++i) {
        Vec3 l((i & 1) ? b.half.x : -b.half.x, (i & 2) ? b.half.y : -b.half.y, (i & 4) ? b.half.z : -b.half.z);
        corners.push_back(b.center + b.axes * l);
    }
    std::vector<std::pair<Vec3, Vec3>> edges;
    // An edge joins two corners whose numbers differ in one bit. Taking it from the corner with
    // that bit clear yields each of the 12 edges once.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) edges.push_back({corners[i], corners[i | bit]});
    return edges;
}

// Two convex solids meet when an edge of one passes through the other or one holds the other.
bool BoxesMeet(const Box& a, const Box& b) {
    for (auto [p, q] : Edges(a))
        if (SegmentInBox(p, q, b)) return true;
    // Both directions are needed: a thin rod through the middle of a large face has edges inside
    // the large box, while the large box has none inside the rod.
    for (auto [p, q] : Edges(b))
        if (SegmentInBox(p, q, a)) return true;
    return SegmentInBox(a.center, a.center, b) || SegmentInBox(b.center, b.center, a);
}

// A triangle meets a box when clipping it by the box's six faces leaves something.
bool TriangleMeetsBox(const Triangle& t, const Box& b) {
    glm::mat3 toLocal = glm::transpose(b.axes);
    // In the box's own frame each face is a plane across one axis, so clipping compares a single
    // coordinate.
    std::vector<Vec3> poly = {toLocal * (t.a - b.center), toLocal * (t.b - b.center), toLocal * (t.c - b.center)};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {1.0f, -1.0f}) {
            std::vector<Vec3> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                Vec3 p = poly[i], q = poly[(i + 1) % poly.size()];
                // Depth behind the face, negative outside. For half 1 and side -1, a point at -3
                // gives 1 - 3 = -2.
                float dp = b.half[axis] - side * p[axis], dq = b.half[axis] - side * q[axis];
                if (dp >= 0) out.push_back(p);
                // The edge crosses the face, so the depths differ in sign and the divisor is not
                // zero. Depths 1 and -3 put the new corner a quarter of the way from p to q.
                if ((dp >= 0) != (dq >= 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
            }
            poly = out;
            if (poly.empty()) return false;
        }
    }
    return true;
}

// Takes 1001 points, both ends included. A minimum over samples can exceed the true distance but
// not undercut it, apart from rounding.
float SampledSegmentDistance(Vec3 p, Vec3 q, auto&& distanceOfPoint) {
    float best = INFINITY;
    for (int i = 0; i <= 1000; ++i) best = std::min(best, distanceOfPoint(p + (q - p) * (static_cast<float>(i) / 1000)));
    return best;
}

TEST(GeometryOverlap, BoxBoxAgreesWithEdgeClipping) {
    Shapes shapes(1);
    int judged = 0, meeting = 0;
    for (int i = 0; i < 3000; ++i) {
        Box a = shapes.RandomBox(), b = shapes.RandomBox();
        // Meeting even when shrunk means a real overlap, and being apart even when grown means a
        // real gap. In either case the two flags differ and surelyMeet is the right answer; a pair
        // between the two leaves both false.
        bool surelyMeet = BoxesMeet(Grown(a, -0.002f), Grown(b, -0.002f));
        bool surelyApart = !BoxesMeet(Grown(a, 0.002f), Grown(b, 0.002f));
        if (surelyMeet == surelyApart) continue;  // too close to call
        ++judged;
        meeting += surelyMeet;
        ASSERT_EQ(Overlap(a, b), surelyMeet) << "pair " << i;
    }
    // Without these counts the test could pass by skipping nearly every pair, or on pairs that all
    // have the same answer.
    EXPECT_GT(judged, 2800);
    EXPECT_GT(meeting, 300);
    EXPECT_LT(meeting, judged - 300);
}

TEST(GeometryOverlap, BoxTriangleAgreesWithClipping) {
    Shapes shapes(2);
    int judged = 0, meeting = 0;
    for (int i = 0; i < 3000; ++i) {
        Box b = shapes.RandomBox();
        Triangle t = shapes.RandomTriangle();
        // Here the box alone carries the margin; the triangle stays as drawn.
        bool surelyMeet = TriangleMeetsBox(t, Grown(b, -0.002f));
        bool surelyApart = !TriangleMeetsBox(t, Grown(b, 0.002f));
        if (surelyMeet == surelyApart) continue;
        ++judged;
        meeting += surelyMeet;
        ASSERT_EQ(Overlap(b, t), surelyMeet) << "pair " << i;
    }
    EXPECT_GT(judged, 2800);
    EXPECT_GT(meeting, 300);
    EXPECT_LT(meeting, judged - 300);
}

TEST(GeometryOverlap, CapsuleTriangleAndCapsuleBoxAgreeWithSampling) {
    Shapes shapes(3);
    int judgedTri = 0, meetingTri = 0, judgedBox = 0, meetingBox = 0;
    for (int i = 0; i < 1000; ++i) {
        Capsule c = shapes.RandomCapsule();
        Triangle t = shapes.RandomTriangle();
        Box b = shapes.RandomBox();
        // Sampling the segment over-estimates the distance by at most half a step.
        float step = glm::distance(c.a, c.b) / 1000;
        // Samples on both sides of the triangle's plane can all miss the crossing point itself, so
        // a crossing is tested separately and counts as distance 0.
        bool crosses = SegmentCrossesTriangle(c.a, c.b, t);
        float toTri = crosses ? 0 : SampledSegmentDistance(c.a, c.b, [&](Vec3 p) { return glm::distance(p, ClosestOnTriangle(p, t)); });
        // The allowance covers the sampling error plus rounding. Nearer to the radius than that,
        // the sampled distance cannot tell which answer is right.
        if (std::abs(toTri - c.radius) > step + 1e-3f) {
            ++judgedTri;
            meetingTri += toTri < c.radius;
            ASSERT_EQ(Overlap(c, t), toTri < c.radius) << "triangle pair " << i;
        }
        float toBox = SampledSegmentDistance(c.a, c.b, [&](Vec3 p) { return std::sqrt(PointBoxDistanceSquared(p, b)); });
        if (std::abs(toBox - c.radius) > step + 1e-3f) {
            ++judgedBox;
            meetingBox += toBox < c.radius;
            ASSERT_EQ(Overlap(c, b), toBox < c.radius) << "box pair " << i;
        }
    }
    EXPECT_GT(judgedTri, 900);
    EXPECT_GT(meetingTri, 100);
    EXPECT_LT(meetingTri, judgedTri - 100);
    EXPECT_GT(judgedBox, 900);
    EXPECT_GT(meetingBox, 100);
    EXPECT_LT(meetingBox, judgedBox - 100);
}

TEST(GeometryOverlap, ClosestPointOnATriangleIsNoFartherThanAnySampleOfIt) {
    Shapes shapes(4);
    for (int i = 0; i < 300; ++i) {
        Triangle t = shapes.RandomTriangle();
        Vec3 p = shapes.Point(3);
        float got = glm::distance(p, ClosestOnTriangle(p, t));
        float sampled = INFINITY;
        // The weights fu and fv with a sum of at most 1 keep each sample on the triangle, so the
        // closest point may not be farther than any of them. The lower bound catches an answer
        // that is too near because it lies off the triangle.
        for (int u = 0; u <= 100; ++u)
            for (int v = 0; u + v <= 100; ++v) {
                float fu = static_cast<float>(u) / 100, fv = static_cast<float>(v) / 100;
                sampled = std::min(sampled, glm::distance(p, t.a + (t.b - t.a) * fu + (t.c - t.a) * fv));
            }
        ASSERT_LE(got, sampled + 1e-4f) << i;
        ASSERT_GE(got, sampled - 0.05f) << i;  // the samples are 1/100 of an edge apart
    }
}

TEST(GeometryRay, ACapsuleIsMetWhereItsEndsAndSideAre) {
    // The surface runs from y -0.5 to 2.5 with radius 0.5. At y 2.3 the ray passes 0.3 above the
    // upper core end, where the half chord is sqrt(0.25 - 0.09) = 0.4; it enters at x -0.4 with
    // normal (-0.4, 0.3) / 0.5. A start inside the capsule counts as a miss.
    Capsule c{{0, 0, 0}, {0, 2, 0}, 0.5f};
    struct Case {
        const char* name;
        Vec3 origin, dir;
        float distance;  // < 0: a miss
        Vec3 normal;
    } cases[] = {
        {"side", {-5, 1, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        {"top cap, along the axis", {0, 10, 0}, {0, -1, 0}, 7.5f, {0, 1, 0}},
        {"bottom cap, along the axis", {0, -10, 0}, {0, 1, 0}, 9.5f, {0, -1, 0}},
        {"cap from the side, above the core", {-5, 2.3f, 0}, {1, 0, 0}, 5 - 0.4f, {-0.8f, 0.6f, 0}},
        {"parallel to the axis, beside it", {0.6f, -10, 0}, {0, 1, 0}, -1, {}},
        {"from inside the core", {0, 1, 0}, {1, 0, 0}, -1, {}},
        {"from inside a cap", {0, 2.2f, 0}, {0, 1, 0}, -1, {}},
        {"away from it", {-5, 1, 0}, {-1, 0, 0}, -1, {}},
    };
    for (const Case& k : cases) {
        RayEntry e;
        bool hit = Intersect(Ray{k.origin, k.dir}, c, INFINITY, e);
        ASSERT_EQ(hit, k.distance >= 0) << k.name;
        // After a miss the entry holds nothing to compare.
        if (!hit) continue;
        EXPECT_NEAR(e.distance, k.distance, 1e-4f) << k.name;
        EXPECT_NEAR(glm::distance(e.normal, k.normal), 0, 1e-4f) << k.name;
    }
}

}  // namespace
}  // namespace lootline::geometry
