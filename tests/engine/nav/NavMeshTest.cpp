/*
 * Bakes small levels and checks which inputs a bake refuses, which ground ends up walkable, and
 * what nearest-point and path queries answer on the result. A typical test builds a NavGeometry,
 * bakes it and probes the mesh at chosen points or looks through its triangles and paths. The Bake
 * helper itself expects an Ok status, so tests that foresee another outcome or inspect the result
 * call BakeNavMesh directly. The mesh pointer is asserted before use, because a refused bake hands
 * back none. Position checks leave some slack, since the cell grid shifts edges by a fraction of a
 * unit.
 */
#include "engine/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/core/Log.h"
#include "tests/engine/nav/NavFixtures.h"

namespace lootline {
namespace {

using navtest::Bake;
using navtest::Floor;
using navtest::InFootprint;
using navtest::Walkable;
using navtest::Wall;

// Adds up the straight distances between neighbouring corners. A path with no corner or just one
// has length 0, because the loop starts at index 1.
float PathLength(const std::vector<Vec3>& path) {
    float length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += glm::distance(path[i - 1], path[i]);
    return length;
}

// ---- what a bake refuses ------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    NavBakeStatus status;
    // Edits sound input in place. It is a plain function pointer, so the lambdas in the table
    // cannot capture anything.
    void (*change)(NavGeometry&, NavBakeSettings&);
};

// Every case spoils one thing in the same sound 10 x 10 floor and default settings, so the status
// can be put down to that change alone.
TEST(NavBake, RefusesBadInputWithAStatusAndAReason) {
    const RefusedCase cases[] = {
        {"zero cell size", NavBakeStatus::InvalidSettings, [](NavGeometry&, NavBakeSettings& s) { s.cellSize = 0; }},
        {"negative radius", NavBakeStatus::InvalidSettings, [](NavGeometry&, NavBakeSettings& s) { s.agentRadius = -1; }},
        {"zero height", NavBakeStatus::InvalidSettings, [](NavGeometry&, NavBakeSettings& s) { s.agentHeight = 0; }},
        {"vertical slope", NavBakeStatus::InvalidSettings, [](NavGeometry&, NavBakeSettings& s) { s.maxSlope = 90; }},
        {"NaN climb", NavBakeStatus::InvalidSettings,
         [](NavGeometry&, NavBakeSettings& s) { s.maxClimb = std::numeric_limits<float>::quiet_NaN(); }},
        {"index out of range", NavBakeStatus::InvalidGeometry,
         [](NavGeometry& g, NavBakeSettings&) { g.walkableTriangles[0] = 99; }},
        {"indices not in threes", NavBakeStatus::InvalidGeometry,
         [](NavGeometry& g, NavBakeSettings&) { g.walkableTriangles.push_back(0); }},
        {"NaN vertex", NavBakeStatus::InvalidGeometry,
         [](NavGeometry& g, NavBakeSettings&) { g.walkableVertices[1].x = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite obstacle", NavBakeStatus::InvalidGeometry,
         [](NavGeometry& g, NavBakeSettings&) {
             // The infinity goes into the box's centre while its half sizes stay finite.
             g.obstacleBoxes.push_back(Wall(std::numeric_limits<float>::infinity(), 0, 1, 1));
         }},
        {"no floor", NavBakeStatus::NothingWalkable,
         [](NavGeometry& g, NavBakeSettings&) {
             // The indices have to go along with the vertices: left behind, they would be out of
             // range, which is InvalidGeometry and not NothingWalkable.
             g.walkableTriangles.clear();
             g.walkableVertices.clear();
         }},
        {"floor facing down", NavBakeStatus::NothingWalkable,
         [](NavGeometry& g, NavBakeSettings&) {
             // Swapping two corners of a triangle reverses its winding and so turns its normal
             // from up to down; the positions stay as they were.
             for (size_t i = 0; i < g.walkableTriangles.size(); i += 3) std::swap(g.walkableTriangles[i + 1], g.walkableTriangles[i + 2]);
         }},
        {"floor covered by a box", NavBakeStatus::NothingWalkable,
         [](NavGeometry& g, NavBakeSettings&) { g.obstacleBoxes.push_back(Wall(0, 5, 6, 6)); }},
        {"floor narrower than the agent", NavBakeStatus::NothingWalkable,
         [](NavGeometry&, NavBakeSettings& s) { s.agentRadius = 6; }},
        {"cell size in the wrong unit", NavBakeStatus::TooLarge,
         [](NavGeometry&, NavBakeSettings& s) { s.cellSize = 0.001f; }},
        // Far out, floats cannot tell the cells apart: the library's rasteriser overran its stack.
        {"floor far from the origin", NavBakeStatus::TooLarge,
         [](NavGeometry& g, NavBakeSettings&) {
             // Near 1e7 neighbouring floats are a whole unit apart, so z 10000000.5 cannot even be
             // stored.
             for (Vec3& v : g.walkableVertices) v.z += 1e7f;
         }},
        // Its grid side overflowed an int and passed the cell count as a negative number.
        {"floor a billion units across", NavBakeStatus::TooLarge,
         [](NavGeometry& g, NavBakeSettings&) {
             // Only x and z grow: x runs to 5e8 on either side and z from 0 to 1e9, while the
             // floor stays flat at its height.
             for (Vec3& v : g.walkableVertices) v *= Vec3(1e8f, 1, 1e8f);
         }},
        {"floor whose bounds overflow a float", NavBakeStatus::TooLarge,
         [](NavGeometry& g, NavBakeSettings&) {
             // Each coordinate is still finite, as a float reaches about 3.4e38, but the width of
             // 6e38 is not. Checking vertices one at a time cannot catch this.
             for (Vec3& v : g.walkableVertices) v.x = v.x < 0 ? -3e38f : 3e38f;
         }},
        // Within the cell count, but longer than the library's 16-bit vertex cells: its far end
        // wrapped round to the middle.
        {"floor longer than the grid holds", NavBakeStatus::TooLarge,
         [](NavGeometry& g, NavBakeSettings&) { g = Floor(3, 0, 14000); }},
        // Its footprint's cells overflowed in the library, which then carved nothing.
        {"box too large to carve", NavBakeStatus::TooLarge,
         [](NavGeometry& g, NavBakeSettings&) { g.obstacleBoxes.push_back(Wall(0, 5, 1e9f, 1e9f)); }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Geometry and settings are made anew for each case, so one case's change cannot leak into
        // the next.
        NavGeometry g = Floor(10, 0, 10);
        NavBakeSettings s;
        c.change(g, s);
        NavBakeResult r = BakeNavMesh(g, s);
        EXPECT_EQ(r.status, c.status) << ToString(r.status) << ": " << r.message;
        // A refusal must be complete: no half-built mesh, and a message that says why.
        EXPECT_FALSE(r.mesh);
        EXPECT_FALSE(r.message.empty());
    }
}

TEST(NavBake, AFloorFarOutButWithinTheLimitsStillBakes) {
    // 13 km out at the default cell size (the limit is 65536 cells).
    NavGeometry g = Floor(10, 13000, 13010);
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(Walkable(*mesh, {0, 0, 13005}));
    // The floor must exist at its true place only; a bake that lost the offset would put ground
    // here, near the origin.
    EXPECT_FALSE(Walkable(*mesh, {0, 0, 5}));
}

TEST(NavBake, LibraryComplaintsGoToTheGivenLog) {
    // An empty log after a sound bake: the context must not chatter progress lines.
    Log log;
    log.SetEcho(false, false);
    NavBakeResult r = BakeNavMesh(Floor(10, 0, 10), {}, &log);
    // Asserted first, because a count of zero warnings says something only about a bake that went
    // through.
    ASSERT_EQ(r.status, NavBakeStatus::Ok);
    EXPECT_EQ(log.Warnings(), 0);
}

// ---- what is walkable -----------------------------------------------------------------------

TEST(NavBake, KeepsTheAgentRadiusFromTheFloorEdge) {
    NavBakeSettings s;
    s.agentRadius = 0.5f;
    auto mesh = Bake(Floor(10, 0, 10), s);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(Walkable(*mesh, {0, 0, 5}));
    // The floor ends at x 5, so the walkable part should end near 5 - 0.5 = 4.5. The two probes
    // stand 0.2 inside and 0.3 outside that line to leave room for the grid's rounding.
    EXPECT_TRUE(Walkable(*mesh, {4.3f, 0, 5}));
    EXPECT_FALSE(Walkable(*mesh, {4.8f, 0, 5}));
    for (const Vec3& v : mesh->Triangles()) {
        EXPECT_LE(std::fabs(v.x), 5.0f - 0.5f + s.cellSize);
        EXPECT_NEAR(v.y, 0.0f, 0.2f);
    }
}

TEST(NavBake, CarvesBoxesWithTheRadiusAroundThem) {
    NavGeometry g = Floor(10, 0, 20);
    const NavBox boxes[] = {
        Wall(-2, 5, 1, 1),
        // turned 45 degrees: its corners reach beyond the unturned footprint
        {{2, 1, 14}, {1, 1, 1}, QuatFromEuler({0, 45, 0})},
    };
    for (const NavBox& b : boxes) g.obstacleBoxes.push_back(b);
    NavBakeSettings s;
    auto mesh = Bake(g, s);
    ASSERT_TRUE(mesh);
    for (const NavBox& b : boxes) {
        // Both centres are 1 above the floor, so taking 1 off y gives the ground point under the
        // middle of the box.
        EXPECT_FALSE(Walkable(*mesh, b.center - Vec3{0, 1, 0}));
        // For the unturned box this is 0.2 past its face. The turned box points a corner along x,
        // reaching about 1.41, so there the probe is still under the box itself.
        EXPECT_FALSE(Walkable(*mesh, Vec3{b.center.x + 1.2f, 0, b.center.z}));  // within the radius
    }
    // Every walkable point keeps (nearly) the radius from every box.
    for (const Vec3& v : mesh->Triangles())
        for (const NavBox& b : boxes) EXPECT_FALSE(InFootprint(b, v, s.agentRadius - s.cellSize * 1.5f)) << v.x << " " << v.z;
    // Next to the turned box, inside its unturned square but outside the turned one.
    EXPECT_TRUE(Walkable(*mesh, {2 + 1.45f, 0, 14 + 1.45f}) || Walkable(*mesh, {2 + 1.6f, 0, 14 + 1.6f}));
}

TEST(NavBake, AWallThinnerThanACellStillBlocks) {
    NavGeometry g = Floor(10, 0, 10);
    g.obstacleBoxes.push_back(Wall(0, 5, 5, 0.02f));  // wall across the whole floor, 4 cm thick
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    // Both ends are on the mesh, so an unreachable goal gives a partial path and not an empty one.
    // That is why the test looks at where the path ends.
    const std::vector<Vec3> path = mesh->FindPath({0, 0, 2}, {0, 0, 8});
    ASSERT_FALSE(path.empty());
    // The walk ends on the near side: the far side cannot be reached.
    EXPECT_LT(path.back().z, 5.0f);
}

// The same 2 x 2 footprint is tried at several heights. Being low enough to step over does not
// spare a box, as the 0.1 kerb shows, and the two beams place the default headroom between 1.5 and
// 2.5.
TEST(NavBake, CarvesWhatReachesWithinHeadroomAndNothingHigher) {
    struct Case {
        const char* name;
        float bottom, top;
        bool carved;
    };
    const Case cases[] = {
        {"a kerb lower than a step", 0.0f, 0.1f, true},
        {"a wall on the floor", 0.0f, 2.0f, true},
        {"a sunken block", -0.5f, 0.5f, true},
        {"a beam at head height", 1.5f, 2.5f, true},
        {"a beam above the headroom", 2.5f, 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavGeometry g = Floor(10, 0, 10);
        // Turns the bottom and top into a centre and half height: -0.5 to 0.5 gives centre 0 and
        // half 0.5.
        g.obstacleBoxes.push_back({{0, (c.bottom + c.top) * 0.5f, 5}, {1, (c.top - c.bottom) * 0.5f, 1}, {1, 0, 0, 0}});
        auto mesh = Bake(g);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(Walkable(*mesh, {0, 0, 5}), !c.carved);
    }
}

TEST(NavBake, ObstacleTrianglesBlockWhereTheyStand) {
    NavGeometry g = Floor(10, 0, 10);
    // A block 2 x 2 x 2 on the floor, given as triangles.
    const std::vector<Vec3> v = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1},
                                 {-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}};
    const std::vector<uint32_t> t = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    // Moves the block from around the origin to z 4 to 6, which leaves the last probe at z 8 well
    // clear of it.
    g.AddObstacleMesh(v, t, glm::translate(Mat4(1), Vec3{0, 0, 5}));
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(Walkable(*mesh, {0, 0, 5}));   // under it
    // Obstacle triangles must not become ground, even where they form a flat top. Walkable
    // searches 0.5 up and down, so the floor at y 0 cannot answer for this point.
    EXPECT_FALSE(Walkable(*mesh, {0, 2, 5}));   // on top of it
    EXPECT_TRUE(Walkable(*mesh, {0, 0, 8}));
}

TEST(NavBake, SlopesSteeperThanTheLimitAreNotWalkable) {
    struct Case {
        float degrees;
        bool walkable;
    };
    // 40 and 50 degrees sit on either side of the 45 degree limit.
    for (const Case c : {Case{20, true}, Case{40, true}, Case{50, false}, Case{70, false}}) {
        SCOPED_TRACE(c.degrees);
        NavGeometry g;
        // A ramp 10 x 10 tilted about x; a box top turned by the slope.
        g.AddWalkableBoxTop({{0, 0, 0}, {5, 0.1f, 5}, QuatFromEuler({-c.degrees, 0, 0})});
        NavBakeSettings s;
        s.maxSlope = 45;
        // The ramp is the whole level, so one that is too steep leaves nothing to walk on and the
        // bake itself reports failure.
        NavBakeResult r = BakeNavMesh(g, s);
        EXPECT_EQ(r.status == NavBakeStatus::Ok, c.walkable) << r.message;
    }
}

TEST(NavBake, AMirroredFloorMeshStillFacesUp) {
    const std::vector<Vec3> v = {{-5, 0, 0}, {5, 0, 0}, {5, 0, 10}, {-5, 0, 10}};
    const std::vector<uint32_t> up = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
    for (float sx : {1.0f, -1.0f}) {
        SCOPED_TRACE(sx);
        NavGeometry g;
        // A scale of -1 in x reverses the winding, which would leave the floor facing down unless
        // AddWalkableMesh makes up for it. The floor is symmetric about x 0, so the same probe
        // serves both passes.
        g.AddWalkableMesh(v, up, glm::scale(Mat4(1), Vec3{sx, 1, 1}));
        NavBakeResult r = BakeNavMesh(g, {});
        ASSERT_EQ(r.status, NavBakeStatus::Ok) << r.message;
        EXPECT_TRUE(Walkable(*r.mesh, {0, 0, 5}));
    }
}

TEST(NavBake, AFloorGivenAsATurnedBoxUsesTheFaceThatPointsUp) {
    NavGeometry g;
    // Upside down: its local -y face is now on top, at y = 0.
    g.AddWalkableBoxTop({{0, -0.5f, 5}, {5, 0.5f, 5}, QuatFromEuler({180, 0, 0})});
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(Walkable(*mesh, {0, 0, 5}));
    // The box's other face lies at y -1, far outside this tolerance, so a floor made from the
    // wrong face would show.
    EXPECT_NEAR(mesh->NearestPoint({0, 3, 5}, 10)->y, 0.0f, 0.15f);
}

// ---- queries ----------------------------------------------------------------------------------

TEST(NavQuery, NearestPointFindsTheClosestPartOfTheMeshWithinReach) {
    auto mesh = Bake(Floor(10, 0, 10));
    ASSERT_TRUE(mesh);
    struct Case {
        const char* name;
        Vec3 point;
        float reach;
        bool found;
        // Read only when a point is found; the other cases leave it at its default.
        Vec3 expected;
    };
    // The point at x 20 lies about 15.6 from the mesh edge near 4.4, so a reach of 100 finds it
    // and a reach of 5 does not. An infinite reach is valid, while a NaN coordinate gives no
    // answer.
    const Case cases[] = {
        {"on the mesh", {1, 0, 5}, 1, true, {1, 0, 5}},
        {"above it", {1, 3.5f, 5}, 10, true, {1, 0, 5}},
        {"beside the floor", {20, 0, 5}, 100, true, {4.4f, 0, 5}},
        {"far beyond, unlimited reach", {0, 0, 1000}, std::numeric_limits<float>::infinity(), true, {0, 0, 9.4f}},
        {"beyond the reach", {20, 0, 5}, 5, false, {}},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 10, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = mesh->NearestPoint(c.point, c.reach);
        ASSERT_EQ(q.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(q->x, c.expected.x, 0.25f);
        EXPECT_NEAR(q->y, c.expected.y, 0.15f);
        EXPECT_NEAR(q->z, c.expected.z, 0.25f);
    }
}

TEST(NavQuery, APathGoesRoundAWallAndNeverThroughIt) {
    NavGeometry g = Floor(10, 0, 20);
    const NavBox wall = Wall(-1, 10, 4, 0.25f);  // leaves a gap on the right (x > 3)
    g.obstacleBoxes.push_back(wall);
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    const std::vector<Vec3> path = mesh->FindPath({-2, 0, 3}, {-2, 0, 17});
    // A straight walk would have just a start and an end; a third corner proves a bend.
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.back().z, 17, 0.05f);
    // The straight distance is 14. The walk must swing from x -2 past the wall's end at x 3 and
    // back, and the agent's clearance pushes it wider still.
    EXPECT_GT(PathLength(path), 14.0f + 4.0f);
    // Straight segments between corners: sample them against the wall's footprint.
    for (size_t i = 1; i < path.size(); ++i)
        for (float t = 0; t <= 1; t += 0.02f) EXPECT_FALSE(InFootprint(wall, Lerp(path[i - 1], path[i], t), 0.3f));
}

TEST(NavQuery, APathToAnUnreachableIslandEndsAsNearAsItCanGet) {
    NavGeometry g = Floor(10, 0, 10);
    NavGeometry island = Floor(10, 20, 30);
    g.walkableVertices.insert(g.walkableVertices.end(), island.walkableVertices.begin(), island.walkableVertices.end());
    // The island's indices count from its own first vertex, but its vertices now follow the first
    // floor's four, so index 0 becomes 4. Unshifted, they would describe the first floor again.
    for (uint32_t i : island.walkableTriangles) g.walkableTriangles.push_back(i + 4);
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    const std::vector<Vec3> path = mesh->FindPath({0, 0, 2}, {0, 0, 25});
    ASSERT_FALSE(path.empty());
    // The first floor ends at z 10, and the clearance kept from its edge leaves about 9.4 as the
    // nearest point to the island.
    EXPECT_NEAR(path.back().z, 9.4f, 0.25f);
    EXPECT_TRUE(mesh->FindPath({0, 0, 2}, {0, 0, 50}).empty());  // the goal is off the mesh
}

}  // namespace
}  // namespace lootline
