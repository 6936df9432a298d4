// Ray casts and trigger updates in a level-sized collision world: 500 colliders along a corridor
// 10 units wide and 100 long (walls, obstacle boxes, jewel spheres, officer capsules, floor mesh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/physics/CollisionWorld.h"

namespace lootline {
namespace {

// Vertices are stored row by row along z, 11 to a row, which the index arithmetic relies on: 101
// rows give 1,111 vertices, and the 1,000 quads give 2,000 triangles.
std::shared_ptr<TriangleMesh> FloorMesh() {
    auto m = std::make_shared<TriangleMesh>();
    // A 10 x 100 floor in 1 x 1 quads, facing up.
    for (int z = 0; z <= 100; ++z)
        for (int x = 0; x <= 10; ++x) m->vertices.push_back({x - 5.0f, 0, static_cast<float>(z)});
    for (std::uint32_t z = 0; z < 100; ++z)
        for (std::uint32_t x = 0; x < 10; ++x) {
            // For z = 2 and x = 3 the corners are a = 25, b = 26, c = 36 and d = 37. Both
            // triangles are wound so that their normals point to +y; swapping two indices would
            // turn a face downwards.
            std::uint32_t a = z * 11 + x, b = a + 1, c = a + 11, d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

// The two lists run in parallel: bodies[i] was added at poses[i]. BM_TriggerFrame hands the poses
// back by that index, so bodies that should be replayed must go in through Put.
struct Level {
    CollisionWorld world;
    std::vector<BodyId> bodies;
    std::vector<BodyPose> poses;

    explicit Level(int count) {
        // The fixed seed gives the same layout on each run with the same standard library, so
        // timings stay comparable. Adding or reordering draws changes everything placed after
        // them.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(1, 99), yaw(0, 360), u(0, 1);
        Put({.kind = ShapeKind::Mesh, .mesh = FloorMesh()}, {}, {});
        // Each wall is 1 thick and centred 5.5 from the middle, so its inner face meets the
        // floor's edge at 5.
        Put({.size = {1, 3, 100}}, {.position = {-5.5f, 1.5f, 50}}, {});
        Put({.size = {1, 3, 100}}, {.position = {5.5f, 1.5f, 50}}, {});
        // The floor and two walls count towards the total, so 500 leaves 497 random bodies. Of
        // these about 60% are boxes, 30% trigger spheres and 10% capsules.
        while (static_cast<int>(bodies.size()) < count) {
            BodyPose pose{.position = {x(rng), 0.5f, z(rng)}, .rotation = QuatFromEuler({0, yaw(rng), 0})};
            float kind = u(rng);
            ShapeDef shape;
            BodyDef def;
            if (kind < 0.6f) {
                shape = {.kind = ShapeKind::Box, .size = {0.5f + u(rng) * 2, 1, 0.5f + u(rng)}};
            } else if (kind < 0.9f) {
                shape = {.kind = ShapeKind::Sphere, .radius = 0.3f};
                def.trigger = true;
            } else {
                shape = {.kind = ShapeKind::Capsule, .radius = 0.4f, .height = 1.8f, .direction = 1};
                pose.position.y = 0.9f;
            }
            Put(shape, pose, def);
        }
        std::vector<ContactChange> changes;
        world.UpdateContacts(changes);  // as the first frame would
    }
    void Put(const ShapeDef& shape, const BodyPose& pose, const BodyDef& def) {
        bodies.push_back(world.Add(shape, pose, def));
        poses.push_back(pose);
    }
};

struct Ray {
    Vec3 origin, direction;
};

// Directions are not normalised: the horizontal part has length 1 and the slope is added to it. At
// the steepest slope, -0.3, a ray from height 0.8 reaches the floor after about 2.7 units; those
// sloping upwards never do.
std::vector<Ray> Rays(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(0, 100), angle(0, 6.2831853f), down(-0.3f, 0.05f);
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
        float a = angle(rng);
        rays.push_back({{x(rng), 0.8f, z(rng)}, {std::sin(a), down(rng), std::cos(a)}});
    }
    return rays;
}

// Unlimited rays in every direction across the level: the officers' line of sight and the
// camera's border rays are of this kind.
void BM_CastRay(benchmark::State& state) {
    Level level(500);
    auto rays = Rays(1000, 11);
    int hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays) hits += level.world.CastRay(r.origin, r.direction).has_value();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
    // The inverted rate is in seconds per ray, and the counter's flags leave the scaling to the
    // display: 1,000 iterations of 1,000 rays in 2 s give 0.000002, shown with a micro prefix.
    state.counters["us_per_ray"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(rays.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CastRay)->Unit(benchmark::kMicrosecond);

// Rays along the corridor, the longest ones a level has.
void BM_CastRayAlongCorridor(benchmark::State& state) {
    Level level(500);
    std::vector<Ray> rays;
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{-4.5f + 9.0f * static_cast<float>(i) / 1000, 0.8f, 0}, {0, 0, 1}});
    int hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays) hits += level.world.CastRay(r.origin, r.direction).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_CastRayAlongCorridor)->Unit(benchmark::kMicrosecond);

// The total grows by the number of hits on each ray, not by one per ray that hits. The seed
// differs from BM_CastRay's, so the two do not cast the same rays.
void BM_CastRayAll(benchmark::State& state) {
    Level level(500);
    auto rays = Rays(1000, 13);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays) hits += level.world.CastRayAll(r.origin, r.direction).size();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_CastRayAll)->Unit(benchmark::kMicrosecond);

// One frame of the trigger update: every body's pose handed over (most unchanged), five moving
// trigger spheres walking through the level, then the contact update.
void BM_TriggerFrame(benchmark::State& state) {
    Level level(500);
    std::vector<BodyId> movers;
    // The spheres start at x = -4, -2, 0, 2 and 4; with radius 0.5 they stay 1 apart and never
    // touch each other. They bypass Put, so the loop over level.bodies does not move them.
    for (int i = 0; i < 5; ++i)
        movers.push_back(level.world.Add({.kind = ShapeKind::Sphere, .radius = 0.5f},
                                         {.position = {-4 + 2.0f * static_cast<float>(i), 0.5f, 0}},
                                         {.trigger = true}));
    std::vector<ContactChange> changes;
    // The movers joined after the level's own first update, so their starting overlaps are settled
    // here, outside the timed loop.
    level.world.UpdateContacts(changes);
    float z = 0;
    std::size_t total = 0;
    for (auto _ : state) {
        z += 0.05f;
        // At 0.05 a frame one pass takes about 2,000 iterations; then all five jump back to the
        // start together.
        if (z > 100) z = 0;
        for (std::size_t i = 0; i < level.bodies.size(); ++i) level.world.SetPose(level.bodies[i], level.poses[i]);
        for (std::size_t i = 0; i < movers.size(); ++i)
            level.world.SetPose(movers[i], {.position = {-4 + 2.0f * static_cast<float>(i), 0.5f, z}});
        changes.clear();
        level.world.UpdateContacts(changes);
        total += changes.size();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_TriggerFrame)->Unit(benchmark::kMicrosecond);

// A rolling 100 x 100 ground of 20,000 triangles: what a level-sized mesh costs to take in (its
// search tree is built when the first collider uses it) and to cast rays at.
std::shared_ptr<TriangleMesh> Ground(int n) {
    // A side of n quads needs n + 1 vertices, so n = 100 gives 10,201 vertices. Heights stay
    // between -1 and 1.
    auto m = std::make_shared<TriangleMesh>();
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            m->vertices.push_back({static_cast<float>(x), std::sin(0.3f * static_cast<float>(x)) * std::cos(0.2f * static_cast<float>(z)),
                                   static_cast<float>(z)});
    auto row = static_cast<std::uint32_t>(n + 1);
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(n); ++z)
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(n); ++x) {
            std::uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

void BM_AddLargeMesh(benchmark::State& state) {
    auto mesh = Ground(100);
    for (auto _ : state) {
        CollisionWorld world;
        // The copy is made inside the timed loop, so its cost is measured along with the add, and
        // so is the destruction of the world and mesh.
        auto copy = std::make_shared<TriangleMesh>(*mesh);  // a new mesh, so its tree is built again
        benchmark::DoNotOptimize(world.Add({.kind = ShapeKind::Mesh, .mesh = copy}, {}));
    }
}
BENCHMARK(BM_AddLargeMesh)->Unit(benchmark::kMillisecond);

void BM_CastRayAtLargeMesh(benchmark::State& state) {
    CollisionWorld world;
    (void)world.Add({.kind = ShapeKind::Mesh, .mesh = Ground(100)}, {});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> p(0, 100), d(-1, 1);
    std::vector<Ray> rays;
    // Rays start at height 3, above the highest possible ground, and drop 0.2 per direction
    // length. Some leave the mesh before reaching it: from x = 95 with an x direction of 1, a ray
    // is at x = 105 when it has come down to height 1.
    for (int i = 0; i < 1000; ++i) rays.push_back({{p(rng), 3, p(rng)}, {d(rng), -0.2f, d(rng)}});
    int hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays) hits += world.CastRay(r.origin, r.direction).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_CastRayAtLargeMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
