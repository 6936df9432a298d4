// Whole rounds in the arm's fixture level (a straight corridor, two side walls, one obstacle, one
// jewel, the safe at the far end), set up and run frame by frame by the runner and steered by an
// input script, one for each steering style. The hand's position is traced every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "engine/core/Json.h"
#include "game/arm/HandController.h"
#include "game/playfield/ObstructionController.h"
#include "game/round/Round.h"

using namespace lootline;

namespace {

struct Style {
    InputType type;
    const char* script;
};

class ScriptedRound : public ::testing::TestWithParam<Style> {};

TEST_P(ScriptedRound, TheHandStaysInTheCorridorReachesTheSafeAndComesBackToTheStart) {
    const Style style = GetParam();
    const std::string assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / ("lootline-round-" + std::string(style.script) + ".json");
    std::filesystem::remove(store);
    RunOptions o;
    o.headless = true;
    o.assets = assets;
    o.scene = "arm/fixture.json";
    o.input = assets + "/arm/" + style.script;
    o.store = store.string();
    o.traceEvery = 1;
    Result<std::unique_ptr<Session>> made = SetUpRun(o);
    ASSERT_TRUE(made) << made.Error().Message();
    Session& session = **made;
    Scene& scene = *session.scene;
    scene.GetTrace().Capture(true);
    HandController* hand = scene.FindFirst<HandController>(true);
    ASSERT_NE(hand, nullptr);
    hand->inputType = style.type;  // before the first frame, when the touch surface copies it

    FrameDriver driver(scene, Application::Get(), &*session.script);
    for (int64_t f = 1; f <= 1300; ++f) driver.Run(f, static_cast<float>(o.dt));
    const Vec3 start = Round::GetStartPointPosition();
    const SceneObject* obstacle = scene.FindObject("Obstacle", true);  // in the level the manager made
    ASSERT_NE(obstacle, nullptr);

    // The limits the hand keeps to, and the obstacle's footprint widened by the hand's clearance.
    float left = -1e9f, right = 1e9f;
    const Vec3 c = obstacle->Xform().Position(), size = obstacle->Xform().LocalScale();
    const float halfX = size.x / 2 + hand->currentWidth, halfZ = size.z / 2 + hand->currentWidth;
    constexpr float kEps = 1e-4f;
    int positions = 0;
    int64_t won = 0, home = 0;
    Vec3 last{0};
    std::vector<std::string> phases;
    for (const Json& line : scene.GetTrace().Captured()) {
        const std::string event = line.value("event", "");
        if (event == "handBorders") {
            left = line["left"].get<float>();
            right = line["right"].get<float>();
        } else if (event == "handPosition" && !home) {
            const Vec3 p{line["x"].get<float>(), line["y"].get<float>(), line["z"].get<float>()};
            ++positions;
            if (!won) {  // steering: inside the borders and never inside the obstacle
                EXPECT_GE(p.x, left - kEps) << "frame " << line["frame"];
                EXPECT_LE(p.x, right + kEps) << "frame " << line["frame"];
                EXPECT_FALSE(std::abs(p.x - c.x) < halfX - kEps && std::abs(p.z - c.z) < halfZ - kEps)
                    << "inside the obstacle at frame " << line["frame"];
            }
            last = p;
        } else if (event == "StartHide" || event == "jewelCollected" || event == "EndRound" ||
                   event == "handRetractStart" || event == "handRetractEnd" || event == "HandIsReturn") {
            if (phases.empty() || phases.back() != event) phases.push_back(event);
            if (event == "EndRound") won = line["frame"].get<int64_t>();
            if (event == "HandIsReturn") home = line["frame"].get<int64_t>();
        }
    }
    EXPECT_GT(positions, 600);
    // The jewel on the way, the safe, and the way back in order.
    EXPECT_EQ(phases, (std::vector<std::string>{"StartHide", "jewelCollected", "EndRound", "jewelCollected",
                                                "handRetractStart", "handRetractEnd", "HandIsReturn"}));
    EXPECT_GT(won, 0);
    EXPECT_GT(home, won);
    EXPECT_NEAR(last.x, start.x, 1e-4);
    EXPECT_NEAR(last.y, start.y, 1e-4);
    EXPECT_NEAR(last.z, start.z, 1e-4);
    scene.End();
    std::filesystem::remove(store);
}

INSTANTIATE_TEST_SUITE_P(Styles, ScriptedRound,
                         ::testing::Values(Style{InputType::Standart, "steer-standart.json"},
                                           Style{InputType::Runner, "steer-runner.json"},
                                           Style{InputType::LerpRunner, "steer-lerprunner.json"},
                                           Style{InputType::Rotater, "steer-rotater.json"}),
                         [](const ::testing::TestParamInfo<Style>& p) {
                             return std::string(EnumTableOf(static_cast<InputType*>(nullptr))
                                                    .NameOf(static_cast<int32_t>(p.param.type)));
                         });

}  // namespace
