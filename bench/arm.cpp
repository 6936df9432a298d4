// The arm path under a long arm: recording points, distance queries, a retraction frame and the
// travelling wave. Goals: AddPoint <= 1 us a point at 100,000 points; a distance query at
// 1,000,000 samples within 3x of one at 1,000; a retraction frame (query + trim) at 10,000 points
// <= 20 us; the wave over 5,000 points <= 50 us a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/flow/Manager.h"
#include "game/input/ThiefController.h"

using namespace lootline;

namespace {

// A manager that knows the hand and the thief, and the path on a line; no frame has run.
struct ArmScene {
    Scene scene;
    HandController* hand;
    LineRenderer* line;
    PathManager* path;

    ArmScene() {
        ThiefController& thief = scene.CreateObject("Thief").AddComponent<ThiefController>();
        hand = &scene.CreateObject("Hand").AddComponent<HandController>();
        SceneObject& o = scene.CreateObject("Path");
        line = &o.AddComponent<LineRenderer>();
        path = &o.AddComponent<PathManager>();
        path->lineRenderer = line;
        path->maxDelta = 0.3f;
        path->wayTime = 1.5f;
        path->wayCurve = Curve::EaseInOut(-1, 1);
        path->intensiveDeltaCurve = Curve::Linear(0, 1);
        path->minDistnaceChangeCurve = Curve::Linear(0, 1);
        path->minDistanceForAllPowerAnim = 10;
        Manager& m = scene.CreateObject("Manager").AddComponent<Manager>();
        m.hand = hand;
        m.thiefObject = &thief;
    }
    // A wandering path of `n` points, 0.5 apart, with its samples built.
    void Wander(int n) {
        std::vector<Vec3> points;
        points.reserve(static_cast<size_t>(n));
        Vec3 p{0, 1, 0};
        for (int i = 0; i < n; ++i) {
            points.push_back(p);
            p += Vec3(i % 7 < 3 ? 0.3f : -0.3f, 0, 0.4f);
        }
        line->SetPositions(std::move(points));
        path->distanceItems.clear();
        hand->Xform().SetPosition(p);
        PathManager::GetDistancePath();
    }
};

void BM_AddPointAt100k(benchmark::State& state) {
    ArmScene arm;
    constexpr int kPoints = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        arm.Wander(3);  // samples present: every AddPoint extends them, as in a round
        state.ResumeTiming();
        Vec3 p{0, 1, 1};
        for (int i = 0; i < kPoints; ++i) {
            p.z += 0.5f;
            p.x = (i % 9) * 0.2f;
            arm.hand->Xform().SetPosition(p);
            PathManager::AddPoint(p);
        }
        benchmark::DoNotOptimize(arm.path->distanceItems.data());
    }
    // Seconds per point.
    state.counters["per_point"] =
        benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddPointAt100k)->Unit(benchmark::kMillisecond);

// One position query and one direction query at random distances; range(0) samples.
void BM_DistanceQueries(benchmark::State& state) {
    ArmScene arm;
    arm.Wander(static_cast<int>(state.range(0)));
    const float total = PathManager::GetDistancePath();
    Random rng;
    rng.Seed(3);
    std::vector<float> ds(4096);
    for (float& d : ds) d = rng.Range(0.0f, total);
    size_t i = 0;
    for (auto _ : state) {
        const float d = ds[i++ & 4095];
        benchmark::DoNotOptimize(PathManager::GetPositionForDistance(d, false));
        benchmark::DoNotOptimize(PathManager::GetDirectionForDistance(d));
    }
}
BENCHMARK(BM_DistanceQueries)->Arg(1000)->Arg(1000000);

// A retraction frame at 10,000 points: position with trimming, then direction, at a distance that
// falls by a frame's worth each iteration (a 2 s retraction at 120 frames a second).
void BM_RetractionFrameAt10k(benchmark::State& state) {
    ArmScene arm;
    arm.Wander(10000);
    const std::vector<Vec3> whole = arm.line->Positions();
    const float total = PathManager::GetDistancePath();
    const float step = total / 240;
    float d = total;
    for (auto _ : state) {
        if (d < 0) {
            state.PauseTiming();
            arm.line->SetPositions(whole);  // a fresh arm; the samples stay as recorded
            d = total;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(PathManager::GetPositionForDistance(d, true));
        benchmark::DoNotOptimize(PathManager::GetDirectionForDistance(d));
        d -= step;
    }
}
BENCHMARK(BM_RetractionFrameAt10k);

// One frame of the travelling wave over a 5,000-point line (the path's per-frame step).
void BM_WaveOver5000Points(benchmark::State& state) {
    ArmScene arm;
    arm.Wander(5000);
    for (auto _ : state) {
        arm.path->OnUpdate();
        benchmark::DoNotOptimize(arm.line->points.data());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_WaveOver5000Points)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
