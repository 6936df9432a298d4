// Two game scenes in one process: each has its own round (events, flag, borders, manager and
// singletons), the statics reach the round of the scene whose frame runs or else the one current
// last, and a round that goes hands over to the one current before it.
#include <gmock/gmock.h>

#include "FlowFixture.h"
#include "game/loot/JewelManager.h"
#include "game/publisher/KTSDKEventHandler.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One game scene: a manager, a publisher, a loot keeper and a subscriber.
struct Game {
    explicit Game(const std::string& label) {
        scene->SetStore(&store);
        scene->GetTrace().Capture(true);
        scene->CreateObject("Publisher").AddComponent<Orvex::KTManager>();
        jewels = &scene->CreateObject("Jewels").AddComponent<JewelManager>();
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
        manager->levelData = MakeCatalogue(2);
        auto& s = scene->CreateObject(label).AddComponent<RecordingSubscriber>();
        s.label = label;
        s.calls = &calls;
    }
    Round& GetRound() { return scene->Service<Round>(); }
    void Frame() { scene->Frame(1.0f / 120); }
    size_t Count(const std::string& event) const { return TraceCount(scene->GetTrace(), event); }

    MemoryStore store;
    std::vector<std::string> calls;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Manager* manager = nullptr;
    JewelManager* jewels = nullptr;
};

TEST(TwoScenes, EachSceneHasItsOwnRoundAndTheStaticsFollowTheFrame) {
    Game a("A");
    Game b("B");  // created second: b's round is current
    EXPECT_EQ(Round::Current(), &b.GetRound());
    // Each scene keeps its own singletons: neither loot keeper nor manager is a duplicate.
    EXPECT_EQ(a.GetRound().Instance<JewelManager>(), a.jewels);
    EXPECT_EQ(b.GetRound().Instance<JewelManager>(), b.jewels);
    EXPECT_NE(a.GetRound().Host(), nullptr);
    EXPECT_NE(b.GetRound().Host(), nullptr);

    a.Frame();  // a's round becomes current at the start of its frame
    EXPECT_EQ(Round::Current(), &a.GetRound());
    EXPECT_EQ(JewelManager::Instance(), a.jewels);
    EXPECT_THAT(a.calls, ElementsAre("A.GameStart"));
    EXPECT_THAT(b.calls, IsEmpty());
    EXPECT_TRUE(a.GetRound().startRoundClicked);
    EXPECT_FALSE(b.GetRound().startRoundClicked);

    b.Frame();
    EXPECT_EQ(JewelManager::Instance(), b.jewels);
    Manager::GameOver();  // b's round: only b's subscriber, flag and publisher hear it
    EXPECT_THAT(b.calls, ElementsAre("B.GameStart", "B.GameOver"));
    EXPECT_THAT(a.calls, ElementsAre("A.GameStart"));
    EXPECT_FALSE(b.GetRound().startRoundClicked);
    EXPECT_TRUE(a.GetRound().startRoundClicked);
    EXPECT_EQ(b.Count("OnGameFinished"), 1u);
    EXPECT_EQ(a.Count("OnGameFinished"), 0u);

    // Borders live in the round too.
    a.GetRound().leftBorder = -5;
    EXPECT_EQ(Manager::LeftBorder(), -3);  // b is current
    a.Frame();
    EXPECT_EQ(Manager::LeftBorder(), -5);

    // A manager operation called from outside any frame acts on its own round, whichever is
    // current: a's win is stored in a's store only.
    b.manager->NextRound();
    Manager::FinishRound();  // a is current
    EXPECT_EQ(a.store.GetInt("LevelIndex", -1), 1);
    EXPECT_FALSE(b.store.HasKey("LevelIndex"));
    EXPECT_THAT(b.calls, ElementsAre("B.GameStart", "B.GameOver", "B.GameStart"));
    EXPECT_THAT(a.calls, ElementsAre("A.GameStart", "A.EndRound"));
}

TEST(TwoScenes, FirstFrameStepsOfASceneReachItsOwnRound) {
    Game a("A");
    a.Frame();
    Game b("B");
    a.Frame();  // a current again before b's first frame
    // b's stand-alone start report comes from a first-frame step, through the publisher's statics.
    b.scene->CreateObject("Hooks").AddComponent<KTSDKEventHandler>();
    b.Frame();
    EXPECT_EQ(b.Count("OnGameStarted"), 2u);  // the handler's and b's manager's
    EXPECT_EQ(a.Count("OnGameStarted"), 1u);  // a's manager's only
}

TEST(TwoScenes, WhenTheCurrentRoundGoesTheOneBeforeItTakesOver) {
    Game a("A");
    a.Frame();
    {
        Game b("B");
        b.Frame();
        EXPECT_EQ(Round::Current(), &b.GetRound());
        b.scene.reset();
        EXPECT_EQ(Round::Current(), &a.GetRound());
    }
    EXPECT_TRUE(Manager::StartRoundClicked());
    Manager::GameOver();
    EXPECT_THAT(a.calls, ElementsAre("A.GameStart", "A.GameOver"));
    a.scene.reset();
    // No round left: the statics answer their fallbacks and do nothing.
    EXPECT_EQ(Round::Current(), nullptr);
    EXPECT_FALSE(Manager::StartRoundClicked());
    EXPECT_EQ(Manager::RightBorder(), 3);
    Manager::GameOver();
    Manager::StartHide();
}

}  // namespace
}  // namespace lootline::test
