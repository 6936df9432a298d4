/*
 * Checks clips by themselves, with no scene or animator: how a pose is read off the curves, which
 * events fall into a span of time, and which JSON the loader refuses. Sampling takes two calls,
 * TimeAt to clamp or wrap the elapsed time and then Apply to write the curves' values at that time
 * into a LocalPose. The event tests run ForEachEventBetween over chosen spans and compare the
 * calls that come out. In both, looping is passed as an argument, so one clip can be tried either
 * way.
 */
#include <gtest/gtest.h>

#include "tests/engine/anim/AnimTestSupport.h"

using namespace lootline;
using namespace lootline::anim_test;

namespace {

// Eases z from 0 to 2 over the first second (flat tangents), turns y linearly from 0 to 90 and
// holds scale x at 3.
const char* kArmClip = R"({
    "name": "Arm", "length": 1,
    "tracks": [{
        "path": "Arm",
        "position": {"z": {"keys": [[0, 0, 0, 0], [1, 2, 0, 0]]}},
        "rotation": {"y": [[0, 0], [1, 90]]},
        "scale": {"x": 3}
    }]
})";

// At 0.25 s the eased z is 2 * (3 * 0.0625 - 2 * 0.015625) = 0.3125, while a straight line would
// give 0.5, so the expected values tell the two kinds of curve apart.
TEST(ClipPose, FollowsTheCurvesHoldsAtTheEndsAndWrapsWhenLooping) {
    auto clip = Clip(kArmClip);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->tracks.size(), 1u);
    const ClipTrack& track = clip->tracks[0];
    // A part is flagged as soon as one of its components has a curve: here z of the position, y of
    // the rotation and x of the scale.
    EXPECT_EQ(track.parts, kPosePosition | kPoseRotation | kPoseScale);

    struct Case {
        double elapsed;
        bool looping;
        float z;    // Hermite with flat tangents: 3s² - 2s³, times 2
        float yaw;  // linear
    };
    const Case cases[] = {
        {0.0, false, 0.0f, 0.0f},     {0.25, false, 0.3125f, 22.5f}, {0.5, false, 1.0f, 45.0f},
        {1.0, false, 2.0f, 90.0f},    {1.75, false, 2.0f, 90.0f},    // held at the end
        {-1.0, false, 0.0f, 0.0f},    // before the start: the first pose
        {1.25, true, 0.3125f, 22.5f}, {2.5, true, 1.0f, 45.0f},      // wrapped into the pass
        {3.0, true, 0.0f, 0.0f},      // a whole number of passes: the start again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "elapsed " << c.elapsed << (c.looping ? " looping" : ""));
        LocalPose pose;
        // Values that the clip does not produce, so that an overwritten x or y shows up.
        pose.position = {7, 8, 9};
        track.Apply(clip->TimeAt(c.elapsed, c.looping), pose);
        EXPECT_NEAR(pose.position.z, c.z, 1e-5);
        EXPECT_FLOAT_EQ(pose.position.x, 7);  // components without a curve are left alone
        EXPECT_FLOAT_EQ(pose.position.y, 8);
        // Yaw makes a round trip through a quaternion, hence the wider tolerance.
        EXPECT_NEAR(EulerFromQuat(pose.rotation).y, c.yaw, 1e-3);
        EXPECT_FLOAT_EQ(pose.scale.x, 3);
        EXPECT_FLOAT_EQ(pose.scale.y, 1);
    }
}

// Wrapping by a length of 0 would take a remainder by zero, which is not a number, so TimeAt has
// to answer 0 here whether looping or not.
TEST(ClipPose, ALengthOfZeroIsAlwaysAtTheStart) {
    auto clip = Clip(R"({"length": 0, "loop": true, "tracks": [{"position": {"x": [[0, 5], [1, 6]]}}]})");
    ASSERT_TRUE(clip);
    for (double t : {0.0, 0.5, 3.0}) {
        EXPECT_EQ(clip->TimeAt(t, true), 0.0f);
        EXPECT_EQ(clip->TimeAt(t, false), 0.0f);
    }
}

// Only y is keyed, so Apply has to join the curve's 90 degrees with the 30 about x already in the
// pose instead of starting from no rotation.
TEST(ClipPose, APartlyKeyedRotationKeepsTheOtherAngles) {
    auto clip = Clip(R"({"length": 1, "tracks": [{"rotation": {"y": 90}}]})");
    ASSERT_TRUE(clip);
    LocalPose pose;
    pose.rotation = QuatFromEuler({30, 0, 0});
    clip->tracks[0].Apply(0.5f, pose);
    const Vec3 e = EulerFromQuat(pose.rotation);
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 90, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
}

TEST(ClipPose, VectorKeysBecomeThreeSmoothCurves) {
    // [t, x, y, z] rows read like three [[t, v], ...] curves.
    auto rows = Clip(R"({"length": 2, "tracks": [{"position": [[0, 0, 1, 0], [1, 2, 1, 4], [2, 0, 1, 0]]}]})");
    auto curves = Clip(R"({"length": 2, "tracks": [{"position": {
        "x": [[0, 0], [1, 2], [2, 0]], "y": [[0, 1], [1, 1], [2, 1]], "z": [[0, 0], [1, 4], [2, 0]]}}]})");
    ASSERT_TRUE(rows && curves);
    // Key times as well as times between them; the latter would differ if rows were given other
    // tangents than curves.
    for (float t : {0.0f, 0.3f, 1.0f, 1.6f, 2.0f}) {
        LocalPose a, b;
        rows->tracks[0].Apply(t, a);
        curves->tracks[0].Apply(t, b);
        // Compared exactly, because both forms should end in the same curves and so in the same
        // arithmetic.
        EXPECT_EQ(a.position, b.position) << "t " << t;
    }
    // The comparison above would also pass if both forms were wrong in the same way, so the middle
    // key is checked against its own numbers.
    LocalPose mid;
    rows->tracks[0].Apply(1.0f, mid);
    EXPECT_EQ(mid.position, Vec3(2, 1, 4));
}

// ---- events ----

std::string Fired(const AnimationClip& clip, double from, double to, bool fromStart, bool looping) {
    // Collects the calls on one line in the order they come, such as "Count3 Count1"; a call
    // without a numeric argument shows by name alone.
    std::string out;
    clip.ForEachEventBetween(from, to, fromStart, looping, [&](const ClipEvent& e) {
        out += (out.empty() ? "" : " ") + e.call + (e.arg.is_number() ? std::to_string(e.arg.get<int>()) : "");
    });
    return out;
}

// A span leaves out its start, unless fromStart is set, and takes in its end, so neighbouring
// steps share no event and lose none: 0.25 to 0.5 fires the event at 0.5, and 0.5 to 0.75 does
// not.
TEST(ClipEvents, EachEventFiresOncePerPassAtItsTime) {
    // Start, middle and end of a one-second clip.
    auto clip = Clip(R"({"length": 1, "events": [
        {"time": 1, "call": "Count", "arg": 3}, {"time": 0, "call": "Count", "arg": 1},
        {"time": 0.5, "call": "Count", "arg": 2}]})");
    ASSERT_TRUE(clip);
    struct Case {
        double from, to;
        bool fromStart, looping;
        const char* fired;
    };
    // The longest row, 0.75 to 3.5, crosses pass ends at 1, 2 and 3. Each gives Count3 of the old
    // pass and then Count1 of the new one, with Count2 at 1.5, 2.5 and 3.5, nine calls together.
    const Case cases[] = {
        {0, 0, true, false, "Count1"},            // entering the state
        {0, 0.25, false, false, ""},              // time 0 was passed when the state began
        {0.25, 0.5, false, false, "Count2"},      // exactly at its time
        {0.5, 0.75, false, false, ""},            // and not again
        {0.75, 1.5, false, false, "Count3"},      // a held clip reaches its end once...
        {1.5, 9.0, false, false, ""},             // ...and stays there
        {0, 1.0, true, false, "Count1 Count2 Count3"},
        {0.75, 1.25, false, true, "Count3 Count1"},  // one pass ends, the next begins
        {1.0, 1.25, false, true, ""},             // the pass boundary was fired already
        {0.75, 3.5, false, true, "Count3 Count1 Count2 Count3 Count1 Count2 Count3 Count1 Count2"},
        {2.5, 2.5, false, true, ""},              // no time passed
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fired(*clip, c.from, c.to, c.fromStart, c.looping), c.fired)
            << c.from << " .. " << c.to << (c.looping ? " looping" : "");
}

// 100 s over passes of 0.001 s makes 100000 passes. The upper check holds the number of calls
// down, and the lower one makes sure that the cap does not drop nearly everything.
TEST(ClipEvents, AHugeStepOverATinyLoopFiresABoundedNumberOfTimes) {
    auto clip = Clip(R"({"length": 0.001, "loop": true, "events": [{"time": 0.0005, "call": "Ping"}]})");
    ASSERT_TRUE(clip);
    int fired = 0;
    clip->ForEachEventBetween(0, 100, true, true, [&](const ClipEvent&) { ++fired; });
    // The passes nearest the end of the step, not a hundred thousand calls in one frame.
    EXPECT_GT(fired, AnimationClip::kMaxPassesPerStep / 2);
    EXPECT_LE(fired, AnimationClip::kMaxPassesPerStep);
}

// The file gives 1.5 s before 0.2 s and the loader swaps them, so authors may list events in
// whatever order they like.
TEST(ClipEvents, AreSortedByTimeWhenLoaded) {
    auto clip = Clip(R"({"length": 2, "events": [{"time": 1.5, "call": "Ping"}, {"time": 0.2, "call": "Hide"}]})");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_EQ(clip->events[0].call, "Hide");
    EXPECT_EQ(clip->events[1].call, "Ping");
}

// ---- bad data ----

TEST(ClipLoading, BadClipsAreRefusedWithTheJsonPathAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* path;
        const char* expected;  // a part of the message
    };
    // A missing field is reported at the object that lacks it, as "/events/0" for an event with no
    // time, and a bad or unknown field at the field itself, as "/length". A call without the
    // argument it needs is reported at "/events/0/call", since there is no "arg" to point at.
    const Case cases[] = {
        {R"([1])", "/", "an animation clip"},
        {R"({"tracks": []})", "/", "\"length\""},
        {R"({"length": -1})", "/length", "at least 0"},
        {R"({"length": "long"})", "/length", "a number of seconds"},
        {R"({"length": 1, "looping": true})", "/looping", "one of: name, length, loop, tracks, events"},
        {R"({"length": 1, "tracks": {}})", "/tracks", "a list of tracks"},
        {R"({"length": 1, "tracks": [{"path": "Arm"}]})", "/tracks/0", "animates a \"position\""},
        {R"({"length": 1, "tracks": [{"path": "Arm//Hand", "position": {"x": 1}}]})", "/tracks/0/path", "empty name"},
        {R"({"length": 1, "tracks": [{"path": 3, "position": {"x": 1}}]})", "/tracks/0/path", "child path"},
        {R"({"length": 1, "tracks": [{"position": {"w": 1}}]})", "/tracks/0/position/w", "one of: x, y, z"},
        {R"({"length": 1, "tracks": [{"position": {}}]})", "/tracks/0/position", "any of them"},
        {R"({"length": 1, "tracks": [{"rotation": {"y": "fast"}}]})", "/tracks/0/rotation/y", "a curve"},
        {R"({"length": 1, "tracks": [{"scale": [[0, 1, 1]]}]})", "/tracks/0/scale/0", "[t, x, y, z]"},
        {R"({"length": 1, "tracks": [{"scale": [[1, 1, 1, 1], [0, 1, 1, 1]]}]})", "/tracks/0/scale/1", "increasing time"},
        {R"({"length": 1, "events": [{"time": 2, "call": "Ping"}]})", "/events/0/time", "within the clip's length (1 s)"},
        {R"({"length": 1, "events": [{"time": -0.5, "call": "Ping"}]})", "/events/0/time", "at least 0"},
        {R"({"length": 1, "events": [{"call": "Ping"}]})", "/events/0", "\"time\""},
        {R"({"length": 1, "events": [{"time": 0.5, "call": ""}]})", "/events/0/call", "name of an operation"},
        {R"({"length": 1, "events": [{"time": 0.5, "call": "Pnig"}]})", "/events/0/call", "'Pnig' is none"},
        {R"({"length": 1, "events": [{"time": 0.5, "call": "Ping", "arg": 1}]})", "/events/0/arg", "no \"arg\""},
        {R"({"length": 1, "events": [{"time": 0.5, "call": "Count"}]})", "/events/0/call", "a whole number"},
        {R"({"length": 1, "events": [{"time": 0.5, "call": "Count", "arg": 1.5}]})", "/events/0/arg", "a whole number"},
        {R"({"length": 1, "events": [{"time": 0.5, "call": "Count", "arg": [1]}]})", "/events/0/arg", "a bool, a number or a string"},
    };
    for (const Case& c : cases) {
        // A fresh clip per case, so that nothing read before a refusal carries over to the next
        // one.
        AnimationClip clip;
        const Parsed p = ParseClip(c.text, clip);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.path, c.path) << c.text << " -> " << p.expected;
        // The path has to match in full but the message only in part, which leaves the wording
        // around the tested words free to change.
        EXPECT_NE(p.expected.find(c.expected), std::string::npos) << c.text << " -> " << p.expected;
    }
}

// 4.0 counts as a whole number for Count's int32_t parameter, whereas 1.5 is among the refused
// cases above.
TEST(ClipLoading, OperationsOfRegisteredComponentsAreAccepted) {
    // The animator's own operations are described, so a clip may set a trigger.
    auto clip = Clip(R"({"length": 1, "events": [{"time": 1, "call": "SetTrigger", "arg": "Next"},
        {"time": 0, "call": "Count", "arg": 4}, {"time": 0, "call": "Count", "arg": 4.0}]})");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->events.size(), 3u);
}

}  // namespace
