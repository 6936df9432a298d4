// The physics service inside a scene: a frame's trigger-contacts step with 500 static colliders
// and 5 moving triggers (bringing every collider up to date with its object, then the contacts),
// and ray casts through the service.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"

namespace lootline {
namespace {

// Builds one corridor of colliders and times two uses of it: whole frames with moving triggers,
// and batches of ray casts. Level fills its scene and runs one frame in its constructor, so both
// benchmarks start after the first-frame work. The trigger benchmark then moves the objects listed
// in movers before each frame, while the ray benchmark leaves the scene still and queries its
// Physics service directly.
struct Counter : Component {
    int contacts = 0;
    void OnTriggerBegin(Collider&) override { ++contacts; }
    void OnTriggerEnd(Collider&) override { ++contacts; }
};

struct Level {
    Scene scene;
    std::vector<Transform*> movers;

    Level() {
        // The fixed seed repeats the same layout on each run with the same library. Every draw
        // advances the one generator, so an added or removed draw shifts all later pieces.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(1, 99), yaw(0, 360), u(0, 1);
        SceneObject& level = scene.CreateObject("level");
        SceneObject& floor = scene.CreateObject("floor", &level.Xform());
        floor.Xform().SetPosition({0, -0.5f, 50});
        floor.AddComponent<MeshCollider>().mesh = std::make_shared<Mesh>(MakeBox({10, 1, 100}));
        for (float side : {-5.5f, 5.5f}) {
            SceneObject& wall = scene.CreateObject("wall", &level.Xform());
            wall.Xform().SetPosition({side, 1.5f, 50});
            wall.AddComponent<BoxCollider>().size = Vec3(1, 3, 100);
        }
        // Starts at 3 because the floor and two walls already count: 3 + 497 pieces = 500.
        for (int i = 3; i < 500; ++i) {
            SceneObject& o = scene.CreateObject("piece", &level.Xform());
            o.Xform().SetPosition({x(rng), 0.5f, z(rng)});
            o.Xform().SetEuler({0, yaw(rng), 0});
            float kind = u(rng);
            // One draw picks the kind: about 60% solid boxes, 30% trigger spheres and 10%
            // capsules. A draw of 0.75, for example, gives a sphere.
            if (kind < 0.6f) {
                o.AddComponent<BoxCollider>().size = Vec3(0.5f + u(rng) * 2, 1, 0.5f + u(rng));
            } else if (kind < 0.9f) {
                auto& s = o.AddComponent<SphereCollider>();
                s.radius = 0.3f;
                s.isTrigger = true;
            } else {
                auto& c = o.AddComponent<CapsuleCollider>();
                c.radius = 0.4f;
                c.height = 1.8f;
                // Raised to half the capsule's height of 1.8, so that it stands on the floor's top
                // at y = 0.
                o.Xform().SetPosition({o.Xform().Position().x, 0.9f, o.Xform().Position().z});
            }
        }
        for (int i = 0; i < 5; ++i) {
            SceneObject& hand = scene.CreateObject("hand");
            hand.Xform().SetPosition({-4 + 2.0f * static_cast<float>(i), 0.5f, 0});
            auto& s = hand.AddComponent<SphereCollider>();
            s.radius = 0.5f;
            s.isTrigger = true;
            hand.AddComponent<Counter>();
            movers.push_back(&hand.Xform());
        }
        scene.Frame(1.0f / 120);
    }
};

void BM_SceneTriggerFrame(benchmark::State& state) {
    Level level;
    float z = 0;
    for (auto _ : state) {
        z += 0.05f;
        // Sweeps the row of hands along the whole floor, starting over after about 2,000 frames.
        if (z > 100) z = 0;
        for (std::size_t i = 0; i < level.movers.size(); ++i)
            level.movers[i]->SetPosition({-4 + 2.0f * static_cast<float>(i), 0.5f, z});
        level.scene.Frame(1.0f / 120);
    }
}
BENCHMARK(BM_SceneTriggerFrame)->Unit(benchmark::kMicrosecond);

// A frame with nothing in the scene but the objects: what the frame itself costs without physics.
void BM_SceneFrameWithoutColliders(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 505; ++i) scene.CreateObject("piece");
    for (auto _ : state) scene.Frame(1.0f / 120);
}
BENCHMARK(BM_SceneFrameWithoutColliders)->Unit(benchmark::kMicrosecond);

void BM_SceneCastRay(benchmark::State& state) {
    Level level;
    Physics& physics = level.scene.Service<Physics>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-4.5f, 4.5f), z(0, 100), angle(0, 6.2831853f);
    std::vector<std::pair<Vec3, Vec3>> rays;
    for (int i = 0; i < 1000; ++i) {
        float a = angle(rng);
        // The slight downward slope takes a ray from y = 0.8 to floor level after 8 units along
        // the ground, unless something stops it sooner.
        rays.push_back({{x(rng), 0.8f, z(rng)}, {std::sin(a), -0.1f, std::cos(a)}});
    }
    int hits = 0;
    for (auto _ : state)
        for (const auto& [origin, dir] : rays) hits += physics.CastRay(origin, dir).has_value();
    benchmark::DoNotOptimize(hits);
    // Counts single rays, so the rate is per ray while the reported time is for all 1,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}
BENCHMARK(BM_SceneCastRay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
