// Our own path search, string pulling and nearest-polygon lookup must answer exactly as the
// navigation library's query does: thousands of random queries on the reference corridor, each
// compared with dtNavMeshQuery's own answer.
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <random>

#include "engine/nav/internal/NavMeshDetour.h"
#include "tests/engine/nav/NavFixtures.h"
#include "tests/support/ReferenceCorridor.h"

namespace lootline {
namespace {

using namespace navtest;

constexpr float kSame = 1e-4f;  // [units] corners and points count as the same within this

// The library's answer to FindPath: nearest polygons with the same reach, its A* search, the
// nearest point of the last polygon for a partial path, its string pulling.
std::vector<Vec3> LibraryPath(const NavMesh& mesh, Vec3 from, Vec3 to) {
    const DetourNavMesh& impl = Detour(mesh);
    const NavBakeSettings& s = mesh.Settings();
    const float snap = std::max(s.agentRadius * 2.0f, s.cellSize * 4.0f);
    const float ext[3] = {snap, std::max(s.agentHeight, snap), snap};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    float sa[3], sb[3];
    dtPolyRef startRef = 0, endRef = 0;
    impl.query->findNearestPoly(a, ext, &impl.filter, &startRef, sa);
    impl.query->findNearestPoly(b, ext, &impl.filter, &endRef, sb);
    if (!startRef || !endRef) return {};
    dtPolyRef polys[512];
    int n = 0;
    if (dtStatusFailed(impl.query->findPath(startRef, endRef, sa, sb, &impl.filter, polys, &n, 512)) || n == 0) return {};
    float end[3] = {sb[0], sb[1], sb[2]};
    if (polys[n - 1] != endRef) impl.query->closestPointOnPoly(polys[n - 1], sb, end, nullptr);
    float corners[256 * 3];
    int count = 0;
    if (dtStatusFailed(impl.query->findStraightPath(sa, end, polys, n, corners, nullptr, nullptr, &count, 256)))
        return {};
    std::vector<Vec3> out;
    for (int k = 0; k < count; ++k) out.push_back({corners[k * 3], corners[k * 3 + 1], corners[k * 3 + 2]});
    return out;
}

// The corridor with a floor of its own beyond its end, which no path reaches.
NavGeometry CorridorAndIsland() {
    NavGeometry g = ReferenceCorridor();
    const NavGeometry island = Floor(10, 64, 74);
    const auto base = static_cast<uint32_t>(g.walkableVertices.size());
    g.walkableVertices.insert(g.walkableVertices.end(), island.walkableVertices.begin(), island.walkableVertices.end());
    for (uint32_t i : island.walkableTriangles) g.walkableTriangles.push_back(i + base);
    return g;
}

TEST(NavLibraryMatch, PathsHaveTheLibrarysCornersForRandomEnds) {
    struct Level {
        const char* name;
        NavGeometry geometry;
        float zMax;       // ends are drawn up to here
        bool partial;     // some goals cannot be reached: paths end as near as they can
    };
    const Level levels[] = {
        {"the corridor", ReferenceCorridor(), 61, false},
        {"the corridor and an island", CorridorAndIsland(), 75, true},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        auto mesh = Bake(level.geometry);
        ASSERT_TRUE(mesh);
        std::mt19937 rng(20261223);
        // Ends on the floor, beside it, in the pieces and a little above or below: on and off the mesh.
        std::uniform_real_distribution<float> x(-6, 6), y(-0.5f, 1.5f), z(-1, level.zMax);
        int paths = 0, off = 0, partial = 0;
        for (int i = 0; i < 3000; ++i) {
            const Vec3 from{x(rng), y(rng), z(rng)}, to{x(rng), y(rng), z(rng)};
            const std::vector<Vec3> ours = mesh->FindPath(from, to);
            const std::vector<Vec3> theirs = LibraryPath(*mesh, from, to);
            SCOPED_TRACE(testing::Message() << "from " << from.x << ' ' << from.y << ' ' << from.z << " to " << to.x
                                            << ' ' << to.y << ' ' << to.z);
            ASSERT_EQ(ours.size(), theirs.size());
            for (size_t k = 0; k < ours.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "corner " << k);
                ASSERT_NEAR(ours[k].x, theirs[k].x, kSame);
                ASSERT_NEAR(ours[k].y, theirs[k].y, kSame);
                ASSERT_NEAR(ours[k].z, theirs[k].z, kSame);
            }
            (ours.empty() ? off : paths) += 1;
            // Both ends on the mesh yet the path stops well short of the goal.
            if (!ours.empty() && std::hypot(ours.back().x - to.x, ours.back().z - to.z) > 3) ++partial;
        }
        // Every kind of answer was put to the test.
        EXPECT_GT(paths, 1000);
        EXPECT_GT(off, 100);
        if (level.partial) {
            EXPECT_GT(partial, 100);
        }
    }
}

TEST(NavLibraryMatch, NearestPointsAreTheLibrarysForRandomPointsAndBoxes) {
    auto mesh = Bake(ReferenceCorridor());
    ASSERT_TRUE(mesh);
    const DetourNavMesh& impl = Detour(*mesh);
    std::mt19937 rng(1223);
    std::uniform_real_distribution<float> x(-8, 8), y(-2, 5), z(-3, 63), across(0.05f, 4), up(0.05f, 6);
    int found = 0, none = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 p{x(rng), y(rng), z(rng)}, half{across(rng), up(rng), across(rng)};
        SCOPED_TRACE(testing::Message() << "point " << p.x << ' ' << p.y << ' ' << p.z << " box " << half.x << ' '
                                        << half.y << ' ' << half.z);
        const float c[3] = {p.x, p.y, p.z}, e[3] = {half.x, half.y, half.z};
        dtPolyRef ref = 0;
        float q[3];
        impl.query->findNearestPoly(c, e, &impl.filter, &ref, q);
        const std::optional<Vec3> ours = mesh->NearestPointInBox(p, half);
        ASSERT_EQ(ours.has_value(), ref != 0);
        if (!ours) {
            ++none;
            continue;
        }
        ++found;
        ASSERT_NEAR(ours->x, q[0], kSame);
        ASSERT_NEAR(ours->y, q[1], kSame);
        ASSERT_NEAR(ours->z, q[2], kSame);
    }
    EXPECT_GT(found, 1000);
    EXPECT_GT(none, 100);
}

}  // namespace
}  // namespace lootline
