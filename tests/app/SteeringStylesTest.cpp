// The steering styles as the rest of the game meets them: every message that names the styles
// names each row of the table, and a style chosen on the settings screen reaches the hand, the
// arm's look and the touch surface's steering in the round that replaces the unplayed one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Options.h"
#include "app/RoundFile.h"
#include "app/Setup.h"
#include "app/Validate.h"
#include "engine/platform/Application.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/arm/SteeringStyle.h"
#include "game/input/InputController.h"

namespace lootline::test {
namespace {

// Each place that refuses an unknown style says which ones there are: all of the table's.
TEST(SteeringStyles, EveryRefusalOfAnUnknownStyleNamesEveryStyleOfTheTable) {
    std::vector<std::string> messages;
    {
        const char* argv[] = {"lootline", "--style", "Walker"};
        const Result<RunOptions> parsed = ParseOptions(3, argv);
        ASSERT_FALSE(parsed);
        messages.push_back(parsed.Error().Message());
    }
    messages.push_back(UsageText());  // the --style line of the help
    {
        const Result<RoundFile> parsed = ParseRoundFile(
            R"({"level": 1, "style": "Walker", "seed": 7, "frameTime": 0.01, "input": {"screen": [540, 960], "events": []}})", "r.json");
        ASSERT_FALSE(parsed);
        messages.push_back(parsed.Error().Message());
    }
    {
        const char* argv[] = {"lootline", "validate", "--styles", "Walker"};
        const Result<ValidateOptions> parsed = ParseValidateOptions(4, argv);
        ASSERT_FALSE(parsed);
        messages.push_back(parsed.Error().Message());
    }
    for (const std::string& m : messages) {
        SCOPED_TRACE(m);
        for (size_t i = 0; i < SteeringStyleCount(); ++i) EXPECT_NE(m.find(SteeringStyles()[i].name), std::string::npos);
    }
    // Each style's name plays its own scene.
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& s = SteeringStyles()[i];
        EXPECT_EQ(StyleScene(s.name), s.scene);
        EXPECT_EQ(SceneStyle(s.scene), s.name);
        const char* argv[] = {"lootline", "--style", s.name};
        const Result<RunOptions> parsed = ParseOptions(3, argv);
        ASSERT_TRUE(parsed) << s.name;
        EXPECT_EQ(parsed->scene, s.scene);
    }
}

// The game in its default style's scene, played in-process with taps on the screen's elements.
class StyleChange : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::filesystem::temp_directory_path() / ("lootline-style-change-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(store);
        RunOptions o;
        o.headless = true;
        o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
        o.scene = GameScene();
        o.store = store.string();
        Result<std::unique_ptr<Session>> made = SetUpRun(o);
        ASSERT_TRUE(made) << made.Error().Message();
        session = std::move(*made);
        scene().GetLog().SetEcho(false, false);
        scene().Input().SetScreenSize(540, 960);
        driver = std::make_unique<FrameDriver>(scene(), Application::Get(), nullptr);
    }
    void TearDown() override {
        driver.reset();
        session.reset();
        std::filesystem::remove(store);
    }
    Scene& scene() { return *session->scene; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) driver->Run(++frame, 1.0f / 120);
    }
    void Tap(const std::string& name) {
        Vec2 at;
        ASSERT_TRUE(FindUiElementCenter(scene(), name, at)) << name;
        scene().Input().PointerDown(at);
        Frames(2);
        scene().Input().PointerUp();
        Frames(2);
    }

    std::filesystem::path store;
    std::unique_ptr<Session> session;
    std::unique_ptr<FrameDriver> driver;
    int64_t frame = 0;
};

// Each row's scene steers its hand in that style and draws the arm as the row says, so that a
// change on the settings screen and a start in the style's own scene agree.
TEST(SteeringStyles, EachStylesSceneHasItsHandAndItsArmsLook) {
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& s = SteeringStyles()[i];
        SCOPED_TRACE(s.name);
        RunOptions o;
        o.headless = true;
        o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
        o.scene = s.scene;
        const std::filesystem::path store =
            std::filesystem::temp_directory_path() / ("lootline-style-scene-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(store);
        o.store = store.string();
        {
            Result<std::unique_ptr<Session>> made = SetUpRun(o);
            ASSERT_TRUE(made) << made.Error().Message();
            Scene& scene = *(*made)->scene;
            scene.GetLog().SetEcho(false, false);
            const HandController* hand = scene.FindFirst<HandController>(true);
            const PathManager* path = scene.FindFirst<PathManager>(true);
            ASSERT_TRUE(hand && path);
            EXPECT_EQ(hand->GetCurrentInputType(), s.type);
            EXPECT_EQ(path->isLineRenderer, !s.segmentedArm);
            EXPECT_TRUE(!s.segmentedArm || path->shoulderPrefab);
        }
        std::filesystem::remove(store);
    }
}

// From the default style to the one style whose arm is a chain and whose swipe turns a corner:
// with any of the three left behind, the hand would slide instead of turning, or the arm would be
// drawn as a line.
TEST_F(StyleChange, ASettingsChoiceReachesTheHandThePathAndTheTouchSurface) {
    const SteeringStyle* chosen = nullptr;
    for (size_t i = 0; i < SteeringStyleCount(); ++i)
        if (SteeringStyles()[i].segmentedArm && SteeringStyles()[i].gesture == SteerGesture::QuarterTurn) chosen = &SteeringStyles()[i];
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(chosen->type, kDefaultStyle);
    ASSERT_FALSE(StyleOf(kDefaultStyle).segmentedArm);

    HandController* hand = scene().FindFirst<HandController>(true);
    InputController* surface = scene().FindFirst<InputController>(true);
    ASSERT_TRUE(hand && surface);
    Frames(420);  // the start screen is up
    ASSERT_EQ(hand->GetCurrentInputType(), kDefaultStyle);
    Tap("SettingsButton");
    Tap(std::string(chosen->name) + "Button");
    Tap("DoneButton");

    EXPECT_EQ(hand->GetCurrentInputType(), chosen->type);
    PathManager* path = PathManager::Instance();
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->isLineRenderer);
    EXPECT_TRUE(path->shoulderPrefab);

    // The replaced round: once the surface takes touches, a swipe to the right.
    const UiImage* touch = surface->thisImage.Get();
    ASSERT_NE(touch, nullptr);
    for (int i = 0; i < 1200 && !touch->AcceptsPointer(); ++i) Frames(1);
    ASSERT_TRUE(touch->AcceptsPointer());
    ASSERT_EQ(hand->currentAngleType, AngleYType::Forward);
    scene().Input().PointerDown(Vec2(270, 600));
    Frames(1);
    scene().Input().PointerMove(Vec2(340, 600));
    Frames(2);
    scene().Input().PointerUp();
    Frames(1);
    EXPECT_EQ(hand->currentAngleType, AngleYType::Right) << "the surface steered by another style";
    // The hand shows once the thief's arm is out, and runs by itself: the arm grows as a chain of
    // segments, and its line draws nothing.
    for (int i = 0; i < 600 && path->path.size() < 3; ++i) Frames(1);
    EXPECT_GE(path->path.size(), 3u);
    ASSERT_NE(path->lineRenderer.Get(), nullptr);
    EXPECT_EQ(path->lineRenderer.Get()->PositionCount(), 0);
}

}  // namespace
}  // namespace lootline::test
