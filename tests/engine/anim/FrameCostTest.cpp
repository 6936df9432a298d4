// The animators' frame must not allocate: counted by replacing the global operator new in this
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "tests/engine/anim/AnimTestSupport.h"

namespace {
// Gates the counter so that set-up, warm-up frames and the test framework's own allocations stay
// out of the total.
bool gCounting = false;
long gAllocations = 0;
}  // namespace

namespace {
// Shared by the replaced forms of new. malloc(0) may return null, so a size of 0 asks for one
// byte. Running out of memory aborts instead of throwing, which also suits the noexcept forms, and
// so callers get no null pointer.
void* Allocate(std::size_t size) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::abort();
}
}  // namespace

// Every plain form, so that nothing allocated here is freed by another allocator's delete.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace lootline;
using namespace lootline::anim_test;

namespace {

TEST(AnimatorFrameCost, AFrameOfManyAnimatorsAllocatesNothing) {
    RegisterForTests();
    // The clips mix keyed curves, constant values, events, a loop and a crossfade, so the counted
    // frames pass through many paths. Punch returns to Walk without a trigger, which lets a later
    // SetTrigger start it again. No object is named "Missing", so that track has nothing to move.
    auto controller = Controller(R"({"crossFade": 0.25, "states": [
        {"name": "Walk", "clip": {"length": 0.5, "loop": true, "tracks": [
            {"path": "", "position": {"y": [[0, 0], [0.25, 0.2], [0.5, 0]]}},
            {"path": "Arm", "rotation": {"x": [[0, -30], [0.25, 30], [0.5, -30]]}},
            {"path": "Arm/Hand", "rotation": [[0, 0, 0, 0], [0.5, 0, 360, 0]], "scale": {"x": 1, "z": 2}},
            {"path": "Missing", "position": {"x": 1}}],
            "events": [{"time": 0.1, "call": "Tick"}, {"time": 0.4, "call": "Tick"}]},
         "transitions": [{"to": "Punch", "trigger": "Punch"}]},
        {"name": "Punch", "clip": {"length": 0.25, "tracks": [{"path": "Arm", "position": {"z": [[0, 0], [0.25, 1]]}}],
            "events": [{"time": 0, "call": "Tick"}]},
         "transitions": [{"to": "Walk", "exitTime": 1}]}]})");
    ASSERT_TRUE(controller);
    Scene scene;
    scene.GetLog().SetEcho(false, false);
    std::vector<Animator*> animators;
    std::vector<EventProbe*> probes;
    for (int i = 0; i < 50; ++i) {
        SceneObject& body = scene.CreateObject("Officer");
        SceneObject& arm = scene.CreateObject("Arm", &body.Xform());
        scene.CreateObject("Hand", &arm.Xform());
        probes.push_back(&body.AddComponent<EventProbe>());
        Animator& a = body.AddComponent<Animator>();
        a.controller = controller;
        animators.push_back(&a);
    }
    for (int i = 0; i < 10; ++i) scene.Frame(0.125f);  // bound, warned once, playing

    AnimationSystem& system = scene.Service<AnimationSystem>();
    gAllocations = 0;
    // Counting starts only after the vectors are filled and ten frames have run, because
    // first-time binding and the warning may allocate. SetTrigger lies inside the counted stretch
    // too, called on frames 0, 7 and so on to 196, 29 times per animator.
    gCounting = true;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame % 7 == 0)
            for (Animator* a : animators) a->SetTrigger("Punch");
        system.Step(FramePoint::AfterRoutines);
    }
    // Switched off before the checks, which may allocate themselves.
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
    // The frames did the work: events were called and transitions taken.
    EXPECT_GT(probes[0]->ticks, 40);
    // One warning for fifty animators: the unmatched track is reported once for the controller
    // they share, not once for each body.
    EXPECT_EQ(scene.GetLog().Warnings(), 1);
}

}  // namespace
