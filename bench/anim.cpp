// The animation step: a level's worth of animators (officers, the thief, the safe and spares),
// each posing a few children from a looping clip with events, with triggers and cross-fades.
#include <benchmark/benchmark.h>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Register.h"

namespace lootline {
namespace {

// The track paths have to match the objects BM_AnimatorFrame creates: four limbs under the body
// and a Hand under ArmR. Each Walk track with several position or rotation keys ends where it
// starts, or a full turn later for the hand, so the loop has no jump. No transition here waits for
// the Step trigger that the clip's event sets.
const char* kController = R"({"crossFade": 0.2, "states": [
    {"name": "Walk", "clip": {"length": 0.8, "loop": true, "tracks": [
        {"path": "", "position": {"y": [[0, 0], [0.4, 0.1], [0.8, 0]]}},
        {"path": "ArmL", "rotation": {"x": [[0, -30], [0.4, 30], [0.8, -30]]}},
        {"path": "ArmR", "rotation": {"x": [[0, 30], [0.4, -30], [0.8, 30]]}},
        {"path": "LegL", "rotation": {"x": [[0, 25], [0.4, -25], [0.8, 25]]}},
        {"path": "LegR", "rotation": {"x": [[0, -25], [0.4, 25], [0.8, -25]]}},
        {"path": "ArmR/Hand", "rotation": [[0, 0, 0, 0], [0.8, 0, 360, 0]], "scale": {"x": 1, "y": 1}}],
        "events": [{"time": 0.2, "call": "SetTrigger", "arg": "Step"}]},
     "transitions": [{"to": "Punch", "trigger": "Punch"}]},
    {"name": "Punch", "clip": {"length": 0.5, "tracks": [{"path": "ArmR", "position": {"z": [[0, 0], [0.5, 0.6]]}}]},
     "transitions": [{"to": "Walk", "exitTime": 1}]}]})";

// Types are registered before the controller is read. Parsing runs with exceptions off, so bad
// JSON comes back as a discarded value, and that or a failed read gives null.
std::shared_ptr<AnimatorController> LoadController() {
    RegisterAnimTypes();
    auto c = std::make_shared<AnimatorController>();
    ReadContext ctx;
    const Json j = Json::parse(kController, nullptr, false);
    if (j.is_discarded() || !ReadAnimatorController(j, *c, ctx)) return nullptr;
    return c;
}

void BM_AnimatorFrame(benchmark::State& state) {
    auto controller = LoadController();
    if (!controller) {
        state.SkipWithError("controller did not load");
        return;
    }
    Scene scene;
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& body = scene.CreateObject("Officer");
        for (const char* limb : {"ArmL", "ArmR", "LegL", "LegR"}) scene.CreateObject(limb, &body.Xform());
        // The limbs come first, since Find needs ArmR to exist already.
        scene.CreateObject("Hand", body.Xform().Find("ArmR"));
        Animator& a = body.AddComponent<Animator>();
        a.controller = controller;
        animators.push_back(&a);
    }
    scene.Frame(1.0f / 120.0f);
    AnimationSystem& system = scene.Service<AnimationSystem>();
    int64_t frame = 0;
    for (auto _ : state) {
        // The counter is raised before the test, so the punches fall on iterations 90, 180 and so
        // on, for every animator at once.
        if (++frame % 90 == 0)
            for (Animator* a : animators) a->SetTrigger("Punch");
        system.Step(FramePoint::AfterRoutines);
    }
    // Inverting the rate gives seconds per animator: 1,000 iterations of 20 animators in 0.01 s
    // come to 0.5 microseconds.
    state.counters["per_animator"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorFrame)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
