// Playfield: the hand's obstacle test against 200 registered pieces (goal: at most 2 us a call).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"

namespace lootline {
namespace {

// 200 pieces in rows 1.5 apart along 150 units of corridor, three lanes, as generated rows would
// lie, each with its unit collider as the shipped piece has, with the hand stepping forward and
// weaving through them.
void BM_CheckWallInWay200Pieces(benchmark::State& state) {
    Scene scene;
    scene.GetLog().SetEcho(false, false);
    ObstructionGenerator& g = scene.CreateObject("Registry").AddComponent<ObstructionGenerator>();
    for (int i = 0; i < 200; ++i) {
        SceneObject& o = scene.CreateObject("Piece");
        o.Xform().SetPosition({-2.0f + 2.0f * static_cast<float>(i % 3), 0.5f, 1.5f * static_cast<float>(i / 2)});
        o.Xform().SetLocalScale({2, 1, 0.5f});
        o.AddComponent<BoxCollider>();
        auto& piece = o.AddComponent<ObstructionController>();
        piece.thisGameObject = &o;
    }
    scene.Frame(1.0f / 120);  // the pieces register
    if (g.walls.size() != 200) {
        state.SkipWithError("pieces did not register");
        return;
    }
    float z = 0;
    float t = 0;
    Vec3 prev{0, 1, 0};
    for (auto _ : state) {
        t += 0.01f;
        z = std::fmod(z + 0.05f, 150.0f);
        const Vec3 now{2.8f * std::sin(t), 1, z};
        prev = g.CheckWallInWay(prev, now, 0.3f);
        benchmark::DoNotOptimize(prev);
        prev.z = z;
    }
    state.counters["pieces"] = static_cast<double>(g.walls.size());
}
BENCHMARK(BM_CheckWallInWay200Pieces)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
