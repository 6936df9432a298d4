/*
 * Steps whole scenes in frames of 1/8 s and checks what an Animator does there: the state it
 * reports, the local transforms it writes and the clip events it delivers to an EventProbe. The
 * usual path is to build a body, give it a controller parsed from JSON, set a trigger by name, run
 * a counted number of frames and compare. The counts rest on one rule: the frame that enters a
 * state shows it at time 0, so 0.5 s is reached four frames later. A trigger has to be set before
 * the animator's step in the frame that should act on it.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace lootline;
using namespace lootline::anim_test;

namespace {

// Frames of 1/8 s keep every time in these tests exact in binary.
constexpr float kDt = 0.125f;

// The arm slides forward (z 0 -> 2 over one second, linear) on "HandToForward"; "Idle" brings
// the body back from anywhere.
const char* kThief = R"({
    "entry": "Idle",
    "states": [
        {"name": "Idle", "clip": {"length": 1, "loop": true, "tracks": [{"path": "Arm", "position": {"z": 0}}]},
         "transitions": [{"to": "Forward", "trigger": "HandToForward"}]},
        {"name": "Forward", "clip": {"name": "HandToForward", "length": 1,
            "tracks": [{"path": "Arm", "position": {"z": [[0, 0], [1, 2]]}},
                       {"path": "", "rotation": {"y": [[0, 0], [1, 90]]}}],
            "events": [{"time": 0.5, "call": "Ping"}]}}
    ],
    "anyState": [{"to": "Idle", "trigger": "Idle"}]
})";

// Gives each test its own scene and a ready body to animate. gtest builds a new fixture object per
// test, so objects, clock and log do not carry over.
class AnimatorScene : public ::testing::Test {
protected:
    // Parsing a controller registers the types too, but a test may add the components with no
    // controller parsed yet.
    void SetUp() override { RegisterForTests(); }

    // "Thief" with a child "Arm" (and "Arm/Hand"), an Animator and an EventProbe.
    Animator& MakeThief(const std::shared_ptr<AnimatorController>& controller, const char* name = "Thief") {
        SceneObject& body = scene.CreateObject(name);
        SceneObject& arm = scene.CreateObject("Arm", &body.Xform());
        scene.CreateObject("Hand", &arm.Xform());
        // The probe sits on the same object as the animator, which is where the events of these
        // clips find their receiver.
        body.AddComponent<EventProbe>();
        Animator& a = body.AddComponent<Animator>();
        a.controller = controller;
        return a;
    }
    // Counts on the arm being the first child, which holds as MakeThief creates it before anything
    // else under the body.
    static SceneObject& Arm(Animator& a) { return a.Xform().Child(0).Owner(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }

    Scene scene;
};

// Frame 1 enters Idle, frame 2 enters Forward at time 0, and four more frames bring it to 4 *
// 0.125 = 0.5 s: half of the slide, z = 1, and half of the turn, 45 degrees.
TEST_F(AnimatorScene, PlaysTheEntryStateAndPosesOnTrigger) {
    Animator& a = MakeThief(Controller(kThief));
    // A pose that differs from the clip's, so that x and y show whether components without a curve
    // survive.
    Arm(a).Xform().SetLocalPosition({1, 2, 3});
    EXPECT_EQ(a.CurrentStateName(), "");
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_EQ(Arm(a).Xform().LocalPosition(), Vec3(1, 2, 0));  // only z is animated
    a.SetTrigger("HandToForward");
    Frames(1);  // the transition: the new state at time 0
    EXPECT_EQ(a.CurrentStateName(), "Forward");
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 0);
    Frames(4);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 1);
    EXPECT_NEAR(a.Xform().LocalEuler().y, 45, 1e-3);  // the "" track moves the object itself
    // 24 frames after entry is 3 s, well past the end of this one-second clip, which does not
    // loop.
    Frames(20);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 2);  // held at the end
    EXPECT_NEAR(a.Xform().LocalEuler().y, 90, 1e-3);
    a.SetTrigger("Idle");
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 0);
    EXPECT_NEAR(a.Xform().LocalEuler().y, 90, 1e-3);  // Idle does not animate the body's turn
}

TEST_F(AnimatorScene, ClipLengthsAreReadableFromTheAnimator) {
    Animator& a = MakeThief(Controller(kThief));
    // Before the first frame too: game code reads lengths whenever it likes.
    EXPECT_FLOAT_EQ(a.ClipLength("HandToForward"), 1.0f);
    // The state is called Forward and its clip HandToForward; either name finds the length, and an
    // unknown one gives 0.
    EXPECT_FLOAT_EQ(a.ClipLength("Forward"), 1.0f);
    EXPECT_EQ(a.ClipLength("Nope"), 0.0f);
}

// The cue acts in OnUpdate of frame 3 and the watcher looks in OnAfterUpdate, so the third entry
// reads Forward only if the animator steps between the two. Were it to step before the updates,
// the change would first show in the fourth entry.
TEST_F(AnimatorScene, ATriggerSetDuringTheFrameIsSeenInThatFrameBeforeAfterUpdates) {
    struct Cue : Component {
        Ref<Animator> animator;
        int64_t atFrame = 0;
        void OnUpdate() override {
            if (GetScene().Clock().frame == atFrame) animator->SetTrigger("HandToForward");
        }
    };
    struct Watcher : Component {
        Ref<Animator> animator;
        std::vector<std::string> states;
        void OnAfterUpdate() override { states.push_back(animator->CurrentStateName()); }
    };
    Animator& a = MakeThief(Controller(kThief));
    SceneObject& other = scene.CreateObject("Director");
    Cue& cue = other.AddComponent<Cue>();
    cue.animator = a;
    cue.atFrame = 3;
    Watcher& w = other.AddComponent<Watcher>();
    w.animator = a;
    Frames(4);
    EXPECT_EQ(w.states, (std::vector<std::string>{"Idle", "Idle", "Forward", "Forward"}));
}

// Go fades over 0.5 s, which is four frames: weights 0, 0.25, 0.5, 0.75 and 1 between x = 0 and x
// = 10 give 0, 2.5, 5, 7.5 and 10, and scale y goes from 1 to 3 by the same weights. Both clips
// are constant, so the changes seen come from the fade alone.
TEST_F(AnimatorScene, CrossFadesLinearlyFromTheHeldPose) {
    auto c = Controller(R"({"states": [
        {"name": "A", "clip": {"length": 1, "tracks": [{"path": "Arm", "position": {"x": 0}, "scale": {"y": 1}}]},
         "transitions": [{"to": "B", "trigger": "Go", "duration": 0.5}]},
        {"name": "B", "clip": {"length": 1, "tracks": [{"path": "Arm", "position": {"x": 10}, "scale": {"y": 3}}]},
         "transitions": [{"to": "A", "trigger": "Back", "duration": 0.25}]}]})");
    Animator& a = MakeThief(c);
    Frames(1);
    a.SetTrigger("Go");
    std::vector<float> xs, ys;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        xs.push_back(Arm(a).Xform().LocalPosition().x);
        ys.push_back(Arm(a).Xform().LocalScale().y);
        // True on the entering frame and the three after it; the fifth frame has the full 0.5 s
        // behind it and ends the fade.
        EXPECT_EQ(a.InTransition(), i < 4) << "frame " << i;
    }
    EXPECT_EQ(xs, (std::vector<float>{0, 2.5f, 5, 7.5f, 10, 10}));
    EXPECT_EQ(ys, (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 3}));

    // Interrupted halfway back to A, the fade to B starts from where the pose had got to.
    a.SetTrigger("Back");
    // Back takes 0.25 s, so its second frame stands at weight 0.5, halfway from 10 to 0.
    Frames(2);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().x, 5);
    a.SetTrigger("Go");
    xs.clear();
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        xs.push_back(Arm(a).Xform().LocalPosition().x);
    }
    // The remaining way from 5 to 10 is split into four steps of 1.25. A fade starting from A's
    // own x = 0 would make the arm jump on the first frame.
    EXPECT_EQ(xs, (std::vector<float>{5, 6.25f, 7.5f, 8.75f, 10, 10}));
}

// The JSON lists Ping before Count, yet Count at time 0 comes first in each pass, since events go
// by time. A pass is 0.5 s or four frames, so 16 frames hold four passes.
TEST_F(AnimatorScene, AClipEventFiresOncePerPassAtItsTime) {
    auto c = Controller(R"({"states": [{"name": "Loop",
        "clip": {"length": 0.5, "loop": true, "events": [{"time": 0.25, "call": "Ping"}, {"time": 0, "call": "Count", "arg": 7}]}}]})");
    Animator& a = MakeThief(c);
    EventProbe& probe = *a.Owner().GetComponent<EventProbe>();
    Frames(16);  // state time 0 .. 1.875 s: passes begin at 0, 0.5, 1, 1.5
    std::vector<std::string> expected;
    for (int pass = 0; pass < 4; ++pass) {
        expected.push_back("Count");
        expected.push_back("Ping");
    }
    EXPECT_EQ(probe.calls, expected);
    // Scene time = state time + one frame (the state began on the first frame, at 1/8 s).
    EXPECT_EQ(probe.times, (std::vector<double>{0.125, 0.375, 0.625, 0.875, 1.125, 1.375, 1.625, 1.875}));
    EXPECT_EQ(probe.numbers, (std::vector<int32_t>{7, 7, 7, 7}));
}

// Frame 1 plays Idle, frame 2 enters Forward, and the other 39 frames carry it to 4.875 s. Ping is
// due at 0.5 s, and holding the end of the clip must not bring it round again.
TEST_F(AnimatorScene, AnEventOfAClipThatEndsFiresOnceWhileTheClipHolds) {
    Animator& a = MakeThief(Controller(kThief));
    EventProbe& probe = *a.Owner().GetComponent<EventProbe>();
    Frames(1);
    a.SetTrigger("HandToForward");
    Frames(40);
    ASSERT_EQ(probe.calls, (std::vector<std::string>{"Ping"}));
    EXPECT_DOUBLE_EQ(probe.times[0], 0.25 + 0.5);  // entered at 0.25 s of scene time
    // Entering the state again plays it again.
    a.SetTrigger("Idle");
    Frames(1);
    a.SetTrigger("HandToForward");
    // One frame to enter and nine more reach 1.125 s, past the event at 0.5 s, so exactly one
    // further call is due.
    Frames(10);
    EXPECT_EQ(probe.calls.size(), 2u);
}

// Neither body has a Leg, while both have Arm/Hand. Only the track that cannot be bound is
// dropped, and the warning names its path and its clip so that an author can find it.
TEST_F(AnimatorScene, ATrackNamingAMissingChildIsSkippedWithOneWarning) {
    auto c = Controller(R"({"states": [{"name": "Wave", "clip": {"name": "Wave", "length": 1, "loop": true, "tracks": [
        {"path": "Leg/Foot", "position": {"y": [[0, 0], [1, 1]]}},
        {"path": "Arm/Hand", "position": {"y": [[0, 0], [1, 1]]}}]}}]})");
    Template t;
    SceneObject& body = t.CreateObject("Thief");
    SceneObject& arm = t.CreateObject("Arm", &body);
    t.CreateObject("Hand", &arm);
    body.AddComponent<Animator>().controller = c;
    // Two copies of one template: the same fault, told once.
    SceneObject* first = scene.Spawn(t);
    SceneObject* second = scene.Spawn(t);
    ASSERT_TRUE(first && second);
    // One frame enters the state and 20 more make 2.5 s, which wraps to 0.5 s in the looping clip,
    // hence y = 0.5.
    Frames(21);
    EXPECT_EQ(scene.GetLog().Warnings(), 1);
    ASSERT_FALSE(scene.GetLog().Recent().empty());
    const std::string& line = scene.GetLog().Recent().back();
    EXPECT_NE(line.find("'Leg/Foot'"), std::string::npos) << line;
    EXPECT_NE(line.find("'Wave'"), std::string::npos) << line;
    // The other track still plays, on both copies.
    for (SceneObject* o : {first, second})
        EXPECT_FLOAT_EQ(o->Xform().Find("Arm/Hand")->LocalPosition().y, 0.5f);
}

// The object carries no EventProbe, so Ping has nowhere to go. In 20 frames the state reaches
// 2.375 s and the event falls due ten times, which must still leave a single warning.
TEST_F(AnimatorScene, AnEventWithoutAReceiverIsSkippedWithOneWarning) {
    auto c = Controller(R"({"states": [{"name": "Loop", "clip": {"length": 0.25, "loop": true,
        "tracks": [{"path": "Arm", "position": {"x": [[0, 0], [0.25, 1]]}}], "events": [{"time": 0.125, "call": "Ping"}]}}]})");
    SceneObject& bare = scene.CreateObject("Bare");
    scene.CreateObject("Arm", &bare.Xform());
    Animator& a = bare.AddComponent<Animator>();
    a.controller = c;
    Frames(20);
    EXPECT_EQ(scene.GetLog().Warnings(), 1);
    EXPECT_NE(scene.GetLog().Recent().back().find("'Ping'"), std::string::npos);
    // 2.375 s is 0.125 s into a pass of 0.25 s, so the arm is halfway.
    EXPECT_FLOAT_EQ(bare.Xform().Child(0).LocalPosition().x, 0.5f);  // the pose goes on
}

// State time must stand still over a pause rather than jump by the frames missed: 0.25 s before
// disabling, still 0.25 s after five frames, 0.375 s one frame after enabling. The inactive object
// then repeats this, going on from 0.375 s to 0.5 s.
TEST_F(AnimatorScene, ADisabledAnimatorOrInactiveObjectPausesAndGoesOnWhereItWas) {
    Animator& a = MakeThief(Controller(kThief));
    Frames(1);
    a.SetTrigger("HandToForward");
    Frames(3);  // Forward at 0.25 s
    a.SetEnabled(false);
    Frames(5);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 0.5f);
    a.SetEnabled(true);
    Frames(1);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.375f);
    a.Owner().SetActive(false);
    Frames(3);
    a.Owner().SetActive(true);
    Frames(1);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().z, 1.0f);
}

TEST_F(AnimatorScene, AnEventThatHidesOrDestroysItsObjectEndsThatAnimatorsFrameSafely) {
    // Two events at one time: the second must not reach an object the first put away.
    const char* text = R"({"states": [{"name": "Go", "clip": {"length": 1, "loop": true,
        "tracks": [{"path": "Arm", "position": {"x": [[0, 0], [1, 1]]}}],
        "events": [{"time": 0.25, "call": "Hide"}, {"time": 0.25, "call": "Ping"}]}}]})";
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        // A scene of its own for each round, so that objects hidden in the first round cannot
        // count in the second.
        Scene s;
        std::vector<std::string> calls;
        auto make = [&](const char* name) -> Animator& {
            SceneObject& o = s.CreateObject(name);
            s.CreateObject("Arm", &o.Xform());
            EventProbe& probe = o.AddComponent<EventProbe>();
            probe.destroyOnHide = destroy;
            probe.sink = &calls;
            Animator& an = o.AddComponent<Animator>();
            an.controller = Controller(text);
            return an;
        };
        // Refs rather than plain references, since in the destroying round the objects are gone by
        // the time they are checked, and a Ref then reads as none.
        Ref<SceneObject> first(make("First").Owner());
        Ref<SceneObject> secondArm(make("Second").Xform().Child(0).Owner());
        for (int i = 0; i < 3; ++i) s.Frame(kDt);  // state time 0.25 s on the third frame
        // Each object's first event put it away; its second event was not delivered, and the
        // second animator still played its own frame.
        EXPECT_EQ(calls, (std::vector<std::string>{"First.Hide", "Second.Hide"}));
        for (int i = 0; i < 8; ++i) s.Frame(kDt);
        EXPECT_EQ(calls.size(), 2u);
        EXPECT_EQ(first.IsNone(), destroy);
        // Hidden at state time 0.25 s with the pose of that frame in place, so x stays at 0.25
        // although eight more frames have run.
        if (!destroy) {
            EXPECT_FLOAT_EQ(secondArm->Xform().LocalPosition().x, 0.25f);  // nothing moved it after
        }
        // A hidden animator leaves the system's count just as a destroyed one does.
        EXPECT_EQ(s.Service<AnimationSystem>().Count(), 0u);
    }
}

// The hand's track has its object for the first two frames and loses it afterwards. Unlike a path
// that matched nothing from the start, this must pass without a warning while the arm's track
// plays on.
TEST_F(AnimatorScene, AnAnimatedChildThatIsDestroyedIsLeftAlone) {
    auto c = Controller(R"({"states": [{"name": "Loop", "clip": {"length": 1, "loop": true,
        "tracks": [{"path": "Arm/Hand", "position": {"x": [[0, 0], [1, 1]]}}, {"path": "Arm", "position": {"y": 4}}]}}]})");
    Animator& a = MakeThief(c);
    Frames(2);
    scene.DestroyNow(&Arm(a).Xform().Child(0).Owner());
    Frames(5);
    EXPECT_FLOAT_EQ(Arm(a).Xform().LocalPosition().y, 4);
    EXPECT_EQ(scene.GetLog().Warnings(), 0);
}

// A pending trigger belongs to the animator and not to a controller: Punch, set while there is no
// controller, waits until one uses it.
TEST_F(AnimatorScene, ANewControllerStartsAtItsEntryStateAndNoneIsHarmless) {
    Animator& a = MakeThief(nullptr);
    a.SetTrigger("Punch");
    Frames(3);
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_TRUE(a.IsTriggerSet("Punch"));
    a.controller = Controller(R"({"states": [{"name": "Stand", "transitions": [{"to": "Punch", "trigger": "Punch"}]},
        {"name": "Punch"}]})");
    // With no "entry" given, the first state is entered. The entering frame takes no transition,
    // so Punch comes a frame later even though its trigger is already set.
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Stand");
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Punch");  // the trigger set before waited for it
    a.controller = Controller(kThief);
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.controller = nullptr;
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "");
}

// Triggers and state time have to be held per copy: one moves on while two stays in Idle. The
// template's own animator is not stepped, so it has no state and is left out of the count of 2.
TEST_F(AnimatorScene, SpawnedCopiesPlayOnTheirOwnAndPrototypesNever) {
    Template t;
    SceneObject& body = t.CreateObject("Thief");
    t.CreateObject("Arm", &body);
    body.AddComponent<Animator>().controller = Controller(kThief);
    SceneObject* one = scene.Spawn(t);
    SceneObject* two = scene.Spawn(t);
    Frames(1);
    one->GetComponent<Animator>()->SetTrigger("HandToForward");
    // The first of these frames enters Forward and the other four reach 0.5 s, where z is 1.
    Frames(5);
    EXPECT_EQ(one->GetComponent<Animator>()->CurrentStateName(), "Forward");
    EXPECT_EQ(two->GetComponent<Animator>()->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(one->Xform().Child(0).LocalPosition().z, 1.0f);
    EXPECT_FLOAT_EQ(two->Xform().Child(0).LocalPosition().z, 0.0f);
    EXPECT_EQ(t.Root()->GetComponent<Animator>()->CurrentStateName(), "");
    EXPECT_EQ(scene.Service<AnimationSystem>().Count(), 2u);
}

TEST_F(AnimatorScene, AuthoredEventsCanSetTriggersByName) {
    // A clip that moves itself on at its end through the animator's own described operation.
    auto c = Controller(R"({"states": [
        {"name": "Windup", "clip": {"length": 0.25, "events": [{"time": 0.25, "call": "SetTrigger", "arg": "Next"}]},
         "transitions": [{"to": "Strike", "trigger": "Next"}]},
        {"name": "Strike"}]})");
    Animator& a = MakeThief(c);
    Frames(3);  // Windup reaches 0.25 s on the third frame and sets "Next"
    EXPECT_EQ(a.CurrentStateName(), "Windup");
    // The event fires after this frame's transitions have been looked at, so the trigger it sets
    // waits for the next frame.
    EXPECT_TRUE(a.IsTriggerSet("Next"));
    Frames(1);
    EXPECT_EQ(a.CurrentStateName(), "Strike");
    EXPECT_FALSE(a.IsTriggerSet("Next"));
}

}  // namespace

namespace {

TEST_F(AnimatorScene, AnObjectDestroyedAtOnceByItsOwnEventIsNotTouchedAgain) {
    // Stepped outside a frame, DestroyNow frees the object while its animator is still calling
    // events (run under the address sanitizer, a later touch would be caught).
    auto c = Controller(R"({"states": [{"name": "Go", "clip": {"length": 1,
        "tracks": [{"path": "Arm", "position": {"x": 1}}],
        "events": [{"time": 0, "call": "Hide"}, {"time": 0, "call": "Ping"}]}}]})");
    std::vector<std::string> calls;
    Animator& a = MakeThief(c);
    EventProbe& probe = *a.Owner().GetComponent<EventProbe>();
    probe.destroyOnHide = true;
    probe.sink = &calls;
    // The references a and probe dangle once the first step has run, so the checks go through this
    // Ref, the list outside the scene and the system.
    Ref<SceneObject> thief(a.Owner());
    AnimationSystem& system = scene.Service<AnimationSystem>();
    // This step enters the state at time 0, where both events are due; Hide destroys the object,
    // and Ping must then be dropped.
    system.Step(FramePoint::AfterRoutines);
    EXPECT_TRUE(thief.IsNone());
    EXPECT_EQ(calls, (std::vector<std::string>{"Thief.Hide"}));
    EXPECT_EQ(system.Count(), 0u);
    // Stepping on checks that nothing of the destroyed animator was left behind to be stepped.
    system.Step(FramePoint::AfterRoutines);
    Frames(2);
}

}  // namespace
