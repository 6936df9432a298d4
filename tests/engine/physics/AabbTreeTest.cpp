#include "engine/physics/AabbTree.h"

#include <gtest/gtest.h>

#include "tests/support/Misuse.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace lootline {
namespace {

Aabb Cube(Vec3 centre, float half = 0.5f) { return {centre - Vec3(half), centre + Vec3(half)}; }

std::set<std::uint32_t> Found(const AabbTree& tree, const Aabb& box) {
    std::set<std::uint32_t> users;
    tree.Query(box, [&](std::uint32_t user) {
        EXPECT_TRUE(users.insert(user).second) << "user " << user << " visited twice";
        return true;
    });
    return users;
}

// The nearest leaf box along the ray, treating each leaf's box as the thing hit.
std::optional<std::uint32_t> Nearest(const AabbTree& tree, Vec3 origin, Vec3 direction, float maxT = INFINITY) {
    RaySlabs ray(origin, direction);
    std::optional<std::uint32_t> best;
    tree.CastRay(ray, maxT, [&](std::uint32_t user, float enter) {
        best = user;
        return enter;
    });
    return best;
}

// --- The dynamic tree ----------------------------------------------------------------------------

// Each case starts from a row of unit cubes 0..4 at x = 0, 2, 4, 6, 8 (users 0..4), applies a
// change and then asks one box query and one ray.
TEST(AabbTree, QueriesAndRaysFollowMovesRemovalsAndOddBoxes) {
    struct Case {
        std::string name;
        std::function<void(AabbTree&, std::vector<std::int32_t>&)> change;
        Aabb query;
        std::set<std::uint32_t> found;
        Vec3 rayOrigin, rayDirection;
        std::optional<std::uint32_t> nearest;
    };
    const Vec3 alongX{1, 0, 0};
    const Case cases[] = {
        {"unchanged: touching counts", [](AabbTree&, auto&) {}, Cube({3, 0, 0}), {1, 2}, {-5, 0, 0}, alongX, 0},
        {"a cube moved far away is found at its new place only",
         [](AabbTree& t, auto& leaves) { t.Move(leaves[2], Cube({50, 0, 0})); }, Cube({4, 0, 0}, 1.6f), {1, 3},
         {4, 0, -5}, {0, 0, 1}, std::nullopt},
        {"after a small move within its grown box, a cube is found where it is now",
         [](AabbTree& t, auto& leaves) {
             t.Move(leaves[0], Cube({0.05f, 0, 0}));  // grows the leaf's box
             t.Move(leaves[0], Cube({0.06f, 0, 0}));  // stays inside it
         },
         Cube({0.58f, 0, 0}, 0.02f), {0}, {-5, 0, 0}, alongX, 0},
        {"a removed cube is neither found nor hit", [](AabbTree& t, auto& leaves) { t.Remove(leaves[0]); },
         Cube({0, 0, 0}, 2), {1}, {-5, 0, 0}, alongX, 1},
        {"all removed: nothing at all",
         [](AabbTree& t, auto& leaves) {
             for (auto leaf : leaves) t.Remove(leaf);
         },
         Cube({4, 0, 0}, 100), {}, {-5, 0, 0}, alongX, std::nullopt},
        {"a ray from inside a cube enters it at once", [](AabbTree&, auto&) {}, Cube({20, 0, 0}), {}, {4, 0, 0},
         alongX, 2},
        {"a ray backwards meets the nearest behind", [](AabbTree&, auto&) {}, Cube({20, 0, 0}), {}, {5, 0, 0},
         {-1, 0, 0}, 2},
        {"a point box (zero size) is found and hit",
         [](AabbTree& t, auto& leaves) { leaves.push_back(t.Insert({Vec3(1, 0, 0), Vec3(1, 0, 0)}, 9)); },
         Cube({1, 0, 0}, 0.1f), {9}, {-5, 0, 0}, alongX, 0},
        {"a flat box (zero thickness) is hit by a ray through its plane",
         [](AabbTree& t, auto& leaves) { leaves.push_back(t.Insert({Vec3(-2, -1, -1), Vec3(-2, 1, 1)}, 9)); },
         Cube({-2, 0, 0}, 0.01f), {9}, {-5, 0, 0}, alongX, 9},
        {"a ray along a face's plane still hits (parallel axis, on the boundary)", [](AabbTree&, auto&) {},
         Cube({20, 0, 0}), {}, {-5, 0.5f, 0}, alongX, 0},
        {"a ray just outside a face misses", [](AabbTree&, auto&) {}, Cube({20, 0, 0}), {}, {-5, 0.5001f, 0}, alongX,
         std::nullopt},
    };
    for (const Case& c : cases) {
        AabbTree tree;
        std::vector<std::int32_t> leaves;
        for (std::uint32_t i = 0; i < 5; ++i) leaves.push_back(tree.Insert(Cube({2.0f * static_cast<float>(i), 0, 0}), i));
        c.change(tree, leaves);
        EXPECT_EQ(tree.Problem(), "") << c.name;
        EXPECT_EQ(Found(tree, c.query), c.found) << c.name;
        EXPECT_EQ(Nearest(tree, c.rayOrigin, c.rayDirection), c.nearest) << c.name;
        tree.Rebuild();
        EXPECT_EQ(tree.Problem(), "") << c.name << ", rebuilt";
        EXPECT_EQ(Found(tree, c.query), c.found) << c.name << ", rebuilt";
        EXPECT_EQ(Nearest(tree, c.rayOrigin, c.rayDirection), c.nearest) << c.name << ", rebuilt";
    }
}

TEST(AabbTree, ARayStopsAtItsLimitAndAtAVisitorsStop) {
    AabbTree tree;
    for (std::uint32_t i = 0; i < 5; ++i) tree.Insert(Cube({2.0f * static_cast<float>(i), 0, 0}), i);
    EXPECT_EQ(Nearest(tree, {-5, 0, 0}, {1, 0, 0}, 4.4f), std::nullopt);  // the first face is at 4.5
    EXPECT_EQ(Nearest(tree, {-5, 0, 0}, {1, 0, 0}, 4.5f), 0u);
    EXPECT_EQ(Nearest(tree, {-5, 0, 0}, {2, 0, 0}, 2.25f), 0u);  // limits are in units of the direction

    std::vector<std::uint32_t> order;
    tree.CastRay(RaySlabs({-5, 0, 0}, {1, 0, 0}), INFINITY, [&](std::uint32_t user, float) {
        order.push_back(user);
        return order.size() == 3 ? -1.0f : INFINITY;
    });
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2}));  // nearest first, then stopped
}

// Only a leaf in the tree can be moved or removed; any other handle is misuse and changes nothing.
TEST(AabbTree, HandlesThatAreNoLeafAreMisuseAndChangeNothing) {
    AabbTree tree;
    const std::int32_t a = tree.Insert(Cube({0, 0, 0}), 1);
    const std::int32_t b = tree.Insert(Cube({3, 0, 0}), 2);  // with a parent node made for both
    const std::int32_t removed = tree.Insert(Cube({6, 0, 0}), 3);
    tree.Remove(removed);
    const std::int32_t inner = 2;  // the parent made by the second insertion
    ASSERT_NE(inner, a);
    ASSERT_NE(inner, b);
    const std::pair<const char*, std::int32_t> handles[] = {
        {"removed leaf", removed}, {"inner node", inner}, {"none", AabbTree::kNull}, {"past the end", 99}};
    for (const auto& [name, handle] : handles) {
        SCOPED_TRACE(name);
        EXPECT_MISUSE(tree.Remove(handle), "Remove of a handle that is no leaf");
        EXPECT_MISUSE(EXPECT_FALSE(tree.Move(handle, Cube({20, 0, 0}))), "Move of a handle that is no leaf");
    }
    EXPECT_EQ(tree.LeafCount(), 2u);
    EXPECT_EQ(tree.Problem(), "");
    EXPECT_EQ(Found(tree, Cube({0, 0, 0}, 10)), (std::set<std::uint32_t>{1, 2}));
}

// Leaves inserted one by one in a sorted row (the worst order for a tree without rotations) keep
// the height logarithmic, and the rebuilt tree costs no more than the grown one.
TEST(AabbTree, RotationsKeepATreeGrownInSortedOrderShallow) {
    AabbTree tree;
    for (std::uint32_t i = 0; i < 1024; ++i) tree.Insert(Cube({static_cast<float>(i), 0, 0}, 0.4f), i);
    EXPECT_EQ(tree.Problem(), "");
    EXPECT_LE(tree.Height(), 16);  // a balanced tree of 1024 leaves has height 11
    float grown = tree.AreaRatio();
    tree.Rebuild();
    EXPECT_EQ(tree.Problem(), "");
    EXPECT_LE(tree.AreaRatio(), grown * 1.01f);
    EXPECT_LE(tree.Height(), 16);
}

// Random inserts, moves and removals, checked after each step against a scan of every box.
TEST(AabbTree, AgreesWithAScanOfEveryBoxUnderRandomChanges) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> pos(-20, 20), size(0, 2), unit(0, 1);
    AabbTree tree;
    std::map<std::uint32_t, std::pair<std::int32_t, Aabb>> live;  // user -> leaf, box
    std::uint32_t nextUser = 0;
    auto randomBox = [&] {
        Vec3 c(pos(rng), pos(rng) * 0.25f, pos(rng));
        Vec3 h(size(rng), size(rng), size(rng));
        if (unit(rng) < 0.1f) h = Vec3(0.0f);  // now and then a point
        return Aabb{c - h, c + h};
    };
    for (int step = 0; step < 1500; ++step) {
        float r = unit(rng);
        if (live.size() < 20 || r < 0.4f) {
            Aabb box = randomBox();
            live[nextUser] = {tree.Insert(box, nextUser), box};
            ++nextUser;
        } else if (r < 0.8f) {
            auto it = std::next(live.begin(), static_cast<std::ptrdiff_t>(rng() % live.size()));
            Aabb box = it->second.second;
            Vec3 by = unit(rng) < 0.5f ? Vec3(0.05f, 0, 0.02f) : Vec3(pos(rng), 0, pos(rng)) * 0.5f;
            box = {box.lo + by, box.hi + by};
            tree.Move(it->second.first, box);
            it->second.second = box;
        } else {
            auto it = std::next(live.begin(), static_cast<std::ptrdiff_t>(rng() % live.size()));
            tree.Remove(it->second.first);
            live.erase(it);
        }
        if (step == 700) tree.Rebuild();
        ASSERT_EQ(tree.Problem(), "") << "step " << step;
        ASSERT_EQ(tree.LeafCount(), live.size());

        // Query: every live box that touches the query box is found; whatever else is found
        // touches it with its fat box.
        Aabb query = randomBox().Grown(1);
        std::set<std::uint32_t> found = Found(tree, query);
        for (const auto& [user, entry] : live) {
            if (entry.second.Overlaps(query)) {
                EXPECT_TRUE(found.count(user)) << "step " << step << ", user " << user;
            }
            if (found.count(user)) {
                EXPECT_TRUE(tree.LeafBox(entry.first).Overlaps(query)) << "step " << step;
            }
        }

        // Ray: the nearest leaf box entered is the scan's nearest.
        Vec3 origin(pos(rng), pos(rng) * 0.25f, pos(rng));
        Vec3 direction(pos(rng), pos(rng) * 0.1f, pos(rng));
        RaySlabs ray(origin, direction);
        float scanBest = INFINITY;
        for (const auto& [user, entry] : live) {
            float enter = 0, exit = 0;
            if (ray.Cross(tree.LeafBox(entry.first), scanBest, enter, exit)) scanBest = enter;
        }
        float treeBest = INFINITY;
        tree.CastRay(ray, INFINITY, [&](std::uint32_t, float enter) {
            treeBest = std::min(treeBest, enter);
            return treeBest;
        });
        EXPECT_EQ(treeBest, scanBest) << "step " << step;
    }
}

// --- The triangle tree ---------------------------------------------------------------------------

// A unit cube from -0.5 to 0.5, wound counter-clockwise seen from outside.
const std::vector<Vec3> kCubeVertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                         {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                         {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
const std::vector<std::uint32_t> kCubeIndices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 4, 7, 0, 7, 3,
                                                 1, 2, 6, 1, 6, 5, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2};

// Three cubes in a row along z (at 0, 3 and 6) in one mesh.
TriangleTree ThreeCubes() {
    std::vector<Vec3> v;
    std::vector<std::uint32_t> idx;
    for (int k = 0; k < 3; ++k) {
        auto base = static_cast<std::uint32_t>(v.size());
        for (Vec3 p : kCubeVertices) v.push_back(p + Vec3(0, 0, 3.0f * static_cast<float>(k)));
        for (std::uint32_t i : kCubeIndices) idx.push_back(base + i);
    }
    return TriangleTree(v, idx);
}

TEST(TriangleTree, RaysHitTheNearestOuterSide) {
    TriangleTree tree = ThreeCubes();
    struct Case {
        std::string name;
        Vec3 origin, direction;
        float maxT;
        float t;  // < 0: a miss
        Vec3 normalDirection;
    } cases[] = {
        {"from the front, the first cube", {0, 0, -5}, {0, 0, 1}, INFINITY, 4.5f, {0, 0, -1}},
        {"from behind, the last cube", {0, 0, 20}, {0, 0, -1}, INFINITY, 13.5f, {0, 0, 1}},
        {"from inside the middle cube, the next one", {0, 0, 3}, {0, 0, 1}, INFINITY, 2.5f, {0, 0, -1}},
        {"from inside the last cube, nothing", {0, 0, 6}, {0, 0, 1}, INFINITY, -1, {}},
        {"between two cubes, backwards", {0, 0, 1.5f}, {0, 0, -1}, INFINITY, 1, {0, 0, 1}},
        {"a longer direction counts in its own units", {0, 0, -5}, {0, 0, 2}, INFINITY, 2.25f, {0, 0, -1}},
        {"stopped short of the first face", {0, 0, -5}, {0, 0, 1}, 4.4f, -1, {}},
        {"along a face's diagonal (the edge between two triangles)", {0.2f, 0.2f, -5}, {0, 0, 1}, INFINITY, 4.5f,
         {0, 0, -1}},
        {"on a cube's corner", {0.5f, 0.5f, -5}, {0, 0, 1}, INFINITY, 4.5f, {0, 0, -1}},
        {"on a cube's edge", {0.5f, 0.1f, -5}, {0, 0, 1}, INFINITY, 4.5f, {0, 0, -1}},
        {"just past a cube's edge", {0.501f, 0, -5}, {0, 0, 1}, INFINITY, -1, {}},
        {"sideways into the middle cube", {-5, 0.2f, 3.1f}, {1, 0, 0}, INFINITY, 4.5f, {-1, 0, 0}},
        {"starting on a face, going out: nothing", {0, 0, 6.5f}, {0, 0, 1}, INFINITY, -1, {}},
    };
    for (const Case& c : cases) {
        float t = -1;
        Vec3 normal(0.0f);
        bool hit = tree.CastRay(RaySlabs(c.origin, c.direction), c.maxT, t, normal);
        ASSERT_EQ(hit, c.t >= 0) << c.name << " (t " << t << ")";
        if (!hit) continue;
        EXPECT_NEAR(t, c.t, 1e-4f) << c.name;
        EXPECT_NEAR(glm::distance(Normalized(normal), c.normalDirection), 0, 1e-4f) << c.name;
    }
}

// A slope on the plane z = x whose outer side faces -z: its bounds hold points on both sides, so
// only the triangle test itself can tell the sides apart.
TEST(TriangleTree, ARayFromBehindATriangleOrFromItsPlaneMissesIt) {
    TriangleTree slope({{-1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, -1}}, {0, 2, 1, 0, 3, 2});
    struct Case {
        std::string name;
        Vec3 origin, direction;
        bool hit;
    } cases[] = {
        {"in front, towards it", {0.5f, 0, -0.5f}, {-1, 0, 1}, true},
        {"in front, away from it", {0.5f, 0, -0.5f}, {1, 0, -1}, false},
        {"behind, towards it", {-0.5f, 0, 0.5f}, {1, 0, -1}, false},
        {"behind, away from it", {-0.5f, 0, 0.5f}, {-1, 0, 1}, false},
        {"on its plane, going out of the front", {0.2f, 0, 0.2f}, {1, 0, -1}, false},
        {"on its plane, going in from the front", {0.2f, 0, 0.2f}, {-1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        float t = 0;
        Vec3 n(0.0f);
        EXPECT_EQ(slope.CastRay(RaySlabs(c.origin, c.direction), INFINITY, t, n), c.hit) << c.name << " (t " << t << ")";
    }
}

TEST(TriangleTree, ADegenerateTriangleIsNeverHitAndBreaksNothing) {
    // A sliver (all three corners on a line) beside a good triangle facing -z.
    std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, 1}};
    TriangleTree tree(v, {0, 1, 2, 3, 4, 5});
    float t = 0;
    Vec3 n(0.0f);
    EXPECT_FALSE(tree.CastRay(RaySlabs({1, 0, -1}, {0, 0, 1}), INFINITY, t, n));
    ASSERT_TRUE(tree.CastRay(RaySlabs({-0.5f, 0, -1}, {0, 0, 1}), INFINITY, t, n));
    EXPECT_NEAR(t, 2, 1e-5f);
    int visited = 0;
    tree.Query({Vec3(-5), Vec3(5)}, [&](const geometry::Triangle&) { return ++visited, true; });
    EXPECT_EQ(visited, 2);
}

// A soup of random triangles: the tree's nearest hit is the nearest over each triangle alone, and
// a box query visits every triangle whose bounds touch the box, once.
TEST(TriangleTree, AgreesWithEachTriangleOnItsOwn) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-10, 10), jitter(-1.5f, 1.5f);
    std::vector<Vec3> v;
    std::vector<std::uint32_t> idx;
    for (std::uint32_t t = 0; t < 300; ++t) {
        Vec3 c(pos(rng), pos(rng), pos(rng));
        for (int k = 0; k < 3; ++k) v.push_back(c + Vec3(jitter(rng), jitter(rng), jitter(rng)));
        idx.insert(idx.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    TriangleTree tree(v, idx);
    std::vector<TriangleTree> single;
    for (std::uint32_t t = 0; t < 300; ++t) single.emplace_back(v, std::vector<std::uint32_t>{3 * t, 3 * t + 1, 3 * t + 2});
    ASSERT_EQ(tree.TriangleCount(), 300u);

    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        Vec3 origin = Vec3(pos(rng), pos(rng), pos(rng)) * 1.5f;
        Vec3 target = v[rng() % v.size()];  // aimed at a corner, so that many rays hit
        RaySlabs ray(origin, target - origin + Vec3(jitter(rng), jitter(rng), jitter(rng)) * 0.2f);
        float maxT = r % 4 == 0 ? 1.0f : INFINITY;
        float best = maxT;
        bool any = false;
        for (const TriangleTree& s : single) {
            float t = 0;
            Vec3 n(0.0f);
            if (s.CastRay(ray, best, t, n)) best = t, any = true;
        }
        float t = 0;
        Vec3 n(0.0f);
        ASSERT_EQ(tree.CastRay(ray, maxT, t, n), any) << "ray " << r;
        if (any) {
            EXPECT_EQ(t, best) << "ray " << r;
        }
        hits += any;
    }
    EXPECT_GT(hits, 50);  // the rays are not all misses

    using Key = std::tuple<float, float, float>;
    for (int q = 0; q < 100; ++q) {
        Vec3 c(pos(rng), pos(rng), pos(rng));
        Aabb box{c - Vec3(2), c + Vec3(2)};
        std::multiset<Key> visited;
        tree.Query(box, [&](const geometry::Triangle& tri) {
            visited.insert({tri.a.x, tri.a.y, tri.a.z});
            return true;
        });
        for (std::uint32_t t = 0; t < 300; ++t) {
            Vec3 a = v[3 * t], b = v[3 * t + 1], cc = v[3 * t + 2];
            Aabb tb{glm::min(a, glm::min(b, cc)), glm::max(a, glm::max(b, cc))};
            Key key{a.x, a.y, a.z};
            if (tb.Overlaps(box)) {
                EXPECT_EQ(visited.count(key), 1u) << "query " << q << ", triangle " << t;
            }
            EXPECT_LE(visited.count(key), 1u);
        }
    }
}

}  // namespace
}  // namespace lootline
