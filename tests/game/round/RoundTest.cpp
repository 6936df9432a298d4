// The round on its own: singleton and manager registration, and what the statics do with a host
// that is not the game's manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/round/Round.h"

namespace lootline {
namespace {

struct Keeper : Component {};

struct Reporter : Component, RoundPublisher {
    std::vector<std::string>* log = nullptr;
    void ReportGameStarted(int32_t level) override { log->push_back("started " + std::to_string(level)); }
    void ReportGameFinished(bool won, float) override { log->push_back(won ? "won" : "lost"); }
};

// A host that writes down what reaches it.
struct FakeHost : Component, RoundHost {
    std::vector<std::string>* log = nullptr;
    void Note(const char* what) { log->push_back(what); }
    HandController* Hand() override { return nullptr; }
    Vec3 PlacePosition() override { return Vec3(1, 2, 3); }
    Vec3 GetStartPointPosition() override { return Vec3(0); }
    Vec3 GetStartPointDirection() override { return Vec3(1, 0, 0); }
    SceneObject* GetCurrentPath() override { return &Owner(); }
    std::shared_ptr<Template> GetHandscuffsPrefab() override { return nullptr; }
    void GameOver() override { Note("GameOver"); }
    void FinishRound() override { Note("FinishRound"); }
    void StartHide() override { Note("StartHide"); }
    void ThiefHandForward() override { Note("ThiefHandForward"); }
    void CameraAnimStartComplete() override { Note("CameraAnimStartComplete"); }
    void CameraHasBringCloserGameOver() override { Note("CameraHasBringCloserGameOver"); }
    void AllJewelFromSafeCollect() override { Note("AllJewelFromSafeCollect"); }
    void HandIsReturn() override { Note("HandIsReturn"); }
    void CameraIsMoving() override { Note("CameraIsMoving"); }
    void ArrowHasUp() override { Note("ArrowHasUp"); }
    void AllJewelInScene() override { Note("AllJewelInScene"); }
};

struct Listener : Component {
    std::vector<std::string>* log = nullptr;
    Subscriptions subscriptions;
    void OnStart() override {
        Round& round = Round::Of(*this);
        subscriptions.Add<&Listener::Lost>(round.OnGameOver, this);
        subscriptions.Add<&Listener::Won>(round.OnEndRound, this);
    }
    void Lost() { log->push_back("heard GameOver"); }
    void Won() { log->push_back("heard EndRound"); }
};

TEST(Round, SingletonsFirstLiveOneWinsUntilItGoes) {
    Scene scene;
    Round& round = scene.Service<Round>();
    Keeper& a = scene.CreateObject("a").AddComponent<Keeper>();
    Keeper& b = scene.CreateObject("b").AddComponent<Keeper>();
    EXPECT_EQ(round.Instance<Keeper>(), nullptr);
    EXPECT_TRUE(round.Register(a));
    EXPECT_TRUE(round.Register(a));   // the same one again
    EXPECT_FALSE(round.Register(b));  // another live one
    round.Unregister(b);              // not the registered one: nothing
    EXPECT_EQ(round.Instance<Keeper>(), &a);
    EXPECT_EQ(Round::CurrentInstance<Keeper>(), &a);
    scene.DestroyNow(&a.Owner());  // gone without unregistering: counts as none
    EXPECT_EQ(round.Instance<Keeper>(), nullptr);
    EXPECT_TRUE(round.Register(b));
    round.Unregister(b);
    EXPECT_EQ(round.Instance<Keeper>(), nullptr);

    // Registered under an interface it implements: alive as long as its component.
    std::vector<std::string> log;
    Reporter& r = scene.CreateObject("r").AddComponent<Reporter>();
    r.log = &log;
    EXPECT_TRUE(round.Register<RoundPublisher>(r));
    EXPECT_EQ(round.Instance<RoundPublisher>(), &r);
    scene.DestroyNow(&r.Owner());
    EXPECT_EQ(round.Instance<RoundPublisher>(), nullptr);
}

TEST(Round, StaticsReachTheRegisteredHostAndFallBackWithoutOne) {
    Scene scene;
    Round& round = scene.Service<Round>();
    std::vector<std::string> log;
    auto& listener = scene.CreateObject("listener").AddComponent<Listener>();
    listener.log = &log;
    auto& reporter = scene.CreateObject("publisher").AddComponent<Reporter>();
    reporter.log = &log;
    round.Register<RoundPublisher>(reporter);
    scene.Frame(1.0f / 120);

    // Without a host: accessors answer their fallbacks, reports do nothing, round ends still
    // report, clear the flag and raise.
    EXPECT_EQ(Round::PlacePosition(), Vec3(0));
    EXPECT_EQ(Round::GetStartPointPosition(), Vec3(0, 3.5f, -12));
    EXPECT_EQ(Round::GetStartPointDirection(), Vec3(0, 0, 1));
    EXPECT_EQ(Round::GetCurrentPath(), nullptr);
    round.startRoundClicked = true;
    Round::CameraIsMoving();
    Round::GameOver();
    EXPECT_FALSE(Round::StartRoundClicked());
    round.startRoundClicked = true;
    Round::FinishRound();
    EXPECT_FALSE(Round::StartRoundClicked());
    EXPECT_EQ(log, (std::vector<std::string>{"lost", "heard GameOver", "won", "heard EndRound"}));

    // With a host: everything goes to it, and only one host at a time.
    log.clear();
    FakeHost& host = scene.CreateObject("host").AddComponent<FakeHost>();
    host.log = &log;
    FakeHost& second = scene.CreateObject("second").AddComponent<FakeHost>();
    EXPECT_TRUE(round.RegisterHost(host, host));
    EXPECT_FALSE(round.RegisterHost(second, second));
    EXPECT_EQ(round.Host(), &host);
    EXPECT_EQ(Round::PlacePosition(), Vec3(1, 2, 3));
    EXPECT_EQ(Round::GetCurrentPath(), &host.Owner());
    Round::GameOver();
    Round::FinishRound();
    Round::StartHide();
    Round::ThiefHandForward();
    Round::CameraAnimStartComplete();
    Round::CameraHasBringCloserGameOver();
    Round::AllJewelFromSafeCollect();
    Round::HandIsReturn();
    Round::CameraIsMoving();
    Round::ArrowHasUp();
    Round::AllJewelInScene();
    EXPECT_EQ(log, (std::vector<std::string>{"GameOver", "FinishRound", "StartHide", "ThiefHandForward",
                                             "CameraAnimStartComplete", "CameraHasBringCloserGameOver",
                                             "AllJewelFromSafeCollect", "HandIsReturn", "CameraIsMoving",
                                             "ArrowHasUp", "AllJewelInScene"}));

    // A destroyed host counts as none; then another may register.
    scene.DestroyNow(&host.Owner());
    EXPECT_EQ(round.Host(), nullptr);
    EXPECT_EQ(Round::GetStartPointDirection(), Vec3(0, 0, 1));
    EXPECT_TRUE(round.RegisterHost(second, second));
    round.UnregisterHost(second);
    EXPECT_EQ(round.Host(), nullptr);
}

}  // namespace
}  // namespace lootline
