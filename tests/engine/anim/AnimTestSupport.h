// Small helpers for the animation tests: clips and controllers from JSON text, and a component
// whose operations clip events call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Register.h"
#include "engine/scene/Scene.h"

namespace lootline::anim_test {

// Receives clip events and remembers when (in its animator's scene time) each arrived.
struct EventProbe : Component {
    LOOTLINE_TYPE(EventProbe)
    std::vector<std::string> calls;
    // Filled by Note in step with calls, so times[i] belongs to calls[i]; -1 stands for a probe
    // that is in no scene.
    std::vector<double> times;
    std::vector<int32_t> numbers;
    bool destroyOnHide = false;
    int ticks = 0;  // counted without allocating, for the frame-cost test
    std::vector<std::string>* sink = nullptr;  // outlives the probe, for probes that get destroyed

    void Note(const std::string& what) {
        calls.push_back(what);
        // The owner's name goes in front, as in "First.Hide", so that probes sharing one sink can
        // be told apart.
        if (sink) sink->push_back(OwnerName() + "." + what);
        times.push_back(HasScene() ? GetScene().Clock().time : -1.0);
    }
    void Ping() { Note("Ping"); }
    void Tick() { ++ticks; }
    void Hide() {
        Note("Hide");
        // Recording comes first because DestroyNow may free this probe along with its object;
        // nothing here may touch a member after that call.
        if (destroyOnHide) {
            GetScene().DestroyNow(&Owner());
        } else {
            Owner().SetActive(false);
        }
    }
    void Count(int32_t n) {
        Note("Count");
        numbers.push_back(n);
    }
};

// Clip JSON names operations by these strings, and the loader refuses a call that no registered
// type describes, so a new probe operation has to be listed here too.
inline void EventProbe::Describe(TypeBuilder<EventProbe>& t) {
    t.Method("Ping", &EventProbe::Ping);
    t.Method("Tick", &EventProbe::Tick);
    t.Method("Hide", &EventProbe::Hide);
    t.Method("Count", &EventProbe::Count);
}

// Has to run before a clip is parsed, because event calls are checked against the registered types
// while it loads. One test may come through here many times, so both registrations have to bear
// repeating.
inline void RegisterForTests() {
    RegisterAnimTypes();
    Registry::Get().Add<EventProbe>();
}

struct Parsed {
    bool ok = false;
    std::string path, expected;
};

inline Parsed ParseClip(const std::string& text, AnimationClip& clip) {
    RegisterForTests();
    const Json j = Json::parse(text, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << text;
    ReadContext ctx;
    const bool ok = ReadAnimationClip(j, clip, ctx);
    // Either sign of failure counts: a false result or an error left in the context.
    return {ok && !ctx.Failed(), ctx.ErrorPath(), ctx.Error()};
}

// Gives null after a failed parse, and EXPECT_TRUE does not stop the test, so a caller has to
// check before dereferencing.
inline std::shared_ptr<AnimationClip> Clip(const std::string& text) {
    auto clip = std::make_shared<AnimationClip>();
    const Parsed p = ParseClip(text, *clip);
    EXPECT_TRUE(p.ok) << p.path << ": " << p.expected;
    return p.ok ? clip : nullptr;
}

inline Parsed ParseController(const std::string& text, AnimatorController& c) {
    RegisterForTests();
    const Json j = Json::parse(text, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << text;
    ReadContext ctx;
    const bool ok = ReadAnimatorController(j, c, ctx);
    return {ok && !ctx.Failed(), ctx.ErrorPath(), ctx.Error()};
}

inline std::shared_ptr<AnimatorController> Controller(const std::string& text) {
    auto c = std::make_shared<AnimatorController>();
    const Parsed p = ParseController(text, *c);
    EXPECT_TRUE(p.ok) << p.path << ": " << p.expected;
    return p.ok ? c : nullptr;
}

}  // namespace lootline::anim_test
