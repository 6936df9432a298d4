// The touch surface in its four steering styles, and the thief's body handing over to the hand.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "game/arm/SteeringStyle.h"
#include "game/input/InputController.h"
#include "tests/game/arm/ArmFixture.h"

namespace lootline::test {
namespace {

// A scene with a full-screen touch surface (540 x 960 screen pixels) over the arm scene; the
// borders are far apart so that sideways moves show unchanged.
struct InputStage : ArmTest {
    void TestBody() override {}

    // `ratio`: pixels per point of the screen, which is 540 x 960 points.
    explicit InputStage(InputType style, float ratio = 1) {
        SetRatio(ratio);
        hand->inputType = style;
        hand->speed = 6;
        hand->maxDistanceForSecond = 10000;
        GetRound().leftBorder = -100;
        GetRound().rightBorder = 100;
        SceneObject& canvas = scene->CreateObject("Canvas");
        Canvas& c = canvas.AddComponent<Canvas>();
        c.referenceWidth = 540;
        c.referenceHeight = 960;
        SceneObject& surface = scene->CreateObject("Surface", &canvas.Xform());
        UiRect& rect = surface.AddComponent<UiRect>();
        rect.anchorMin = Vec2(0);
        rect.anchorMax = Vec2(1);
        rect.size = Vec2(0);
        UiImage& image = surface.AddComponent<UiImage>();
        image.acceptsPointer = false;  // until the end of the camera's opening move
        input = &surface.AddComponent<InputController>();
        input->thisRect = &rect;
        input->thisImage = &image;
        Frame();  // the round starts; the surface copies the style
        hand->ActivateHand(true);
        input->EnableInutController();
    }
    void Down(float x) {
        scene->Input().PointerDown({x, 480});
        Frame();
    }
    void Move(float x, float dt = kDt) {
        scene->Input().PointerMove({x, 480});
        Frame(dt);
    }
    void Up() {
        scene->Input().PointerUp();
        Frame();
    }
    Vec3 At() const { return hand->Xform().Position(); }
    float Yaw() const { return hand->Xform().Euler().y; }
    // The screen drawn at another number of pixels per point, as the web page does when frames
    // run long.
    void SetRatio(float ratio) {
        scene->Input().SetScreenSize(static_cast<int>(540 * ratio), static_cast<int>(960 * ratio));
        scene->Input().SetPixelsPerPoint(ratio);
    }

    InputController* input = nullptr;
};

TEST(InputTest, BeforeTheFirstPressTheHandGetsNoCallInAnyStyle) {
    for (InputType style : {InputType::Standart, InputType::Runner, InputType::LerpRunner, InputType::Rotater}) {
        SCOPED_TRACE(static_cast<int>(style));
        InputStage s(style);
        for (int i = 0; i < 5; ++i) s.Frame();
        ExpectNear(s.At(), s.kHandAt);
        EXPECT_TRUE(s.Lines("StartHide").empty());
        EXPECT_TRUE(s.input->firstTouch);
    }
}

TEST(InputTest, RunnerStylesShiftByTheirFactorAndAdvanceByThemselves) {
    struct Row { InputType style; float shift; };
    for (const Row& r : {Row{InputType::Runner, 3.75f}, Row{InputType::LerpRunner, 7}}) {
        SCOPED_TRACE(r.shift);
        InputStage s(r.style);
        s.Down(270);
        EXPECT_FALSE(s.input->firstTouch);
        EXPECT_EQ(s.Lines("StartHide").size(), 1u);
        const Vec3 before = s.At();
        s.Move(270 + 135);  // a quarter of the screen width within one frame
        EXPECT_NEAR(s.At().x - before.x, r.shift, 1e-4);
        EXPECT_NEAR(s.At().z - before.z, 6 * s.kDt, 1e-5);
        s.Up();
        const Vec3 released = s.At();
        s.Frame();  // finger up: still advancing
        EXPECT_NEAR(s.At().z - released.z, 6 * s.kDt, 1e-5);
        EXPECT_FLOAT_EQ(s.At().x, released.x);
    }
    // LerpRunner: the hand caps the shift at its speed times the frame time.
    InputStage capped(InputType::LerpRunner);
    capped.hand->maxDistanceForSecond = 120;
    capped.Down(270);
    const float x = capped.At().x;
    capped.Move(270 + 135);
    EXPECT_NEAR(capped.At().x - x, 1, 1e-4);
}

TEST(InputTest, RotaterTurnsOnceAPressPastOnePixel) {
    InputStage s(InputType::Rotater);
    s.Down(270);
    s.Move(271);  // exactly 1 pixel: nothing
    EXPECT_EQ(s.hand->currentAngleType, AngleYType::Forward);
    s.Move(272);
    EXPECT_EQ(s.hand->currentAngleType, AngleYType::Right);
    s.Move(400);  // the same press turns no more
    EXPECT_EQ(s.hand->currentAngleType, AngleYType::Right);
    s.Up();
    s.Down(300);
    s.Move(298);
    EXPECT_EQ(s.hand->currentAngleType, AngleYType::Forward);
}

TEST(InputTest, StandartTurnsByTheDragAndBuildsOnEachRelease) {
    InputStage s(InputType::Standart);
    s.Down(10);
    s.Move(550);  // the whole width (the pointer may leave the window while dragging)
    EXPECT_NEAR(s.Yaw(), 180, 1e-3);
    s.Up();
    const Vec3 released = s.At();
    s.Frame();
    ExpectNear(s.At(), released);  // Standart advances only while the finger is down
    s.Down(400);
    s.Move(130);  // half the width to the left
    EXPECT_NEAR(s.Yaw(), 90, 1e-3);
    EXPECT_FLOAT_EQ(s.input->FreeTurn().angle, 90);
}

// The same finger on the same screen, drawn at 1, 2 and a ratio that changes mid-drag (on frames
// with and without a move, while the finger is down and while it is up): the hand takes the same
// path in every style.
TEST(InputTest, TheSameDragSteersTheSameAtEveryPixelRatio) {
    struct Step { char kind; float x; };  // d: down, m: move, u: up, f: a frame without events
    const std::vector<Step> script = {{'d', 270}, {'m', 290}, {'m', 320}, {'f', 0}, {'m', 360}, {'m', 330},
                                      {'f', 0},   {'m', 300}, {'u', 0},   {'f', 0}, {'d', 400}, {'m', 380},
                                      {'f', 0},   {'m', 340}, {'m', 250}, {'f', 0}, {'m', 200}, {'u', 0}, {'f', 0}};
    using Ratios = std::vector<float>;  // per step; the last holds on
    struct Path { std::vector<Vec3> at; std::vector<float> yaw; };
    auto play = [&](InputType style, const Ratios& ratios) {
        InputStage s(style, ratios[0]);
        Path path;
        for (size_t i = 0; i < script.size(); ++i) {
            const float ratio = ratios[std::min(i, ratios.size() - 1)];
            s.SetRatio(ratio);
            const float px = script[i].x * ratio;
            switch (script[i].kind) {
                case 'd': s.scene->Input().PointerDown({px, 480 * ratio}); break;
                case 'm': s.scene->Input().PointerMove({px, 480 * ratio}); break;
                case 'u': s.scene->Input().PointerUp(); break;
                default: break;
            }
            s.Frame();
            path.at.push_back(s.At());
            path.yaw.push_back(s.Yaw());
        }
        return path;
    };
    const Ratios changing = {2, 2, 1.5f, 0.75f, 0.75f, 1.25f, 2, 0.5f, 1, 1, 1.5f, 0.75f, 0.75f, 2, 1.25f, 1.25f, 0.5f};
    for (InputType style : {InputType::Standart, InputType::Runner, InputType::LerpRunner, InputType::Rotater}) {
        SCOPED_TRACE(static_cast<int>(style));
        const Path base = play(style, {1});
        const Vec3 start = base.at.front();
        float moved = 0, turned = 0;
        for (size_t i = 0; i < base.at.size(); ++i) {
            moved = std::max(moved, std::abs(base.at[i].x - start.x));
            turned = std::max(turned, std::abs(base.yaw[i] - base.yaw.front()));
        }
        EXPECT_GT(std::max(moved, turned), 0.5f) << "the script steers";
        for (const Ratios& ratios : {Ratios{2}, Ratios{0.75f}, changing}) {
            SCOPED_TRACE(ratios.size() == 1 ? ratios[0] : -1);
            const Path p = play(style, ratios);
            for (size_t i = 0; i < p.at.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(p.at[i].x, base.at[i].x, 1e-4);
                EXPECT_NEAR(p.at[i].z, base.at[i].z, 1e-4);
                EXPECT_NEAR(p.yaw[i], base.yaw[i], 1e-3);
            }
        }
    }
}

// A quick flick: the finger goes down and moves on within one frame. It steers by that move in
// that frame, each way, as the same press and move over two frames do.
TEST(InputTest, APressAndAMoveInOneFrameSteerByTheMove) {
    struct Row {
        InputType style;
        float shift;  // x moved by a quarter screen to the right
        float yaw;    // yaw after it, degrees
    };
    const Row rows[] = {
        {InputType::Standart, 0, 45},
        {InputType::Runner, 3.75f, 0},
        {InputType::LerpRunner, 7, 0},
        {InputType::Rotater, 0, 90},
    };
    for (const Row& r : rows) {
        for (const float way : {1.0f, -1.0f}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(r.style) << (way > 0 ? " right" : " left"));
            InputStage s(r.style, 2);  // the press's point, not its pixel, is the start
            const Vec3 before = s.At();
            s.scene->Input().PointerDown(Vec2(270, 480) * 2.0f);
            s.scene->Input().PointerMove(Vec2(270 + way * 135, 480) * 2.0f);
            s.Frame();
            EXPECT_FLOAT_EQ(s.input->FreeTurn().pressX, 270);
            EXPECT_NEAR(s.At().x - before.x, way * r.shift, 0.05f);  // Standart: its step along the new heading
            const float yaw = std::fmod(way * r.yaw + 360, 360);
            EXPECT_NEAR(std::fmod(s.Yaw() + 360, 360), yaw, 1e-3);
        }
    }
}

// A tap lifted within its frame is the first press all the same: it starts the round, and the
// self-advancing styles run from it without a finger down.
TEST(InputTest, ATapWithinOneFrameStartsTheRoundInEveryStyle) {
    for (InputType style : {InputType::Standart, InputType::Runner, InputType::LerpRunner, InputType::Rotater}) {
        SCOPED_TRACE(static_cast<int>(style));
        InputStage s(style);
        s.scene->Input().PointerDown({270, 480});
        s.scene->Input().PointerUp();
        s.Frame();
        EXPECT_FALSE(s.input->firstTouch);
        EXPECT_FALSE(s.input->Pressed());
        EXPECT_EQ(s.Lines("StartHide").size(), 1u);
        const Vec3 tapped = s.At();
        for (int i = 0; i < 10; ++i) s.Frame();
        EXPECT_EQ(s.At().z > tapped.z + 0.1f, StyleOf(style).advancesByItself);
    }
}

TEST(InputTest, AfterTheRoundEndsPressesStopButForwardCallsGoOn) {
    InputStage s(InputType::Runner);
    s.Down(270);
    s.Up();
    Round::GameOver();
    EXPECT_FALSE(s.input->thisImage->AcceptsPointer());
    const Vec3 stopped = s.At();
    s.Down(270);
    s.Move(400);
    EXPECT_FALSE(s.input->Pressed());
    ExpectNear(s.At(), stopped);  // MoveForward still comes; the stopped hand ignores it
    s.Up();
    s.GetRound().OnGameStart.Raise();  // a later round start switches it on at once
    EXPECT_TRUE(s.input->thisImage->AcceptsPointer());
}

TEST(InputTest, OddInputSteersNothingAndStaysFinite) {
    // A style outside 0..3: no steering, but forward calls every frame after the first press.
    InputStage odd(static_cast<InputType>(7));
    odd.Down(270);
    const Vec3 pressed = odd.At();
    odd.Move(400);
    EXPECT_FLOAT_EQ(odd.At().x, pressed.x);
    EXPECT_GT(odd.At().z, pressed.z);

    // A release without a press, a frame of no time, and a drag on a screen of no width.
    InputStage s(InputType::Runner);
    s.input->OnRelease(PointerEvent{});
    s.Down(270);
    const Vec3 before = s.At();
    s.Move(300, 0);  // no time: no forward step; the drag is a distance and still shifts
    EXPECT_FLOAT_EQ(s.At().z, before.z);
    EXPECT_NEAR(s.At().x - before.x, 30.0f / 540 * 15, 1e-5);
    s.scene->Input().SetScreenSize(0, 0);
    s.Move(500);
    EXPECT_TRUE(std::isfinite(s.At().x) && std::isfinite(s.At().z));
}

// ---- the styles' traits, seen through the surface and the hand ----

// One row per style: what a player (or a bot) sees each style do. A new style adds a row here.
TEST(SteeringStyleTest, EachStyleSteersAsItsRowSays) {
    struct Row {
        InputType style;
        bool advancesFingerUp;  // after the first press, with no finger down
        float quarterDragShift; // x moved by a drag of a quarter screen in one frame
        float quarterDragYaw;   // yaw after that drag
        float yawAfterStepFrom30;  // a forward step of a hand turned to 30 degrees
        float yawAfterRotate40;    // Rotate(40)
        float swiftOf5;            // Swift(5, 0.5 s) with a cap of 2 units/s
        bool stopHandStops;        // MoveForward after StopHand moves nothing
    };
    const Row rows[] = {
        {InputType::Standart, false, 0, 45, 30, 40, 5, false},
        {InputType::Runner, true, 3.75f, 0, 0, 0, 5, true},
        {InputType::LerpRunner, true, 7, 0, 0, 40, 1, true},
        {InputType::Rotater, true, 0, 90, 30, 40, 5, true},
        {static_cast<InputType>(7), true, 0, 0, 30, 40, 5, true},  // a value with no row
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.style));
        {
            InputStage s(r.style);
            s.Down(270);
            const Vec3 pressed = s.At();
            s.Move(270 + 135);
            EXPECT_NEAR(s.At().x - pressed.x, r.quarterDragShift, 0.05f);
            EXPECT_NEAR(s.Yaw(), r.quarterDragYaw, 1e-3);
            s.Up();
            const Vec3 released = s.At();
            s.Frame();
            EXPECT_EQ(glm::length(s.At() - released) > 0, r.advancesFingerUp);
        }
        InputStage s(r.style);
        s.hand->Xform().SetEuler(Vec3(0, 30, 0));
        s.hand->MoveForward(s.kDt);
        EXPECT_NEAR(s.Yaw(), r.yawAfterStepFrom30, 1e-3);
        s.hand->Xform().SetEuler(Vec3(0));
        s.hand->Rotate(40.0f);
        EXPECT_NEAR(s.Yaw(), r.yawAfterRotate40, 1e-3);
        s.hand->maxDistanceForSecond = 2;
        const float x = s.At().x;
        s.hand->Swift(5, 0.5f);
        EXPECT_NEAR(s.At().x - x, r.swiftOf5, 1e-4);
        s.hand->StopHand();
        const Vec3 stopped = s.At();
        s.hand->MoveForward(s.kDt);
        EXPECT_EQ(glm::length(s.At() - stopped) == 0, r.stopHandStops);
    }
}

TEST(SteeringStyleTest, EveryStyleOfTheEnumerationHasItsRow) {
    const EnumTable& names = EnumTableOf(static_cast<InputType*>(nullptr));
    EXPECT_EQ(SteeringStyleCount(), names.entries.size());
    for (const auto& [name, value] : names.entries) {
        const SteeringStyle& row = StyleOf(static_cast<InputType>(value));
        EXPECT_EQ(static_cast<int32_t>(row.type), value) << name;
        EXPECT_STREQ(row.name, name.c_str());
    }
    EXPECT_STREQ(StyleOf(static_cast<InputType>(7)).name, "unlisted");
}

// ---- the thief ----

struct ThiefStage : ArmTest {
    void TestBody() override {}
    explicit ThiefStage(float clipLength) {
        animator = &thief->Owner().AddComponent<Animator>();
        thief->thisAnimator = animator;
        thief->handToForwardAnimation = std::make_shared<AnimationClip>();
        thief->handToForwardAnimation->length = clipLength;
        ownHand = &scene->CreateObject("OwnHand", &thief->Owner().Xform());
        thief->realHandObject = ownHand;
        Frame();  // the round starts: the steerable hand hides
    }
    Animator* animator = nullptr;
    SceneObject* ownHand = nullptr;
};

TEST(ThiefTest, TheHandAppearsAtNinetyNineHundredthsOfTheClip) {
    struct Row { float clip; int framesUntilShown; };
    // 2 s: 1.98 s at 120 frames a second is 237.6 frames, so the 238th; 0 s: the next frame.
    for (const Row& r : {Row{2, 238}, Row{0, 1}}) {
        SCOPED_TRACE(r.clip);
        ThiefStage s(r.clip);
        ASSERT_FALSE(s.hand->Owner().ActiveSelf());
        s.thief->HandToForward();
        EXPECT_TRUE(s.animator->IsTriggerSet("HandToForward"));
        int frames = 0;
        while (!s.hand->Owner().ActiveSelf() && frames < 1000) {
            s.Frame();
            ++frames;
        }
        EXPECT_EQ(frames, r.framesUntilShown);
        EXPECT_TRUE(s.line->Enabled());  // the path is shown with it
    }
}

TEST(ThiefTest, IdleShowsTheOwnHandEveryTimeAndNoHandMeansNoShow) {
    ThiefStage s(0.5f);
    s.thief->DisableRealHand();
    EXPECT_FALSE(s.ownHand->ActiveSelf());
    Round::GameOver();
    s.GetRound().OnGameStart.Raise();
    EXPECT_TRUE(s.ownHand->ActiveSelf());
    EXPECT_TRUE(s.animator->IsTriggerSet("Idle"));

    s.manager->hand = nullptr;  // without a hand the delayed step does nothing
    s.thief->HandToForward();
    for (int i = 0; i < 120; ++i) s.Frame();
    EXPECT_FALSE(s.hand->Owner().ActiveSelf());
}

}  // namespace
}  // namespace lootline::test
