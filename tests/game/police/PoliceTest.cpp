// The officer: noticing the hand at exactly its range and only with a free line of sight, chasing
// behind walls, the arrest at exactly its range, giving up, freezing at the round's end and the
// restart, and its trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/flow/Manager.h"
#include "game/police/PoliceController.h"
#include "tests/support/TraceLines.h"

namespace lootline::test {
namespace {

class PoliceTest : public ::testing::Test {
protected:
    PoliceTest() {
        Application::Get().Reset();
        scene->GetTrace().Capture(true);
        SceneObject& handObject = scene->CreateObject("Hand");
        handObject.Xform().SetPosition({0, 1, -20});
        auto& sphere = handObject.AddComponent<SphereCollider>();
        sphere.radius = 0.2f;
        sphere.isTrigger = true;
        hand = &handObject.AddComponent<HandController>();
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
        manager->hand = hand;
        SceneObject& o = scene->CreateObject("Officer");
        o.Xform().SetPosition({0, 0, 0});
        o.Xform().SetEuler({0, 180, 0});
        agent = &o.AddComponent<NavAgent>();
        animator = &o.AddComponent<Animator>();
        officer = &o.AddComponent<PoliceController>();
        officer->thisGameObject = &o;
        officer->thisAnimator = animator;
        officer->showDistance = 5;
        officer->arestDistance = 1;
        Frame();  // first frames: the officer takes the hand; the manager starts a round
        hand->ActivateHand(true);  // the hand hides itself at a round start until the thief's arm shows it
    }
    ~PoliceTest() override {
        scene.reset();
        Application::Get().Reset();
    }
    // The hand at ground distance d in front of the officer (along +z), at height 1.
    void HandAt(float d, float x = 0) { hand->Xform().SetPosition({x, 1, officer->Xform().Position().z + d}); }
    void Frame() { scene->Frame(1.0f / 120); }
    std::vector<std::string> States() const {
        std::vector<std::string> out;
        for (const Json& j : scene->GetTrace().Captured())
            if (j.value("event", "") == "officerState") out.push_back(j.value("state", ""));
        return out;
    }
    int Count(const std::string& event) const { return static_cast<int>(TraceCount(scene->GetTrace(), event)); }
    SceneObject& AddWall(Vec3 at) {
        SceneObject& w = scene->CreateObject("Wall");
        w.Xform().SetPosition(at);
        w.AddComponent<BoxCollider>().size = PositiveVec3(Vec3(2, 3, 0.5f));
        return w;
    }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    HandController* hand = nullptr;
    Manager* manager = nullptr;
    NavAgent* agent = nullptr;
    Animator* animator = nullptr;
    PoliceController* officer = nullptr;
};

TEST_F(PoliceTest, AnIdleOfficerNoticesTheHandUpToExactlyItsRange) {
    EXPECT_TRUE(agent->stopped);
    struct Case {
        float distance;
        PoliceState expected;
    } cases[] = {{5.01f, PoliceState::Idle}, {5.0f, PoliceState::Following}};
    for (const Case& c : cases) {
        officer->Restart();
        HandAt(c.distance);
        Frame();
        EXPECT_EQ(officer->CurrentState(), c.expected) << c.distance;
    }
    EXPECT_FALSE(agent->stopped);
    EXPECT_EQ(States(), (std::vector<std::string>{"Following"}));
}

TEST_F(PoliceTest, AHandHiddenBehindAWallIsNotNoticed) {
    AddWall({0, 1, 2});
    HandAt(4);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Idle);
    HandAt(4, 3);  // beside the wall: seen
    Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Following);
}

TEST_F(PoliceTest, AChaseGoesOnBehindWallsUntilTheHandIsOutOfRange) {
    HandAt(4);
    Frame();
    ASSERT_EQ(officer->CurrentState(), PoliceState::Following);
    AddWall({0, 1, 2});
    HandAt(5);  // exactly at the range, hidden: still chased
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Following);
    HandAt(5.05f);
    Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Idle);
    EXPECT_TRUE(agent->stopped);
}

// Noticed within the arrest range: one frame following, the arrest on the next; exactly at the
// range counts. The arrest loses the round once, and the officer reads Following while the loss
// is being handled.
TEST_F(PoliceTest, ArrestAtExactlyItsRangeLosesTheRoundOnce) {
    struct Probe : Component {
        PoliceController* officer = nullptr;
        PoliceState seen = PoliceState::Idle;
        Subscriptions subscriptions;
        void OnStart() override { subscriptions.Add<&Probe::Lost>(Round::Of(*this).OnGameOver, this); }
        void Lost() { seen = officer->CurrentState(); }
    };
    Probe& probe = scene->CreateObject("Probe").AddComponent<Probe>();
    probe.officer = officer;
    Frame();
    HandAt(1);
    Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Following);
    Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Arest);
    EXPECT_EQ(probe.seen, PoliceState::Following);
    EXPECT_FALSE(officer->IsEnabled());
    EXPECT_TRUE(agent->stopped);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Count("GameOver"), 1);
    EXPECT_EQ(States(), (std::vector<std::string>{"Following", "Arest"}));
}

TEST_F(PoliceTest, TheRoundsEndFreezesTheOfficerAndTheNextStartPutsItBack) {
    HandAt(4);
    Frame();
    officer->Xform().SetPosition({0.5f, 0, 1.5f});  // as if it had walked
    Manager::FinishRound();
    EXPECT_FALSE(officer->IsEnabled());
    HandAt(20);
    Frame();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Following);  // frozen as it was
    EXPECT_EQ(officer->Xform().Position(), Vec3(0.5f, 0, 1.5f));
    manager->NextRound();
    EXPECT_EQ(officer->CurrentState(), PoliceState::Idle);
    EXPECT_TRUE(officer->IsEnabled());
    EXPECT_EQ(officer->Xform().Position(), Vec3(0, 0, 0));
    EXPECT_NEAR(officer->Xform().Euler().y, 180, 1e-3f);
}

TEST_F(PoliceTest, RestartingAnIdleOfficerSendsNoTrigger) {
    officer->Restart();
    EXPECT_FALSE(animator->IsTriggerSet("Idle"));
    EXPECT_TRUE(States().empty());
}

TEST_F(PoliceTest, AnOfficerWithoutAgentOrAnimatorStillWatchesAndIsNamedOnce) {
    SceneObject& o = scene->CreateObject("Bare");
    o.Xform().SetPosition({10, 0, 0});
    auto& bare = o.AddComponent<PoliceController>();
    bare.thisGameObject = &o;
    bare.showDistance = 3;
    bare.arestDistance = 1;
    Frame();
    int warnings = 0;
    for (const std::string& l : scene->GetLog().Recent()) warnings += l.find("\"Bare\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    hand->Xform().SetPosition({10, 1, 2});
    Frame();
    EXPECT_EQ(bare.CurrentState(), PoliceState::Following);
}

}  // namespace
}  // namespace lootline::test
