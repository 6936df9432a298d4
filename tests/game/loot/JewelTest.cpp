// Jewels: the first frame and the bob, collecting once, the two ways a collected jewel goes, and
// the catalogue lookups.
#include "LootFixture.h"

namespace lootline::test {
namespace {

TEST_F(LootTest, ALevelJewelRestsOnTheFloorWithARandomYawAndBobs) {
    JewelController& j = AddJewel(JewelType::money, {2, 1.5f, 7});
    Frame();
    const Vec3 p = j.Xform().Position();
    EXPECT_EQ(p, Vec3(2, 0, 7));
    const float yaw = j.Xform().Euler().y;
    EXPECT_TRUE(yaw <= 30.001f || yaw >= 329.999f) << yaw;
    const float first = j.viewObject->Xform().LocalPosition().y;
    EXPECT_GE(first, 0.5f);  // mean 0.5 + linear curve × 0.2
    EXPECT_LE(first, 0.7f);
    Frames(30);
    EXPECT_NE(j.viewObject->Xform().LocalPosition().y, first);
    EXPECT_NE(j.idleCoroutine, 0u);
}

TEST_F(LootTest, AJewelTouchedTwiceIsCollectedOnceWithItsBobOffset) {
    JewelController& j = AddJewel(JewelType::clock, {0, 0, 5});
    Frames(10);
    const Vec3 seen = j.viewObject->Xform().Position();
    j.Collect(false);
    EXPECT_FALSE(j.thisCollider->Enabled());
    ASSERT_EQ(keeper->jewels.size(), 1u);
    ExpectNear(keeper->jewels[0].startPosition, seen);  // the bob offset included
    EXPECT_EQ(Lines("jewelCollected").size(), 1u);
    EXPECT_EQ(Lines("jewelCollected")[0]["kind"], "clock");
    EXPECT_EQ(Lines("jewelCollected")[0]["total"], 1);
    // The hand's contact only collects through an enabled collider; a second touch finds none.
    EXPECT_EQ(hand->added, 1);
    const float y = j.viewObject->Xform().LocalPosition().y;
    Frames(5);
    EXPECT_EQ(j.viewObject->Xform().LocalPosition().y, y);  // no longer bobbing
}

TEST_F(LootTest, SetInMapScenePropertyNeverStartsTheBob) {
    JewelController& j = AddJewel(JewelType::money, {0, 0, 5});
    j.inMapScene = false;  // as in the safe
    Frame();
    j.SetInMapSceneProperty(true);
    Frames(20);
    EXPECT_EQ(j.idleCoroutine, 0u);
    EXPECT_EQ(j.viewObject->Xform().LocalPosition(), Vec3(0));
}

// handCollect false: to the collection point, following it, destroyed the frame after u reached 1.
TEST_F(LootTest, AScreenJewelFliesToTheCollectionPointAndVanishes) {
    JewelController& j = AddJewel(JewelType::money, {0, 0, 5});
    Frame();
    Ref<JewelController> ref = &j;
    j.Collect(false);
    EXPECT_EQ(hand->added, 0);
    // Frame by frame: the last frames before it goes, and how many it took.
    std::vector<Vec3> seen;
    for (int i = 0; i < 200 && ref; ++i) {
        seen.push_back(ref->Xform().Position());
        Frame();
    }
    ASSERT_FALSE(ref);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_NEAR(static_cast<float>(seen.size()), 0.5f / dt, 1.5f);  // 0.5 s of flight
    EXPECT_EQ(seen.back(), Vec3(0));  // exactly at the target (no manager camera: (0, 0, 0)) before it goes
}

// handCollect true: into the holder, to the slot of its place in the list, the layer switched once
// u passes 0.75, pitch and roll held, no spin without the random rotation.
TEST_F(LootTest, AHandJewelMovesIntoItsSlotAndSwitchesLayerLate) {
    JewelController& a = AddJewel(JewelType::clock, {0, 0, 5});
    JewelController& b = AddJewel(JewelType::brilliant, {1, 0, 6});
    Frame();
    a.Collect(false);
    b.Collect(false);
    ASSERT_EQ(holder->GetCurrentJewelInHand(), 2);
    EXPECT_EQ(b.Xform().Parent(), &holder->Xform());
    const float yaw = b.Xform().Euler().y;
    int switchedAt = -1;
    for (int i = 1; i <= 30; ++i) {
        Frame();
        if (switchedAt < 0 && b.Owner().Layer() == "VisibleThroughTheWall") switchedAt = i;
    }
    // 30 steps to u = 1: u > 0.75 first on step 23 (the routine's own first step ran at Collect).
    EXPECT_EQ(switchedAt, 22);
    EXPECT_EQ(b.thisMesh->Layer(), "VisibleThroughTheWall");
    ExpectNear(a.Xform().LocalPosition(), {0, 0, 0});
    ExpectNear(b.Xform().LocalPosition(), {0, 0, 0.3f});
    EXPECT_NEAR(b.Xform().Euler().y, yaw, 1e-2f);
    EXPECT_EQ(keeper->jewels.size(), 2u);
}

TEST_F(LootTest, CatalogueAnswersTheFirstEntryOfATypeOrNone) {
    JewelData data;
    EXPECT_EQ(data.GetJewelInScene(JewelType::money), nullptr);
    JewelDataItem first, second;
    first.type = second.type = JewelType::clock;
    first.jewelInScene = TemplateRef<JewelController>{MakeJewelTemplate(JewelType::clock, true, "First")};
    second.jewelInScene = TemplateRef<JewelController>{MakeJewelTemplate(JewelType::clock, true, "Second")};
    second.jewelInEnd = second.jewelInScene;
    data.jewels = {first, second};
    ASSERT_NE(data.GetJewelInScene(JewelType::clock), nullptr);
    EXPECT_EQ(data.GetJewelInScene(JewelType::clock)->asset->Root()->Name(), "First");
    EXPECT_EQ(data.GetJewelInFinish(JewelType::clock), nullptr);  // the first entry has none
    EXPECT_EQ(data.GetJewelInScene(JewelType::brilliant), nullptr);
}

TEST_F(LootTest, ALostJewelLeavesItsEffectAboveItAndGoesInactive) {
    auto bump = std::make_shared<Template>();
    bump->CreateObject("Bump");
    JewelController& j = AddJewel(JewelType::clock, {0, 0, 5});
    j.bumpPrefab = bump;
    Frame();
    j.SetInMapSceneProperty(false);
    j.Death();
    EXPECT_FALSE(j.Owner().ActiveSelf());
    SceneObject* effect = scene->FindObject("Bump");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Xform().Parent(), nullptr);
    ExpectNear(effect->Xform().Position(), j.Xform().Position() + Vec3(0, 0.2f, 0));
}

}  // namespace
}  // namespace lootline::test
