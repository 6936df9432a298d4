// The phase reports that act on the scene (the score arrow, the jewels' collection point) and the
// render-texture sizing.
#include <gtest/gtest.h>

#include "FlowFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "game/arm/HandController.h"
#include "game/camera/RenderTextureResizer.h"
#include "game/input/ThiefController.h"
#include "game/loot/ArrowController.h"
#include "game/loot/HandJewelPlace.h"

namespace lootline::test {
namespace {

// Compares axis by axis with a tolerance of 0.001, since these values come out of float arithmetic
// on transforms, where exact equality would be brittle.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST_F(FlowTest, ArrowIsCreatedAtTheBaseOfTheStackOnTheHand) {
    Manager& m = AddManager();
    SceneObject& handObject = scene->CreateObject("Hand");
    // The expected place adds up along the parents: the hand at (1, 2, 30), the holder with no
    // offset, the base 0.5 higher, which gives (1, 2.5, 30).
    handObject.Xform().SetPosition({1, 2, 30});
    HandController& hand = handObject.AddComponent<HandController>();
    SceneObject& holderObject = scene->CreateObject("Holder", &handObject.Xform());
    HandJewelPlace& holder = holderObject.AddComponent<HandJewelPlace>();
    SceneObject& base = scene->CreateObject("Base", &holderObject.Xform());
    base.Xform().SetLocalPosition({0, 0.5f, 0});
    holder.place = &base;
    hand.handJewelPlace = &holder;
    m.hand = &hand;
    auto arrowTemplate = std::make_shared<Template>();
    SceneObject& proto = arrowTemplate->CreateObject("Arrow");
    // A position far from the expected one, so the test fails if the new arrow keeps what its
    // template says.
    proto.Xform().SetLocalPosition({9, 9, 9});
    proto.AddComponent<ArrowController>();
    m.arrowPrefab = TemplateRef<ArrowController>{arrowTemplate};
    Frame();
    Manager::CameraIsMoving();
    auto arrows = scene->FindAll<ArrowController>();
    // Stops the test here when the count is wrong, because the next lines read element 0.
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->Xform().Parent(), nullptr);  // at the top of the scene
    ExpectNear(arrows[0]->Xform().Position(), {1, 2.5f, 30});
    EXPECT_EQ(Lines("CameraIsMoving").size(), 1u);
}

TEST_F(FlowTest, ArrowWithoutATemplateIsNotCreated) {
    AddManager();
    Frame();
    // Counted after the first frame, because that frame creates the level object and would
    // otherwise look like an arrow.
    const size_t objects = scene->ObjectCount();
    Manager::CameraIsMoving();
    EXPECT_EQ(scene->ObjectCount(), objects);
}

// The collection point is read in screen pixels and put 10 units in front of the camera.
TEST_F(FlowTest, PlacePositionIsTheScreenPointTenUnitsInFrontOfTheCamera) {
    Manager& m = AddManager();
    SceneObject& camObject = scene->CreateObject("Camera");
    camObject.Xform().SetPosition({1, 2, 3});
    m.mainCamera = &camObject.AddComponent<Camera>();
    SceneObject& canvas = scene->CreateObject("Canvas");
    Canvas& c = canvas.AddComponent<Canvas>();
    c.referenceWidth = 540;
    c.referenceHeight = 960;
    SceneObject& placeObject = scene->CreateObject("Place", &canvas.Xform());
    m.place = &placeObject.AddComponent<UiRect>();  // at the centre of the screen
    Frame();
    // The centre of the screen lies on the camera's axis, so x and y stay those of the camera, and
    // the camera looks along +z: 3 + 10 = 13.
    ExpectNear(Manager::PlacePosition(), {1, 2, 13});
    // Without a camera there is nothing to convert the screen point with, and the answer is the
    // zero vector.
    m.mainCamera = nullptr;
    EXPECT_EQ(Manager::PlacePosition(), Vec3(0));
}

TEST_F(FlowTest, StartPointFollowsTheThief) {
    Manager& m = AddManager();
    SceneObject& thief = scene->CreateObject("Thief");
    thief.Xform().SetPosition({0.5f, 1, -4});
    // A turn of 90 degrees about y takes forward from (0, 0, 1) to (1, 0, 0). Both this and the
    // position differ from the answers given without a manager, (0, 3.5, -12) and (0, 0, 1), so a
    // fallback cannot pass for the thief's.
    thief.Xform().SetEuler({0, 90, 0});
    m.thiefObject = &thief.AddComponent<ThiefController>();
    Frame();
    ExpectNear(Manager::GetStartPointPosition(), {0.5f, 1, -4});
    ExpectNear(Manager::GetStartPointDirection(), {1, 0, 0});
}

// ---- RenderTextureResizer ----

TEST_F(FlowTest, RenderTextureTakesTheScreenSizeOnceOnTheFirstFrame) {
    // Set before the first frame, which is when the resizer reads it.
    scene->Input().SetScreenSize(720, 1280);
    SceneObject& o = scene->CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    cam.targetTexture = std::make_shared<RenderTexture>();
    o.AddComponent<RenderTextureResizer>();
    Frame();
    EXPECT_EQ(cam.targetTexture->width, 720);
    EXPECT_EQ(cam.targetTexture->height, 1280);
    // A later change of the screen is not followed: the texture keeps its 720 after another frame.
    scene->Input().SetScreenSize(300, 400);
    Frame();
    EXPECT_EQ(cam.targetTexture->width, 720);
}

TEST_F(FlowTest, RenderTextureResizerWithoutATextureOrCameraDoesNothing) {
    // Two separate gaps in one scene: a camera that has no target texture, and below it a resizer
    // on an object that has no camera. The frame must get past both, and the resizer must not make
    // a texture of its own.
    SceneObject& o = scene->CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    o.AddComponent<RenderTextureResizer>();
    scene->CreateObject("NoCamera").AddComponent<RenderTextureResizer>();
    Frame();
    EXPECT_EQ(cam.targetTexture, nullptr);
}

}  // namespace
}  // namespace lootline::test
