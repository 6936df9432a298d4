// The publisher stand-in, the stand-alone start and finish reports, the start-up frame settings,
// and the answers the manager's static operations give when there is no manager.
#include <gmock/gmock.h>

#include "FlowFixture.h"
#include "game/Register.h"
#include "game/flow/GameSettings.h"
#include "game/publisher/KTSDKEventHandler.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;

TEST(GameSettingsHook, FixesTheFramePacingBeforeTheFirstSceneLoads) {
    RegisterGameTypes();
    // The Application is one object for the whole process. It is reset before the check so that no
    // other test can have set these values, and again afterwards so that they do not reach the
    // next test.
    Application& app = Application::Get();
    app.Reset();
    app.RunBeforeSceneLoad();  // what the app does before loading the first scene
    EXPECT_EQ(app.TargetFrameRate(), 120);
    EXPECT_EQ(app.VSyncCount(), 0);
    app.Reset();
}

TEST_F(FlowTest, PublisherRecordsEachCallAsItComes) {
    AddPublisher();
    // No frame has run yet: the static calls find the publisher as soon as its component has been
    // added.
    Orvex::KTManager::OnGameStarted(3);
    Orvex::KTManager::OnGameStarted(3);  // repeated, unpaired: recorded as they come
    Orvex::KTManager::OnGameFinished(false, 2.5f);
    const auto& lines = scene->GetTrace().Captured();
    // With no frame run and no manager in the scene, the publisher's lines are the whole trace.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "OnGameStarted");
    EXPECT_EQ(lines[0]["level"], 3);
    EXPECT_EQ(lines[2]["event"], "OnGameFinished");
    EXPECT_EQ(lines[2]["levelComplete"], false);
    // 2.5 is exact both as a float and as a double, so plain equality holds after the conversion.
    EXPECT_EQ(lines[2]["score"], 2.5);
}

TEST_F(FlowTest, PublisherCallsWithoutAnInstanceDoNothing) {
    Orvex::KTManager::OnGameStarted(1);
    Orvex::KTManager::OnGameFinished(true, 0);
    // Covers the second way to have no instance: one that existed and was destroyed. Instance()
    // must then be null, not a pointer to the old component.
    auto& kt = AddPublisher();
    scene->DestroyNow(&kt.Owner());
    Orvex::KTManager::OnGameStarted(1);
    EXPECT_EQ(Orvex::KTManager::Instance(), nullptr);
    EXPECT_TRUE(scene->GetTrace().Captured().empty());
}

TEST_F(FlowTest, SecondPublisherDestroysItself) {
    auto& first = AddPublisher();
    // The second component is gone by the end of its first frame, together with its object, and
    // Instance() must still give the first.
    Ref<SceneObject> second(AddPublisher().Owner());
    Frame();
    EXPECT_FALSE(second);
    EXPECT_EQ(Orvex::KTManager::Instance(), &first);
}

// ---- KTSDKEventHandler ----

struct QuitCase {
    const char* name;
    int wins;    // rounds won before the quit
    bool lost;   // the last round was lost
    bool mid;    // quit in the middle of a round
};

// Joins the scene fixture with a QuitCase that says how far the game has come when it is closed.
class QuitReport : public FlowTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitReport, AlwaysReportsAFinishedLevelWithScoreZero) {
    const QuitCase& c = GetParam();
    AddPublisher();
    scene->CreateObject("Hooks").AddComponent<KTSDKEventHandler>();
    Manager& m = AddManager();
    Frame();
    for (int i = 0; i < c.wins; ++i) {
        Manager::FinishRound();
        // NextRound starts the following round at once, so after any number of wins a round is
        // running and `mid` is true.
        m.NextRound();
    }
    if (c.lost) Manager::GameOver();
    // Makes sure that the case has reached the state it names before the quit is sent.
    EXPECT_EQ(Manager::StartRoundClicked(), c.mid);
    // Rounds that ended earlier have left lines of their own, two in AfterTwoWins, so the test
    // looks for exactly one more. That last line says completed with score 0 even after a loss.
    const size_t before = Lines("OnGameFinished").size();
    scene->NotifyQuit();
    const auto finished = Lines("OnGameFinished");
    ASSERT_EQ(finished.size(), before + 1);
    EXPECT_EQ(finished.back()["levelComplete"], true);
    EXPECT_EQ(finished.back()["score"], 0.0);
    // Still one after two wins, so the ends of rounds do not log this text; it comes with the
    // quit.
    EXPECT_EQ(LogCount("Finish"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitReport,
                         ::testing::Values(QuitCase{"MidRound", 0, false, true}, QuitCase{"AfterALoss", 0, true, false},
                                           QuitCase{"AfterTwoWins", 2, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, HandlerAndManagerBothReportTheStart) {
    store.SetInt("LevelIndex", 6);
    AddPublisher();
    AddManager();
    scene->CreateObject("Hooks").AddComponent<KTSDKEventHandler>();
    Frame();
    std::vector<int> levels;
    for (const Json& j : Lines("OnGameStarted")) levels.push_back(j["level"].get<int>());
    // The handler is added after the manager and yet reports first, because the manager's first
    // frame comes after that of the other components.
    EXPECT_THAT(levels, ElementsAre(1, 6));  // the handler's 1, then the stored index from 0
    EXPECT_EQ(LogCount("Start"), 1);
}

// ---- no manager ----

TEST_F(FlowTest, WithoutAManagerTheAccessorsAnswerTheirFallbacks) {
    // The accessors are static and can be called in a scene that has no manager. Objects come back
    // as null, while positions, directions and borders come back as fixed values that a caller can
    // go on computing with.
    EXPECT_EQ(Manager::Hand(), nullptr);
    EXPECT_EQ(Manager::GetHand(), nullptr);
    EXPECT_EQ(Manager::PlacePosition(), Vec3(0));
    EXPECT_EQ(Manager::GetStartPointPosition(), Vec3(0, 3.5f, -12));
    EXPECT_EQ(Manager::GetStartPointDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(Manager::GetCurrentPath(), nullptr);
    EXPECT_EQ(Manager::GetHandscuffsPrefab(), nullptr);
    EXPECT_EQ(Manager::LeftBorder(), -3);
    EXPECT_EQ(Manager::RightBorder(), 3);
}

TEST_F(FlowTest, WithoutAManagerReportsDoNothingButRoundEndsStillReportAndRaise) {
    AddPublisher();
    AddSubscriber("A");
    // The subscriber hooks into the events on its first frame; without this, `calls` would stay
    // empty below.
    Frame();
    Manager::StartHide();
    Manager::ThiefHandForward();
    Manager::CameraAnimStartComplete();
    Manager::CameraHasBringCloserGameOver();
    Manager::AllJewelFromSafeCollect();
    Manager::HandIsReturn();
    Manager::CameraIsMoving();
    Manager::ArrowHasUp();
    Manager::AllJewelInScene();
    EXPECT_TRUE(scene->GetTrace().Captured().empty());
    Manager::GameOver();
    Manager::FinishRound();
    // The events belong to the round and not to the manager, so they reach their subscribers
    // without one. The publisher is told of both round ends as well.
    EXPECT_THAT(calls, ElementsAre("A.GameOver", "A.EndRound"));
    EXPECT_THAT(Events({"OnGameFinished"}), ElementsAre("OnGameFinished", "OnGameFinished"));
    // The two are the publisher and subscriber A.
    EXPECT_EQ(scene->ObjectCount(), 2u);  // no arrow, nothing else created
}

}  // namespace
}  // namespace lootline::test
