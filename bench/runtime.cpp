// The component runtime's hot paths: per-frame steps, routines, events and template copies.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/scene/Scene.h"

using namespace lootline;

namespace {

struct Ticker : Component {
    int ticks = 0;
    void OnUpdate() override { ++ticks; }
};

// Cost of one frame of 1,000 objects with one trivial per-frame component each; the counter
// reports the cost per component step.
void BM_FrameOf1000Updates(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 1000; ++i) scene.CreateObject("o").AddComponent<Ticker>();
    scene.Frame(1.0f / 120);
    for (auto _ : state) scene.Frame(1.0f / 120);
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf1000Updates);

struct Waiter : Component {
    Routine Loop() {
        for (;;) co_await NextFrame{};
    }
};

// 1,000 routines resumed every frame; the counter reports the cost per resume.
void BM_Resume1000Routines(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 1000; ++i) {
        Waiter& w = scene.CreateObject("w").AddComponent<Waiter>();
        w.StartRoutine(w.Loop());
    }
    scene.Frame(1.0f / 120);
    for (auto _ : state) scene.Frame(1.0f / 120);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Resume1000Routines);

struct Handler : Component {
    int calls = 0;
    void Hit() { ++calls; }
};

void BM_RaiseEventWith10Handlers(benchmark::State& state) {
    Scene scene;
    Event e;
    Subscriptions subscriptions;
    std::vector<Handler*> hs;
    for (int i = 0; i < 10; ++i) {
        hs.push_back(&scene.CreateObject("h").AddComponent<Handler>());
        subscriptions.Add<&Handler::Hit>(e, hs.back());
    }
    for (auto _ : state) e.Raise();
    benchmark::DoNotOptimize(hs[0]->calls);
}
BENCHMARK(BM_RaiseEventWith10Handlers);

struct Part : Component {
    LOOTLINE_TYPE(Part)
    float value = 1;
    Ref<SceneObject> link;
};
void Part::Describe(TypeBuilder<Part>& t) {
    t.Field("value", &Part::value);
    t.Field("link", &Part::link);
}

// A copy of a 20-object template with a component and an internal reference on each object.
void BM_Spawn20ObjectTemplate(benchmark::State& state) {
    Template t;
    SceneObject& root = t.CreateObject("root");
    SceneObject* last = &root;
    for (int i = 1; i < 20; ++i) {
        SceneObject& o = t.CreateObject("part", i % 4 == 0 ? &root : last);
        o.AddComponent<Part>().link = *last;
        last = &o;
    }
    root.AddComponent<Part>();
    Scene scene;
    for (auto _ : state) {
        SceneObject* copy = scene.Spawn(t);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        scene.DestroyNow(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Spawn20ObjectTemplate);

}  // namespace

// Spawning 100,000 one-object copies of a template and destroying them again: when the scene
// ends (the program's exit) and with Destroy() inside a frame. Counters in milliseconds; the
// ratios compare each destruction with the spawning (the goal: within 2x).
void BM_SpawnAndDestroy100000Objects(benchmark::State& state) {
    constexpr int kObjects = 100000;
    Template t;
    t.CreateObject("piece").AddComponent<Part>();
    double spawnMs = 0, exitMs = 0, destroyMs = 0;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>();
        auto t0 = Clock::now();
        for (int i = 0; i < kObjects; ++i) scene->Spawn(t);
        spawnMs += ms(Clock::now() - t0);
        scene->Frame(1.0f / 120);
        t0 = Clock::now();
        scene.reset();
        exitMs += ms(Clock::now() - t0);

        Scene inFrame;
        std::vector<SceneObject*> spawned;
        spawned.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i) spawned.push_back(inFrame.Spawn(t));
        inFrame.Frame(1.0f / 120);
        t0 = Clock::now();
        inFrame.StepFrame(1.0f / 120);
        for (SceneObject* o : spawned) inFrame.Destroy(o);
        inFrame.EndFrame();
        destroyMs += ms(Clock::now() - t0);
        benchmark::DoNotOptimize(inFrame.ObjectCount());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["spawn_ms"] = spawnMs / n;
    state.counters["exit_ms"] = exitMs / n;
    state.counters["destroy_in_frame_ms"] = destroyMs / n;
    state.counters["exit_per_spawn"] = exitMs / spawnMs;
    state.counters["destroy_per_spawn"] = destroyMs / spawnMs;
}
BENCHMARK(BM_SpawnAndDestroy100000Objects)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
