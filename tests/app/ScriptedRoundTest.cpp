// Whole rounds in the arm's fixture level (a straight corridor, two side walls, one obstacle, one
// jewel, the safe at the far end), set up and run frame by frame by the runner and steered by an
// input script, one for each steering style. The hand's position is traced every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "engine/core/Json.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/playfield/ObstructionController.h"
#include "game/round/Round.h"

using namespace lootline;

namespace {

struct Style {
    InputType type;
    const char* script;
};

class ScriptedRound : public ::testing::TestWithParam<Style> {};

// Sets up the fixture through the runner, lets `prepare` change it before the first frame, and
// runs 1,300 frames of the script.
std::unique_ptr<Session> RunRound(const char* script, const std::function<void(Session&)>& prepare) {
    const std::string assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    RunOptions o;
    o.headless = true;
    o.assets = assets;
    o.scene = "arm/fixture.json";
    o.input = assets + "/arm/" + script;
    o.store = (std::filesystem::temp_directory_path() / ("lootline-round-" + std::string(script))).string();
    std::filesystem::remove(o.store);
    o.traceEvery = 1;
    Result<std::unique_ptr<Session>> made = SetUpRun(o);
    if (!made) {
        ADD_FAILURE() << made.Error().Message();
        return nullptr;
    }
    std::unique_ptr<Session> session = std::move(*made);
    session->scene->GetTrace().Capture(true);
    prepare(*session);
    FrameDriver driver(*session->scene, Application::Get(), &*session->script);
    for (int64_t f = 1; f <= 1300; ++f) driver.Run(f, static_cast<float>(o.dt));
    std::filesystem::remove(o.store);
    return session;
}

// The hand's positions from the trace, up to HandIsReturn, and the frame of that report.
std::vector<Vec3> PositionsUntilHome(Scene& scene, int64_t& home) {
    std::vector<Vec3> out;
    home = 0;
    for (const Json& line : scene.GetTrace().Captured()) {
        const std::string event = line.value("event", "");
        if (event == "HandIsReturn") home = line["frame"].get<int64_t>();
        if (event == "handPosition" && !home)
            out.push_back({line["x"].get<float>(), line["y"].get<float>(), line["z"].get<float>()});
    }
    return out;
}

TEST_P(ScriptedRound, TheHandStaysInTheCorridorReachesTheSafeAndComesBackToTheStart) {
    const Style style = GetParam();
    HandController* hand = nullptr;
    std::unique_ptr<Session> session = RunRound(style.script, [&](Session& s) {
        hand = s.scene->FindFirst<HandController>(true);
        ASSERT_NE(hand, nullptr);
        hand->inputType = style.type;  // before the first frame, when the touch surface copies it
    });
    ASSERT_TRUE(session && hand);
    Scene& scene = *session->scene;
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

// The same round with the arm drawn as segments: the retraction shortens the chain with the hand.
TEST(ScriptedRoundSegments, TheChainShortensWithTheHandAndTheHandComesHome) {
    PathManager* path = nullptr;
    std::unique_ptr<Session> session = RunRound("steer-runner.json", [&](Session& s) {
        path = s.scene->FindFirst<PathManager>(true);
        ASSERT_NE(path, nullptr);
        Result<std::shared_ptr<Template>> shoulder = s.assets->LoadTemplate("arm/shoulder.json");
        ASSERT_TRUE(shoulder) << shoulder.Error().Message();
        path->shoulderPrefab.asset = *shoulder;
        path->isLineRenderer = false;
    });
    ASSERT_TRUE(session && path);
    int64_t home = 0;
    const std::vector<Vec3> positions = PositionsUntilHome(*session->scene, home);
    ASSERT_GT(home, 0);
    ASSERT_FALSE(positions.empty());
    const Vec3 start = Round::GetStartPointPosition();
    EXPECT_LT(glm::length(positions.back() - start), 1e-4f);
    EXPECT_EQ(path->path.size(), 1u);  // only the first segment is left, and it ends at the hand
    size_t recorded = 0;
    for (const Json& line : session->scene->GetTrace().Captured()) recorded += line.value("event", "") == "pathPoint";
    EXPECT_GT(recorded, 40u);
    session->scene->End();
}

}  // namespace
