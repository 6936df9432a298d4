// The play borders and side walls: the manager's border operations with and without a live
// manager, walls registering themselves, the wall width fallback, and the authoring layout.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/flow/Manager.h"
#include "game/playfield/BorderPointController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/playfield/WallController.h"

namespace lootline::test {
namespace {

class BordersTest : public ::testing::Test {
protected:

    // A manager with a wall template (width `width`, zPos 14) and a parent for created walls. Its
    // first frame starts a round, which needs nothing more here.
    Manager& AddManager(float width = 2) {
        auto t = std::make_shared<Template>();
        auto& proto = t->CreateObject("Wall").AddComponent<WallController>();
        proto.width = width;
        proto.zPos = 14;
        Manager& m = scene->CreateObject("Manager").AddComponent<Manager>();
        m.wallPrefab = TemplateRef<WallController>{t};
        m.pathObject = &scene->CreateObject("Walls");
        return m;
    }
    void Frame() { scene->Frame(1.0f / 120); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    // The scene's round: any game component makes it; here the border calls may come first.
    Round& round = scene->Service<Round>();
};

TEST_F(BordersTest, WithoutAManagerABorderIsOnlyStoredAndFlagged) {
    Manager::SetLeftBorder(-4);
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), -4);
    EXPECT_TRUE(Manager::NeedInitLeftWall());
    EXPECT_FALSE(Manager::NeedInitRightWall());
    EXPECT_FLOAT_EQ(Manager::GetWallWidth(), 1);
    EXPECT_EQ(scene->FindAll<WallController>().size(), 0u);
}

TEST_F(BordersTest, WithAManagerABorderPlacesOneWallAndMovesItAfterwards) {
    Manager& m = AddManager(2);
    HandController& hand = scene->CreateObject("Hand").AddComponent<HandController>();
    hand.currentWidth = 0.5f;
    m.hand = &hand;
    EXPECT_FLOAT_EQ(Manager::GetWallWidth(), 2);
    Manager::SetLeftBorder(-4);
    // The hand keeps half the template's width and its clearance inside the new border.
    EXPECT_FLOAT_EQ(hand.LeftBorder(), -4 + 1 + 0.5f);
    ASSERT_NE(m.LeftWall(), nullptr);
    EXPECT_EQ(m.LeftWall()->type, WallType::Left);
    EXPECT_EQ(m.LeftWall()->Xform().Position(), Vec3(-4, 0, 14));
    EXPECT_EQ(m.LeftWall()->Xform().Parent(), &m.pathObject->Xform());
    EXPECT_FALSE(Manager::NeedInitLeftWall());
    Manager::SetLeftBorder(-5);
    EXPECT_EQ(scene->FindAll<WallController>().size(), 1u);
    EXPECT_EQ(m.LeftWall()->Xform().Position(), Vec3(-5, 0, 14));
    EXPECT_FLOAT_EQ(hand.LeftBorder(), -5 + 1.5f);
    Manager::SetRightBorder(4.5f);
    EXPECT_FLOAT_EQ(hand.RightBorder(), 4.5f - 1.5f);
    ASSERT_NE(m.RightWall(), nullptr);
    EXPECT_EQ(m.RightWall()->type, WallType::Right);
    EXPECT_EQ(m.RightWall()->Xform().Position(), Vec3(4.5f, 0, 14));
    Frame();  // the created walls register: the borders stay where the walls are
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), -5);
    EXPECT_FLOAT_EQ(Manager::RightBorder(), 4.5f);
}

TEST_F(BordersTest, AuthoredSideWallsMoveTheBordersOnTheirFirstFrame) {
    Manager& m = AddManager();
    SceneObject& left = scene->CreateObject("Left");
    left.Xform().SetPosition({-2.5f, 0, 3});
    auto& l = left.AddComponent<WallController>();
    l.type = WallType::Left;
    SceneObject& right = scene->CreateObject("Right");
    right.Xform().SetPosition({2.25f, 0, 3});
    right.AddComponent<WallController>();  // Right by default
    Frame();
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), -2.5f);
    EXPECT_FLOAT_EQ(Manager::RightBorder(), 2.25f);
    EXPECT_EQ(m.LeftWall(), &l);
    m.wallPrefab = {};
    EXPECT_FLOAT_EQ(Manager::GetWallWidth(), 1);
}

TEST_F(BordersTest, AuthoringLayoutClearsEveryPieceAndLaysWallsAtTheMarkers) {
    Manager& m = AddManager();
    auto& generator = scene->CreateObject("Obstacles").AddComponent<ObstructionGenerator>();
    auto row = std::make_shared<Template>();
    auto& rowPiece = row->CreateObject("Row").AddComponent<ObstructionController>();
    rowPiece.thisGameObject = &rowPiece.Owner();
    generator.wallObstructionPrefab = TemplateRef<ObstructionController>{row};
    generator.distanceWall = 3;
    m.obstructionGenerator = &generator;
    SceneObject& leftMarker = scene->CreateObject("LeftMarker");
    leftMarker.Xform().SetPosition({-3.5f, 0, 0});
    m.leftBorderPoint = &leftMarker.AddComponent<BorderPointController>();
    SceneObject& rightMarker = scene->CreateObject("RightMarker");
    rightMarker.Xform().SetPosition({2.5f, 0, 0});
    m.rightBorderPoint = &rightMarker.AddComponent<BorderPointController>();
    // A piece placed by hand as a side-wall piece: never registered, still cleared.
    SceneObject& byHand = scene->CreateObject("ByHand");
    byHand.AddComponent<ObstructionController>().itIsSideWall = true;
    Frame();
    ASSERT_TRUE(generator.walls.empty());

    m.InitWallsInEditorMode();
    EXPECT_EQ(scene->FindObject("ByHand", true), nullptr);
    EXPECT_FLOAT_EQ(Manager::LeftBorder(), -3.5f);
    EXPECT_FLOAT_EQ(Manager::RightBorder(), 2.5f);
    ASSERT_NE(m.LeftWall(), nullptr);
    EXPECT_FLOAT_EQ(m.LeftWall()->Xform().Position().x, -3.5f);
    EXPECT_FLOAT_EQ(m.RightWall()->Xform().Position().x, 2.5f);
    EXPECT_EQ(generator.walls.size(), 10u);
    EXPECT_EQ(scene->FindAll<ObstructionController>().size(), 10u);
    EXPECT_FLOAT_EQ(generator.walls[0]->GetWidth(), 2);  // (2.5 + 3.5) / 3

    // Again: the walls are replaced, not doubled, and the rows are fresh.
    m.InitWallsInEditorMode();
    EXPECT_EQ(scene->FindAll<WallController>().size(), 2u);
    EXPECT_EQ(scene->FindAll<ObstructionController>().size(), 10u);
}

}  // namespace
}  // namespace lootline::test
