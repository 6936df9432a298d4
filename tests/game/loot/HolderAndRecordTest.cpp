// The holder's slots and loss, the loot keeper's record, retry and finish display, and the score
// arrow's rise and count.
#include "LootFixture.h"
#include "engine/render/Text3D.h"
#include "game/loot/ArrowController.h"

namespace lootline::test {
namespace {

class HolderTest : public LootTest {
protected:
    // n jewels straight into the holder, as the hand passes them; returns them in order.
    std::vector<JewelController*> Hold(int n) {
        std::vector<JewelController*> out;
        for (int i = 0; i < n; ++i) {
            JewelController* j = scene->Spawn(*keeper->data->GetJewelInScene(JewelType::clock));
            j->inMapScene = false;
            holder->AddJewel(j, false);
            out.push_back(j);
        }
        return out;
    }
};

TEST_F(HolderTest, SlotsFollowThePlaceAndStackAlongItsForwardAxis) {
    Frame();
    // With none held the last position is the start point.
    EXPECT_EQ(holder->GetLastJewelWorldPosition(), holder->GetStartPoint());
    EXPECT_EQ(holder->GetLastJewelLocalPosition(), Vec3(0));
    // The place sits off the holder's origin and turned by 90° about y: slots run along world +x.
    holder->place->Xform().SetLocalPosition({0, 0.5f, 0});
    holder->place->Xform().SetLocalEuler({0, 90, 0});
    const std::vector<JewelController*> held = Hold(3);
    Frames(40);
    ExpectNear(holder->GetStartPoint(), {1, 1.5f, 20});
    ExpectNear(holder->GetLastJewelWorldPosition(), {1 + 0.6f, 1.5f, 20});
    ExpectNear(holder->GetCurrentJewelLocalPosition(), {0, 0, 0.6f});
    ExpectNear(holder->GetNextJewelLocalPosition(), {0, 0, 0.9f});
    // The target is place-local, applied below the holder: the newest at (0, 0, 2 × 0.3).
    ExpectNear(held[2]->Xform().LocalPosition(), {0, 0, 0.6f});
    // A negative spacing stacks against the forward axis.
    holder->distanceBetweenJewels = -0.3f;
    ExpectNear(holder->GetLastJewelWorldPosition(), {1 - 0.6f, 1.5f, 20});
}

TEST_F(HolderTest, ALossRemovesTheJewelsNewestFirstOneEveryThirdFrame) {
    Frame();
    const std::vector<JewelController*> held = Hold(5);
    Manager::GameOver();  // the newest goes at once
    std::vector<int> goneAt(5, -1);
    for (int f = 0; f <= 15; ++f) {
        for (size_t i = 0; i < held.size(); ++i)
            if (goneAt[i] < 0 && !held[i]->Owner().ActiveSelf()) goneAt[i] = f;
        Frame();
    }
    EXPECT_EQ(goneAt, (std::vector<int>{12, 9, 6, 3, 0}));
    EXPECT_EQ(holder->GetCurrentJewelInHand(), 5);  // still listed until the next round start
    manager->RestartRound();
    EXPECT_EQ(holder->GetCurrentJewelInHand(), 0);
    Frame();
    EXPECT_EQ(scene->FindAll<JewelController>(true).size(), 0u);
}

// A second keeper no longer takes its whole object with it: it stays, holds no role and records
// nothing, and the clash is warned about once with both objects named.
TEST_F(LootTest, ASecondKeeperIsLeftInertAndTheFirstKeepsItsRecords) {
    Frame();
    JewelManager::AddJewel(JewelType::clock, {1, 2, 3}, nullptr);
    auto& second = scene->CreateObject("SecondLoot").AddComponent<JewelManager>();
    Frame();
    EXPECT_NE(scene->FindObject("SecondLoot"), nullptr);
    EXPECT_EQ(JewelManager::Instance(), keeper);
    JewelManager::AddJewel(JewelType::money, {0, 0, 1}, nullptr);
    EXPECT_EQ(keeper->jewels.size(), 2u);
    EXPECT_TRUE(second.jewels.empty());
    int warned = 0;
    for (const std::string& l : scene->GetLog().Recent())
        warned += l.find("a second JewelManager (on \"SecondLoot\")") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warned, 1);
}

// Three jewels picked up in the level (one of them flew to the screen): the retry puts exactly
// those back, at their recorded places and below their recorded parents; the round start that
// follows empties the record.
TEST_F(LootTest, ARetryPutsTheTakenJewelsBack) {
    SceneObject& level = scene->CreateObject("Level");
    JewelController& a = AddJewel(JewelType::money, {-1, 0, 5}, &level.Xform());
    JewelController& b = AddJewel(JewelType::clock, {0, 0, 9}, &level.Xform());
    JewelController& c = AddJewel(JewelType::brilliant, {1, 0, 12}, &level.Xform());
    AddJewel(JewelType::clock, {2, 0, 14}, &level.Xform());  // never touched
    Frames(3);
    std::vector<Vec3> at;
    for (JewelController* j : {&a, &b, &c}) {
        j->Collect(false);
        at.push_back(keeper->jewels.back().startPosition);
    }
    Frames(80);  // the money jewel has flown away and gone
    Manager::GameOver();
    const size_t before = level.GetComponentsInChildren<JewelController>(true).size();
    manager->RestartRound();
    EXPECT_TRUE(keeper->jewels.empty());  // the round start cleared the record
    const auto under = level.GetComponentsInChildren<JewelController>(true);
    ASSERT_EQ(under.size(), before + 3);
    for (size_t i = 0; i < 3; ++i) {
        JewelController* copy = under[under.size() - 3 + i];
        EXPECT_EQ(copy->type, (std::vector<JewelType>{JewelType::money, JewelType::clock, JewelType::brilliant})[i]);
        ExpectNear(copy->Xform().Position(), at[i]);
    }
    Frame();  // their first frame puts them back on the floor
    EXPECT_FLOAT_EQ(under.back()->Xform().Position().y, 0);
}

// 4 records, animTime 2: the first at once, then after 0.5, 1 and 1.5 s, the report after 2 s.
TEST_F(LootTest, TheFinishDisplaySpreadsItsJewelsOverItsTime) {
    Frame();
    for (int i = 0; i < 4; ++i) JewelManager::AddJewel(JewelType::clock, {0, 0, 0}, nullptr);
    const double begin = scene->Clock().time;
    JewelManager::ShowJewelInFinish();
    EXPECT_EQ(keeper->inFinishJewel.size(), 1u);
    std::vector<double> createdAt{0};
    double reported = -1;
    for (int i = 0; i < 400 && reported < 0; ++i) {
        Frame();
        if (keeper->inFinishJewel.size() > createdAt.size()) createdAt.push_back(scene->Clock().time - begin);
        if (!Lines("AllJewelInScene").empty()) reported = scene->Clock().time - begin;
    }
    ASSERT_EQ(createdAt.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_NEAR(createdAt[i], 0.5 * static_cast<double>(i), dt + 1e-6);
    EXPECT_NEAR(reported, 2.0, dt + 1e-6);
    for (const auto& j : keeper->inFinishJewel) EXPECT_EQ(j->Xform().Parent(), &keeper->Xform());
    // A second display in the same round adds a second set; the next round start removes both.
    JewelManager::ShowJewelInFinish();
    Frames(300);
    EXPECT_EQ(keeper->inFinishJewel.size(), 8u);
    Manager::FinishRound();
    manager->NextRound();
    Frame();
    EXPECT_TRUE(keeper->inFinishJewel.empty());
    EXPECT_EQ(scene->FindAll<JewelController>().size(), 0u);
}

class ArrowTest : public HolderTest {
protected:
    // An arrow at the holder's start point, as the manager creates it.
    ArrowController& AddArrow(float cost, float animTime) {
        SceneObject& o = scene->CreateObject("Arrow");
        o.Xform().SetPosition(holder->GetStartPoint() + Vec3(0, 5, 0));
        auto& arrow = o.AddComponent<ArrowController>();
        arrow.arrow = &o;
        SceneObject& text = scene->CreateObject("Value", &o.Xform());
        arrow.textObject = &text.AddComponent<Text3D>();
        arrow.textObject->SetText("template");
        arrow.jewelCost = cost;
        arrow.animTime = animTime;
        return arrow;
    }
    // Frames until ArrowHasUp; the seconds it took from the arrow's first frame.
    double RunToReport(ArrowController& arrow, float& peak) {
        Frame();  // the arrow's first frame
        const double begin = scene->Clock().time;
        peak = -1e9f;
        const size_t reports = Lines("ArrowHasUp").size();
        for (int i = 0; i < 2000; ++i) {
            if (Lines("ArrowHasUp").size() > reports) return scene->Clock().time - begin;
            Frame();
            peak = std::max(peak, arrow.Xform().Position().y);
        }
        return -1;
    }
};

TEST_F(ArrowTest, TenJewelsOfFifteenRiseByTheStackAndCountToOneHundredFifty) {
    Frame();
    Hold(10);
    ArrowController& arrow = AddArrow(15, 1);
    float peak = 0;
    const double took = RunToReport(arrow, peak);
    EXPECT_NEAR(took, 0.5 + 1 + 0.5, 2 * dt);
    EXPECT_NEAR(peak, 1 + 0.3f * 9 + 0.25f, 1e-4f);  // from the holder's own height
    EXPECT_EQ(arrow.textObject->Text(), "150");
    EXPECT_EQ(Lines("arrowValue").back()["value"], 150);
}

TEST_F(ArrowTest, NoJewelRisesAQuarterAndCountsToZero) {
    Frame();
    ArrowController& arrow = AddArrow(15, 0.5f);
    float peak = 0;
    EXPECT_GT(RunToReport(arrow, peak), 0);
    EXPECT_NEAR(peak, 1.25f, 1e-4f);
    EXPECT_EQ(arrow.textObject->Text(), "0");
}

TEST_F(ArrowTest, ShownValuesAreTruncatedAndFollowTheCurveAboveOne) {
    Frame();
    Hold(2);
    ArrowController& arrow = AddArrow(74.95f, 0.5f);  // 149.9 in all
    arrow.animCurve = Curve::Constant(1);
    float peak = 0;
    RunToReport(arrow, peak);
    EXPECT_EQ(arrow.textObject->Text(), "149");
    // 0.7 × 10 is 7 in single precision (6.9999999 with more digits): the value shown is 7.
    ArrowController& seven = AddArrow(5, 0.5f);
    seven.animCurve = Curve::Constant(0.7f);
    RunToReport(seven, peak);
    EXPECT_EQ(seven.textObject->Text(), "7");
    ArrowController& over = AddArrow(10, 0.5f);
    over.animCurve = Curve::Linear(0, 2);
    RunToReport(over, peak);
    EXPECT_EQ(over.textObject->Text(), "40");
    EXPECT_NEAR(peak, 1 + 2 * (0.3f + 0.25f), 1e-4f);
}

TEST_F(ArrowTest, ARoundStartDuringTheRiseRemovesTheArrowWithoutAReport) {
    Frame();
    Hold(3);
    AddArrow(15, 1);
    Frames(60);
    Manager::GameOver();
    manager->RestartRound();
    Frames(300);
    EXPECT_EQ(scene->FindObject("Arrow"), nullptr);
    EXPECT_TRUE(Lines("ArrowHasUp").empty());
}

TEST_F(ArrowTest, AnArrowWithoutTextStillRisesAndReportsAndIsNamed) {
    Frame();
    Hold(1);
    ArrowController& arrow = AddArrow(10, 0.5f);
    arrow.textObject = nullptr;
    float peak = 0;
    EXPECT_GT(RunToReport(arrow, peak), 0);
    EXPECT_NEAR(peak, 1.25f, 1e-4f);
    int named = 0;
    for (const std::string& l : scene->GetLog().Recent()) named += l.find("no 3D text") != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1);
}

}  // namespace
}  // namespace lootline::test
