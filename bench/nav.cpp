// Navigation: baking the reference corridor (10 x 60 floor, 40 obstacle pieces) and stepping a
// crowd of three officers chasing a moving hand, nearest points and paths on it. Goals: a bake
// within 50 ms, a nearest point within 1 us, a path along the corridor within 3 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/glue/Register.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/Register.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Register.h"
#include "engine/scene/Scene.h"
#include "tests/support/ReferenceCorridor.h"

namespace lootline {
namespace {

void BM_BakeReferenceCorridor(benchmark::State& state) {
    const NavGeometry g = ReferenceCorridor();
    NavBakeSettings s;
    s.cellSize = static_cast<float>(state.range(0)) / 100.0f;
    int polys = 0;
    for (auto _ : state) {
        NavBakeResult r = BakeNavMesh(g, s);
        if (r.status != NavBakeStatus::Ok) {
            state.SkipWithError(r.message.c_str());
            return;
        }
        polys = r.mesh->PolygonCount();
        benchmark::DoNotOptimize(r.mesh);
    }
    state.counters["obstacles"] = static_cast<double>(g.obstacleBoxes.size());
    state.counters["polygons"] = polys;
    state.SetLabel("cell size " + std::to_string(s.cellSize).substr(0, 4));
}
BENCHMARK(BM_BakeReferenceCorridor)->Arg(20)->Arg(15)->Arg(10)->Unit(benchmark::kMillisecond);

struct Chase {
    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<NavCrowd> crowd;
    NavAgentId officers[3];

    Chase() {
        mesh = std::move(BakeNavMesh(ReferenceCorridor(), {}).mesh);
        crowd = std::make_unique<NavCrowd>(*mesh);
        const Vec3 starts[3] = {{-3, 0, 10}, {0, 0, 30}, {3, 0, 50}};
        for (int i = 0; i < 3; ++i) officers[i] = crowd->Add(starts[i], 180, {});
    }
};

// One frame: each officer is given the hand's new position, then the crowd moves.
void BM_CrowdStepThreeOfficers(benchmark::State& state) {
    Chase chase;
    if (!chase.mesh) {
        state.SkipWithError("bake failed");
        return;
    }
    float t = 0;
    const float dt = 1.0f / 120.0f;
    for (auto _ : state) {
        t += dt;
        // The hand weaves up and down the corridor; wrap so the chase never settles.
        const float phase = std::fmod(t, 20.0f);
        const Vec3 hand{3.5f * std::sin(t * 0.7f), 2.0f, 5.0f + 2.5f * phase};
        for (NavAgentId id : chase.officers) chase.crowd->SetDestination(id, hand);
        chase.crowd->Step(dt);
    }
    benchmark::DoNotOptimize(chase.crowd->Position(chase.officers[0]));
}
BENCHMARK(BM_CrowdStepThreeOfficers)->Unit(benchmark::kMicrosecond);

void BM_NearestPointOffMesh(benchmark::State& state) {
    Chase chase;
    float x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 0.37f, 10.0f);
        benchmark::DoNotOptimize(chase.mesh->NearestPoint({x - 5, 3.5f, 31.3f}, INFINITY));
    }
}
BENCHMARK(BM_NearestPointOffMesh)->Unit(benchmark::kMicrosecond);

void BM_PathAlongTheCorridor(benchmark::State& state) {
    Chase chase;
    for (auto _ : state) benchmark::DoNotOptimize(chase.mesh->FindPath({-3, 0, 1}, {3, 0, 59}));
}
BENCHMARK(BM_PathAlongTheCorridor)->Unit(benchmark::kMicrosecond);

// The same chase through the scene: a level of box colliders under a NavSurface, three officers
// with NavAgents, one navigation step per frame (their objects read and written).
void BM_SceneNavigationStepThreeOfficers(benchmark::State& state) {
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterEngineGlue();
    Scene scene;
    scene.GetLog().SetEcho(false, false);
    SceneObject& level = scene.CreateObject("Level");
    const NavGeometry g = ReferenceCorridor();
    auto addBox = [&](const char* name, const NavBox& b) -> SceneObject& {
        SceneObject& o = scene.CreateObject(name, &level.Xform());
        o.Xform().SetPositionAndRotation(b.center, b.rotation);
        o.AddComponent<BoxCollider>().size = b.halfSize * 2.0f;
        return o;
    };
    SceneObject& floor = addBox("Floor", {{0, -0.25f, 30}, {5, 0.25f, 30}, {1, 0, 0, 0}});
    for (const NavBox& b : g.obstacleBoxes) addBox("Piece", b);
    NavSurface& surface = level.AddComponent<NavSurface>();
    surface.floors = {Ref<SceneObject>(floor)};
    NavAgent* officers[3];
    const Vec3 starts[3] = {{-3, 0, 10}, {0, 0, 30}, {3, 0, 50}};
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = scene.CreateObject("Officer", &level.Xform());
        o.Xform().SetPosition(starts[i]);
        officers[i] = &o.AddComponent<NavAgent>();
    }
    NavigationSystem& nav = scene.Service<NavigationSystem>();
    const float dt = 1.0f / 120.0f;
    nav.Advance(dt);  // bakes
    if (!surface.Baked()) {
        state.SkipWithError("bake failed");
        return;
    }
    float t = 0;
    for (auto _ : state) {
        t += dt;
        const float phase = std::fmod(t, 20.0f);
        const Vec3 hand{3.5f * std::sin(t * 0.7f), 2.0f, 5.0f + 2.5f * phase};
        for (NavAgent* a : officers) a->SetDestination(hand);
        nav.Advance(dt);
    }
    benchmark::DoNotOptimize(officers[0]->Xform().Position());
}
BENCHMARK(BM_SceneNavigationStepThreeOfficers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
