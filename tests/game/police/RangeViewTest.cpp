// The officer's watch range as drawn on the floor: a ring of exactly `showDistance` (read each
// frame, so a changed range shows at once), cut along the side walls' inner faces, soft while the
// officer watches and in the alarm colour once it follows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/platform/Application.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/flow/Manager.h"
#include "game/police/PoliceController.h"
#include "game/police/PoliceRangeView.h"
#include "game/round/Round.h"

namespace lootline::test {
namespace {

class RangeViewTest : public ::testing::Test {
protected:
    RangeViewTest() {
        Application::Get().Reset();
        SceneObject& handObject = scene->CreateObject("Hand");
        handObject.Xform().SetPosition({0, 1, -40});
        hand = &handObject.AddComponent<HandController>();
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
        manager->hand = hand;
        SceneObject& o = scene->CreateObject("Officer");
        officer = &o.AddComponent<PoliceController>();
        officer->thisGameObject = &o;
        SceneObject& ringObject = scene->CreateObject("Range");
        ringObject.Xform().SetParent(&o.Xform());
        line = &ringObject.AddComponent<LineRenderer>();
        view = &ringObject.AddComponent<PoliceRangeView>();
        view->police = officer;
        view->line = line;
        Frame();
    }
    ~RangeViewTest() override {
        scene.reset();
        Application::Get().Reset();
    }
    void Frame() { scene->Frame(1.0f / 120); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    HandController* hand = nullptr;
    Manager* manager = nullptr;
    PoliceController* officer = nullptr;
    LineRenderer* line = nullptr;
    PoliceRangeView* view = nullptr;
};

TEST_F(RangeViewTest, TheRingIsDrawnAtShowDistanceAndStaysBetweenTheWalls) {
    Round& round = Round::Of(*officer);
    round.leftBorder = -3.15f;
    round.rightBorder = 3.15f;
    const float wall = round.WallWidth() / 2;
    const float left = -3.15f + wall, right = 3.15f - wall;
    const struct {
        float x, z, showDistance;
    } cases[] = {
        {0, 10, 1.5f},     // wholly inside the corridor
        {-2.4f, 15, 4},    // cut by both walls
        {2.4f, 2.5f, 3.8f},
        {0, 0, 5},         // the shipped prefab's range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showDistance);
        officer->Xform().SetPosition({c.x, 0, c.z});
        officer->showDistance = c.showDistance;  // an authored change shows on the next frame
        Frame();
        ASSERT_TRUE(line->Enabled());
        const auto& points = line->Positions();
        ASSERT_GE(points.size(), 4u);
        EXPECT_EQ(points.front(), points.back());  // a closed loop
        int onCircle = 0;
        float farthest = 0;
        for (const Vec3& p : points) {
            const float d = std::hypot(p.x - c.x, p.z - c.z);
            EXPECT_LE(d, c.showDistance + 1e-3f);
            EXPECT_GE(p.x, left - 1e-4f);
            EXPECT_LE(p.x, right + 1e-4f);
            EXPECT_NEAR(p.y, view->height, 1e-5f);
            const bool onWall = std::fabs(p.x - left) < 1e-4f || std::fabs(p.x - right) < 1e-4f;
            if (!onWall) {
                EXPECT_NEAR(d, c.showDistance, 2e-3f);  // every point off the walls lies on the range
                ++onCircle;
            }
            farthest = std::max(farthest, d);
        }
        EXPECT_GT(onCircle, 8);
        // The ring reaches the range along z, where no wall cuts it.
        EXPECT_NEAR(farthest, c.showDistance, 1e-3f);
    }
}

TEST_F(RangeViewTest, TheRingTurnsToAlarmWhileTheOfficerFollowsAndHidesWhenAWonRoundStopsItWatching) {
    ASSERT_FALSE(line->colorGradient.empty());
    EXPECT_EQ(line->colorGradient.front().color, view->idleColor);
    hand->Xform().SetPosition({0, 1, 3});  // within range, out of reach: it keeps following
    officer->SetCurrentState(PoliceState::Following);
    Frame();
    EXPECT_EQ(line->colorGradient.front().color, view->alarmColor);
    EXPECT_TRUE(line->Enabled());
    officer->TurnOff();  // the round ended while it followed (its arrest): the ring stays, red
    Frame();
    EXPECT_TRUE(line->Enabled());
    officer->Restart();
    Frame();
    EXPECT_EQ(line->colorGradient.front().color, view->idleColor);
    officer->TurnOff();  // a won round: an officer that only watched shows nothing more
    Frame();
    EXPECT_FALSE(line->Enabled());
}

}  // namespace
}  // namespace lootline::test
