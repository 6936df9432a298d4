/*
 * Checks how InputState turns pointer, key and pixel ratio calls into the answers a frame reads.
 * Pointer events and key presses wait in a queue until BeginFrame takes them, so the tests feed
 * first, then begin the frame, then read. A new pixel ratio is different: it rescales the current
 * position and the waiting events at once. Each case starts from its own InputState, so no hold or
 * position carries over from the case before.
 */
#include "engine/platform/Input.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace lootline {
namespace {

// Groups the three answers so that one EXPECT_EQ compares a whole frame and a failure shows them
// together.
struct Flags {
    bool pressed, held, released;
    friend bool operator==(const Flags&, const Flags&) = default;
};

Flags FlagsOf(const InputState& input) {
    return {input.PointerPressed(), input.PointerHeld(), input.PointerReleased()};
}

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as Flags;
// without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << "{pressed " << f.pressed << ", held " << f.held << ", released " << f.released << "}";
}

// Each case feeds events frame by frame and names the flags every frame must show.
TEST(InputState, PointerFlagsFollowTheEventsOfEachFrame) {
    using Feed = std::function<void(InputState&)>;
    const Feed none = [](InputState&) {};
    const Feed down = [](InputState& in) { in.PointerDown({10, 20}); };
    const Feed up = [](InputState& in) { in.PointerUp(); };
    const Feed tap = [](InputState& in) {
        in.PointerDown({10, 20});
        in.PointerUp();
    };
    // The order matters: with the pointer held, the up ends the old hold and the down starts a new
    // one, so all three flags are true. The other way round, the down would come during the hold
    // and be no press.
    const Feed liftAndTouch = [](InputState& in) {
        in.PointerUp();
        in.PointerDown({30, 40});
    };
    const Feed downTwice = [](InputState& in) {
        in.PointerDown({10, 20});
        in.PointerDown({11, 21});
    };
    // One bad coordinate is enough, x in the first event and y in the second, and both ways in are
    // covered. The case's later up must then report no release, which shows that no hold was
    // begun.
    const Feed downAtInfinity = [](InputState& in) {
        in.PointerDown({std::numeric_limits<float>::infinity(), 20});
        in.Feed({{InputEvent::Down, {10, std::numeric_limits<float>::quiet_NaN()}, 0}});
    };
    struct Case {
        const char* name;
        std::vector<Feed> frames;
        // One entry for each entry of frames; the loop indexes both with the same number, so a
        // shorter list would be read past its end.
        std::vector<Flags> expected;
    };
    const std::vector<Case> cases = {
        {"press and release in one frame are both reported",
         {tap, none},
         {{true, false, true}, {false, false, false}}},
        {"held across frames, pressed and released once",
         {down, none, none, up, none},
         {{true, true, false}, {false, true, false}, {false, true, false}, {false, false, true},
          {false, false, false}}},
        {"lift and touch again in one frame while held",
         {down, liftAndTouch, none},
         {{true, true, false}, {true, true, true}, {false, true, false}}},
        {"a second down while held is not a second press",
         {downTwice, down},
         {{true, true, false}, {false, true, false}}},
        {"an up without a down is not a release",
         {up},
         {{false, false, false}}},
        {"a down at a position that is no finite number is dropped, fed or called",
         {downAtInfinity, up},
         {{false, false, false}, {false, false, false}}},
    };
    for (const Case& c : cases) {
        InputState input;
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            c.frames[frame](input);
            input.BeginFrame();
            EXPECT_EQ(FlagsOf(input), c.expected[frame]) << c.name << ", frame " << frame;
        }
    }
}

TEST(InputState, PointerPositionIsKeptBetweenFramesAndAfterRelease) {
    InputState input;
    input.PointerDown({100, 200});
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 200));
    // A frame without events must not reset the position.
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 200));
    // Two moves in one frame: the later one, {120, 180}, is what the frame shows.
    input.PointerMove({110, 190});
    input.PointerMove({120, 180});
    input.PointerMove({std::numeric_limits<float>::infinity(), 0});  // dropped: the game never sees it
    input.Feed({{InputEvent::Move, {0, -std::numeric_limits<float>::infinity()}, 0}});
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vec2(120, 180));
    input.PointerUp();
    // The first call takes the release, the second is an empty frame after it.
    input.BeginFrame();
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vec2(120, 180));
}

// A press keeps where it went down while the pointer moves on within the frame; with no press
// this frame it is the pointer's position.
TEST(InputState, APressKeepsItsOwnPositionWithinItsFrame) {
    struct Case {
        const char* name;
        std::function<void(InputState&)> feed;
        bool heldBefore;
        // Both in pixels as fed, before the ratio changes; the checks below scale them.
        Vec2 press, pointer;
    };
    const Case cases[] = {
        {"down, then moved", [](InputState& in) { in.PointerDown({10, 20}); in.PointerMove({90, 25}); }, false, {10, 20}, {90, 25}},
        {"down, moved and lifted", [](InputState& in) { in.PointerDown({10, 20}); in.PointerMove({90, 25}); in.PointerUp(); },
         false, {10, 20}, {90, 25}},
        {"lifted and touched again, then moved",
         [](InputState& in) { in.PointerUp(); in.PointerDown({30, 40}); in.PointerMove({50, 40}); }, true, {30, 40}, {50, 40}},
        {"held, a second down is no press", [](InputState& in) { in.PointerDown({70, 80}); }, true, {70, 80}, {70, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputState input;
        // Taken by the BeginFrame below, so this press belongs to an earlier frame and {1, 2} must
        // not appear as the press position later.
        if (c.heldBefore) input.PointerDown({1, 2});
        input.BeginFrame();
        c.feed(input);
        // From the starting ratio of 1, a down at {10, 20} moved to {90, 25} gives a press at {20,
        // 40} and a pointer at {180, 50}.
        input.SetPixelsPerPoint(2);  // the queued events move with the pixels
        input.BeginFrame();
        EXPECT_EQ(input.PressPosition(), c.press * 2.0f);
        EXPECT_EQ(input.PointerPosition(), c.pointer * 2.0f);
    }
}

TEST(InputState, ANewPixelRatioMovesTheHeldPointerAndTheQueuedEventsWithThePixelGrid) {
    InputState input;
    input.SetScreenSize(1080, 1920);
    input.SetPixelsPerPoint(2);
    input.PointerDown({100, 40});
    input.BeginFrame();
    // Points are pixels divided by the ratio: {100, 40} / 2 is {50, 20}, and the 1080 by 1920
    // screen is 540 by 960 points.
    EXPECT_EQ(input.PointerPoint(), Vec2(50, 20));
    EXPECT_EQ(input.ScreenPoints(), Vec2(540, 960));
    input.PointerMove({200, 80});  // queued at 2 pixels a point, taken after the change
    input.SetScreenSize(540, 960);
    input.SetPixelsPerPoint(1);
    // Checked before BeginFrame, since the held position is rescaled by new over old ratio at
    // once: 100 * 1 / 2 is 50. The queued move still waits, and is rescaled likewise from {200,
    // 80} to {100, 40}.
    EXPECT_EQ(input.PointerPosition(), Vec2(50, 20)) << "the held pointer, at the new ratio";
    EXPECT_EQ(input.PointerPoint(), Vec2(50, 20));
    input.BeginFrame();
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 40));
    EXPECT_EQ(input.PointerPoint(), Vec2(100, 40));
    // A ratio that is zero, negative or not finite is ignored, so the last good ratio and the
    // position both stay.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        input.SetPixelsPerPoint(bad);
    EXPECT_EQ(input.PixelsPerPoint(), 1);
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 40));
}

TEST(InputState, EscapeIsReportedOnTheFrameAfterItWentDownOnly) {
    InputState input;
    input.PressKey(kKeyEscape);
    EXPECT_FALSE(input.EscapeDown());  // not before the frame begins
    input.BeginFrame();
    EXPECT_TRUE(input.EscapeDown());
    EXPECT_TRUE(input.KeyDown(kKeyEscape));
    // No key release is fed, yet both answers end here: a key press lasts one frame.
    input.BeginFrame();
    EXPECT_FALSE(input.EscapeDown());
    EXPECT_FALSE(input.KeyDown(kKeyEscape));

    input.PressKey('a');
    input.BeginFrame();
    EXPECT_FALSE(input.EscapeDown());
    EXPECT_TRUE(input.KeyDown('a'));
}

}  // namespace
}  // namespace lootline
