// The camera: the follow window and its one measurement, the opening move and the other moves'
// end poses and reports, zero durations, the finish moves' return, the arrow follow and the
// view-derived borders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/camera/CameraController.h"
#include "game/flow/Manager.h"
#include "game/loot/ArrowController.h"
#include "tests/support/TraceLines.h"

namespace lootline::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        Application::Get().Reset();
        scene->GetTrace().Capture(true);
        SceneObject& handObject = scene->CreateObject("Hand");
        handObject.Xform().SetPosition({0, 1, -11});
        hand = &handObject.AddComponent<HandController>();
        SceneObject& camObject = scene->CreateObject("Camera");
        Camera& cam = camObject.AddComponent<Camera>();
        camera = &camObject.AddComponent<CameraController>();
        camera->mainCamera = &cam;
        camera->targetHand = hand;
        camera->startPosition = {0, 12, -24};
        camera->startRotation = {40, 0, 0};
        camera->deltaPosition = {0, 3, -4};  // subtracted: ends at (0, 9, -20)
        camera->deltaRotation = {16, 0, 0};  // ends at 24°
        camera->animTime = 0.5f;
        down = &scene->CreateObject("Down");
        down->Xform().SetPosition({0, 0, -16});  // 4 ahead of the camera's end pose
        top = &scene->CreateObject("Top");
        top->Xform().SetPosition({0, 0, -12});  // 8 ahead
        camera->downBorder = down;
        camera->topBorder = top;
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
        manager->hand = hand;
        manager->mainCamera = &cam;
    }
    ~CameraTest() override {
        scene.reset();
        Application::Get().Reset();
    }
    void Frame() { scene->Frame(dt); }
    // Frames until the trace has one more line of `event` than now; the frames it took (-1: never).
    int RunUntil(const std::string& event, int limit = 2000) {
        const size_t before = Count(event);
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (Count(event) > before) return i;
        }
        return -1;
    }
    size_t Count(const std::string& event) const { return TraceCount(scene->GetTrace(), event); }
    // The opening move of the first round, to its end.
    void Open() { ASSERT_GT(RunUntil("CameraAnimStartComplete"), 0); }
    Vec3 Pos() const { return camera->Xform().Position(); }

    float dt = 1.0f / 120;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    HandController* hand = nullptr;
    CameraController* camera = nullptr;
    SceneObject* down = nullptr;
    SceneObject* top = nullptr;
    Manager* manager = nullptr;
};

TEST_F(CameraTest, TheOpeningMoveWaitsASecondThenMovesDownAndMeasuresTheWindowOnce) {
    const int forward = RunUntil("ThiefHandForward");
    EXPECT_NEAR(forward * dt, 1.0, dt + 1e-6);
    // The move's first step runs in the same frame as the report.
    ExpectNear(Pos(), Vec3(0, 12, -24) - (dt / 0.5f) * Vec3(0, 3, -4));
    std::vector<Vec3> poses;
    const size_t before = Count("CameraAnimStartComplete");
    while (Count("CameraAnimStartComplete") == before && poses.size() < 500) {
        Frame();
        poses.push_back(Pos());
    }
    ASSERT_GE(poses.size(), 2u);
    EXPECT_NEAR(static_cast<float>(poses.size()), 0.5f / dt + 1, 1.5f);
    EXPECT_EQ(poses[poses.size() - 2], Vec3(0, 9, -20));  // the last animated frame: exactly the end
    EXPECT_NEAR(camera->Xform().Euler().x, 24, 1e-3f);
    EXPECT_TRUE(camera->handFollowEnabled);
    EXPECT_TRUE(camera->minMaxDistanceIsSet);
    EXPECT_FLOAT_EQ(camera->minZDistance, 4);
    EXPECT_FLOAT_EQ(camera->maxZDistance, 8);
    Frame();
    EXPECT_EQ(scene->FindObject("Down"), nullptr);  // the markers are gone after use

    // A second opening move, from a camera moved elsewhere, keeps the first window.
    camera->Xform().SetPosition({5, 5, 5});
    Manager::GameOver();
    manager->RestartRound();
    ExpectNear(Pos(), {0, 12, -24});  // always from the authored start pose
    Open();
    EXPECT_FLOAT_EQ(camera->minZDistance, 4);
    EXPECT_FLOAT_EQ(camera->maxZDistance, 8);
}

TEST_F(CameraTest, TheFollowMovesOnlyWhenTheHandLeavesItsWindow) {
    Open();
    struct Case {
        const char* what;
        Vec3 hand;
        float cameraZ;
    } cases[] = {
        {"exactly at the near edge", {0, 1, -16}, -20},
        {"exactly at the far edge", {0, 1, -12}, -20},
        {"sideways inside", {2.5f, 1, -14}, -20},
        {"ahead pushes", {0, 1, -10}, -18},
        {"sideways ahead", {-2, 1, -10}, -18},
        {"back pulls", {0, 1, -16}, -20},
    };
    for (const Case& c : cases) {
        hand->Xform().SetPosition(c.hand);
        Frame();
        EXPECT_FLOAT_EQ(Pos().z, c.cameraZ) << c.what;
        EXPECT_FLOAT_EQ(Pos().x, 0) << c.what;
        EXPECT_FLOAT_EQ(Pos().y, 9) << c.what;
        EXPECT_FLOAT_EQ(camera->targetZPosition, c.hand.z) << c.what;
    }
}

TEST_F(CameraTest, ZeroDurationsEndAtOnceAtTheEndPose) {
    hand->Xform().SetPosition({0, 1, -14});  // inside the window measured at the end pose
    camera->animTime = 0;
    const int took = RunUntil("CameraAnimStartComplete");
    EXPECT_NEAR(took * dt, 1.0, dt + 1e-6);  // the second's wait stays
    ExpectNear(Pos(), {0, 9, -20});
    EXPECT_NEAR(camera->Xform().Euler().x, 24, 1e-3);
    camera->gameOverAnimTime = 0;
    camera->gameOverDelta = {0, -2, 3};
    const Vec3 before = Pos();
    Manager::GameOver();
    EXPECT_EQ(Count("CameraHasBringCloserGameOver"), 1u);  // in the same step
    ExpectNear(Pos(), before + Vec3(0, -2, 3));
    ExpectNear(camera->Xform().Forward(), Normalized(hand->Xform().Position() - Pos()));  // looking at the hand
    // A second round the same way: one warning per duration, naming the camera.
    manager->RestartRound();
    ASSERT_GT(RunUntil("CameraAnimStartComplete"), 0);
    Manager::GameOver();
    for (const char* field : {"animTime is", "gameOverAnimTime is"}) {
        int named = 0;
        for (const std::string& l : scene->GetLog().Recent())
            named += l.find("\"Camera\": " + std::string(field)) != std::string::npos ? 1 : 0;
        EXPECT_EQ(named, 1) << field;
    }
}

TEST_F(CameraTest, TheCloseUpEndsLookingAtTheHand) {
    Open();
    camera->gameOverAnimTime = 0.5f;
    camera->gameOverDelta = {0, -4, 6};
    camera->gameOverAnimCurve = Curve::EaseInOut();
    const Vec3 begin = Pos();
    Manager::GameOver();
    EXPECT_FALSE(camera->handFollowEnabled);
    ASSERT_GT(RunUntil("CameraHasBringCloserGameOver"), 0);
    ExpectNear(Pos(), begin + Vec3(0, -4, 6));
    const Vec3 toHand = Normalized(hand->Xform().Position() - Pos());
    ExpectNear(camera->Xform().Forward(), toHand, 1e-3f);
}

// A won round: down to the finish marker, back up by the same x, y and angles while the follow
// keeps z, then the final move to its pose and the report that creates the arrow.
TEST_F(CameraTest, TheFinishMovesReturnByTheirOwnAmountsAndEndAtTheFinalView) {
    Open();
    SceneObject& marker = scene->CreateObject("Finish");
    marker.Xform().SetPosition({1, 6, -17});
    marker.Xform().SetEuler({30, 10, 0});
    camera->finishPoint = &marker;
    camera->finishPosition = {0, 14, -30};
    camera->finishRotation = {50, 0, 0};
    camera->finishAnimTime = 0.25f;
    const Vec3 begin = Pos();
    Manager::FinishRound();
    for (int i = 0; i < 90; ++i) Frame();
    ExpectNear(Pos(), {1, 6, -17});
    ExpectNear(camera->Xform().Euler(), {30, 10, 0});
    EXPECT_TRUE(camera->handFollowEnabled);
    camera->FinishAnimUp();
    for (int i = 0; i < 90; ++i) {
        hand->Xform().SetPosition({0, 1, -12.0f - 0.05f * static_cast<float>(i)});  // retracting
        Frame();
    }
    EXPECT_NEAR(Pos().x, begin.x, 1e-3f);
    EXPECT_NEAR(Pos().y, begin.y, 1e-3f);
    EXPECT_FLOAT_EQ(Pos().z, hand->Xform().Position().z - camera->minZDistance);  // the follow's z
    ExpectNear(camera->Xform().Euler(), {24, 0, 0});
    camera->FinishAnimGo();
    EXPECT_FALSE(camera->handFollowEnabled);
    ASSERT_GT(RunUntil("CameraIsMoving"), 0);
    ExpectNear(Pos(), {0, 14, -30});
    ExpectNear(camera->Xform().Euler(), {50, 0, 0});
    std::vector<std::string> moves;
    for (const Json& j : scene->GetTrace().Captured())
        if (j.value("event", "") == "cameraMove") moves.push_back(j.value("name", "") + "." + j.value("phase", ""));
    EXPECT_EQ(moves, (std::vector<std::string>{"MoveDown.start", "MoveDown.end", "FinishMoveDownAnim.start",
                                               "FinishMoveDownAnim.end", "FinishMoveUpAnim.start",
                                               "FinishMoveUpAnim.end", "FinishAnimCoroutine.start",
                                               "FinishAnimCoroutine.end"}));
}

TEST_F(CameraTest, TheArrowFollowKeepsTheHeightAboveTheArrow) {
    Open();
    SceneObject& a = scene->CreateObject("Arrow");
    a.Xform().SetPosition({0, 2, -11});
    ArrowController& arrow = a.AddComponent<ArrowController>();
    const float z = Pos().z;
    camera->FollowForArrow(&arrow);
    EXPECT_FALSE(camera->handFollowEnabled);
    a.Xform().SetPosition({0, 3.5f, -11});
    hand->Xform().SetPosition({0, 1, 40});  // no longer followed
    Frame();
    ExpectNear(Pos(), {0, 10.5f, z});
}

TEST_F(CameraTest, ViewBordersComeFromRaysToTheLowerCornersOfTheView) {
    Open();
    camera->Xform().SetPosition({0, 9, -20});
    EXPECT_FLOAT_EQ(camera->GetLeftBorderX(), -10);
    EXPECT_FLOAT_EQ(camera->GetRightBorderX(), 10);
    camera->CreateWall();
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), -3);
    EXPECT_FLOAT_EQ(Manager::RightBorder(), 3);
    // A floor for the rays to hit.
    SceneObject& floor = scene->CreateObject("Floor");
    floor.Xform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = PositiveVec3(Vec3(100, 1, 100));
    Frame();
    const float left = camera->GetLeftBorderX();
    const float right = camera->GetRightBorderX();
    EXPECT_LT(left, 0);
    EXPECT_NEAR(right, -left, 1e-3f);
    camera->CreateWall();
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), left);
    EXPECT_FLOAT_EQ(Manager::RightBorder(), right);
}

}  // namespace
}  // namespace lootline::test
