// The safe: one fill per win, gathering in hierarchy order, the hand-over's order and timing, and
// the report that lets the hand retract.
#include <algorithm>

#include "LootFixture.h"
#include "game/loot/JewelInSafePlace.h"
#include "game/loot/SafeController.h"

namespace lootline::test {
namespace {

class SafeTest : public LootTest {
protected:
    SafeTest() {
        SceneObject& o = scene->CreateObject("Safe");
        o.Xform().SetPosition({0, 0, 40});
        auto& box = o.AddComponent<BoxCollider>();
        box.isTrigger = true;
        safe = &o.AddComponent<SafeController>();
        safe->thisCollider = &box;
        auto first = std::make_shared<AnimationClip>();
        first->length = 0.5f;
        auto second = std::make_shared<AnimationClip>();
        second->length = 0.25f;
        safe->firstClip = first;
        safe->secondClip = second;
        manager->safe = safe;
        int i = 0;
        for (JewelType type : {JewelType::brilliant, JewelType::clock, JewelType::brilliant}) {
            SceneObject& marker = scene->CreateObject("Marker" + std::to_string(i), &o.Xform());
            marker.Xform().SetLocalPosition({static_cast<float>(i) - 1, 1, 0});
            marker.AddComponent<JewelInSafePlace>().jewelType = type;
            ++i;
        }
    }
    std::vector<JewelController*> Listed() const {
        std::vector<JewelController*> out;
        for (const auto& j : safe->Jewels()) out.push_back(j.Get());
        return out;
    }
    SafeController* safe = nullptr;
};

TEST_F(SafeTest, ARetryWithoutAWinKeepsTheFirstFill) {
    Frame();  // the manager's first frame starts the round and has the safe fill itself
    ASSERT_EQ(safe->Jewels().size(), 3u);
    EXPECT_TRUE(safe->IsGeneratedJewel());
    for (JewelController* j : Listed()) {
        EXPECT_EQ(j->Xform().Parent(), &safe->Xform());  // children of the safe, not the markers
        EXPECT_FALSE(j->inMapScene);
        EXPECT_EQ(j->Owner().Layer(), "Default");
    }
    EXPECT_FLOAT_EQ(Listed()[0]->Xform().Position().x, -1);
    EXPECT_FALSE(scene->FindObject("Marker0", true)->ActiveSelf());
    const std::vector<JewelController*> first = Listed();
    Manager::GameOver();
    Frame();
    manager->RestartRound();
    Frame();
    EXPECT_EQ(Listed(), first);
    EXPECT_EQ(scene->FindAll<JewelController>().size(), 3u);
    EXPECT_TRUE(safe->thisCollider->isTrigger);
}

// Opening wait 0.75 s, then one jewel every 0.03 s in list order (authored jewels under the safe
// first), 1 s after the last the manager is told; the next round start fills the safe again.
TEST_F(SafeTest, AWinHandsTheJewelsOverInOrderThenLetsTheHandRetract) {
    JewelController& authored = AddJewel(JewelType::clock, {3, 0, 40}, &safe->Xform());
    SceneObject& off = scene->CreateObject("Off", &safe->Xform());
    AddJewel(JewelType::clock, {3, 0, 41}, &off.Xform());
    off.SetActive(false);  // not gathered, so not handed over
    Frame();
    ASSERT_EQ(safe->Jewels().size(), 4u);
    EXPECT_EQ(Listed()[0], &authored);
    const std::vector<JewelController*> order = Listed();
    const double won = scene->Clock().time;
    Manager::FinishRound();
    EXPECT_FALSE(safe->thisCollider->isTrigger);
    EXPECT_FALSE(safe->IsGeneratedJewel());
    std::vector<double> takenAt;
    std::vector<JewelController*> taken;
    double reported = -1;
    for (int i = 0; i < 400 && reported < 0; ++i) {
        Frame();
        for (JewelController* j : order)
            if (!j->thisCollider->Enabled() && std::find(taken.begin(), taken.end(), j) == taken.end()) {
                taken.push_back(j);
                takenAt.push_back(scene->Clock().time - won);
            }
        if (!Lines("AllJewelFromSafeCollect").empty()) reported = scene->Clock().time - won;
    }
    EXPECT_EQ(taken, order);
    ASSERT_EQ(takenAt.size(), 4u);
    EXPECT_NEAR(takenAt[0], 0.75, dt + 1e-6);
    for (size_t i = 1; i < takenAt.size(); ++i) EXPECT_NEAR(takenAt[i] - takenAt[i - 1], 0.03, dt + 1e-6);
    EXPECT_NEAR(reported - takenAt.back(), 1.03, 2 * dt);  // the last interval, then 1 s
    EXPECT_TRUE(safe->Jewels().empty());
    ASSERT_EQ(Lines("safeHandOver").size(), 1u);
    EXPECT_EQ(Lines("safeHandOver")[0]["count"], 4);
    // The hand-collect jewels (clock, brilliant) went to the holder; money would fly away.
    EXPECT_EQ(holder->GetCurrentJewelInHand(), 4);
    manager->NextRound();
    Frame();
    EXPECT_EQ(safe->Jewels().size(), 3u);  // a fresh set at the markers
}

TEST_F(SafeTest, ASafeWithoutJewelsStillOpensAndReports) {
    for (JewelInSafePlace* p : safe->Owner().GetComponentsInChildren<JewelInSafePlace>(true)) scene->DestroyNow(&p->Owner());
    Frame();
    EXPECT_TRUE(safe->Jewels().empty());
    Manager::FinishRound();
    Frames(static_cast<int>((0.75 + 1.0) / dt) + 3);
    EXPECT_EQ(Lines("AllJewelFromSafeCollect").size(), 1u);
    manager->NextRound();  // a second fill: still one warning naming the safe
    Frame();
    int named = 0;
    for (const std::string& l : scene->GetLog().Recent())
        named += l.find("\"Safe\" has no jewel places") != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
}

// A marker whose type the catalogue lacks is skipped with one warning that names it; the rest of
// the safe fills and the win still lets the hand retract.
TEST_F(SafeTest, AMarkerWithoutATemplateIsSkippedAndNamed) {
    auto& data = keeper->data->jewels;
    data.erase(std::remove_if(data.begin(), data.end(), [](const JewelDataItem& i) { return i.type == JewelType::clock; }),
               data.end());
    Frame();
    EXPECT_EQ(safe->Jewels().size(), 2u);
    int named = 0;
    for (const std::string& l : scene->GetLog().Recent()) named += l.find("\"Marker1\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
    Manager::FinishRound();
    Frames(static_cast<int>((0.75 + 0.06 + 1.0) / dt) + 4);
    EXPECT_EQ(Lines("AllJewelFromSafeCollect").size(), 1u);
}

}  // namespace
}  // namespace lootline::test
