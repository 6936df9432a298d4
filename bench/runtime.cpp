// The component runtime's hot paths: per-frame steps, routines, events and template copies.
#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
