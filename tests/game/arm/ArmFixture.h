// A small arm scene for the arm tests: a manager (no level catalogue) that knows the hand and the
// thief, the thief at the start of the corridor, the hand in front of it, and the path on a line.
// Frame() runs one frame at 1/120 s; the first one starts the round.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/flow/Manager.h"
#include "game/input/ThiefController.h"
#include "game/round/Round.h"
#include "tests/support/TraceLines.h"

namespace lootline::test {

inline void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class ArmTest : public ::testing::Test {
public:  // also built inside tests, as stages of tables of cases
    static constexpr float kDt = 1.0f / 120;
    const Vec3 kThiefAt{0, 1, 0};
    const Vec3 kHandAt{0, 1, 0};

    ArmTest() {
        Application::Get().Reset();
        scene->GetTrace().Capture(true);
        SceneObject& thiefObject = scene->CreateObject("Thief");
        thiefObject.Xform().SetPosition(kThiefAt);
        thief = &thiefObject.AddComponent<ThiefController>();
        SceneObject& handObject = scene->CreateObject("Hand");
        handObject.Xform().SetPosition(kHandAt);
        hand = &handObject.AddComponent<HandController>();
        hand->inputType = InputType::Runner;
        SceneObject& pathObject = scene->CreateObject("Path");
        line = &pathObject.AddComponent<LineRenderer>();
        path = &pathObject.AddComponent<PathManager>();
        path->lineRenderer = line;
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
        manager->hand = hand;
        manager->thiefObject = thief;
    }
    ~ArmTest() override {
        // Every component's subscriptions end with it.
        Round& round = GetRound();
        while (!scene->Roots().empty()) scene->DestroyNow(scene->Roots().back());
        EXPECT_EQ(round.OnGameStart.Count(), 0u);
        EXPECT_EQ(round.OnGameOver.Count(), 0u);
        EXPECT_EQ(round.OnEndRound.Count(), 0u);
        scene.reset();
        Application::Get().Reset();
    }

    Round& GetRound() { return scene->Service<Round>(); }

    void Frame(float dt = kDt) { scene->Frame(dt); }
    // Starts the round and shows the hand, as the thief's arm animation does.
    void StartAndShow() {
        Frame();
        hand->ActivateHand(true);
    }

    std::vector<Json> Lines(const std::string& event) const { return TraceLines(scene->GetTrace(), event); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    ThiefController* thief = nullptr;
    HandController* hand = nullptr;
    LineRenderer* line = nullptr;
    PathManager* path = nullptr;
    Manager* manager = nullptr;
};

}  // namespace lootline::test
