// The round on its own: singleton and manager registration, and what the statics do with a host
// that is not the game's manager, with none, and with no round at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/round/Round.h"

namespace lootline {
namespace {

struct Keeper : Component {};

// Claims its role when made, as the scene's singletons do.
struct Claimer : Component {
    LOOTLINE_TYPE(Claimer)
    bool holds = false;
    void OnCreate() override { holds = Round::Of(*this).Claim(*this); }
};
void Claimer::Describe(TypeBuilder<Claimer>&) {}

struct Reporter : Component, RoundPublisher {
    std::vector<std::string>* log = nullptr;
    void ReportGameStarted(int32_t level) override { log->push_back("started " + std::to_string(level)); }
    void ReportGameFinished(bool won, float) override { log->push_back(won ? "won" : "lost"); }
};

// A host that writes down what reaches it and answers something other than the neutral values.
struct FakeHost : Component, RoundHost {
    std::vector<std::string>* log = nullptr;
    std::shared_ptr<Template> cuffs = std::make_shared<Template>();
    void Note(const char* what) { log->push_back(what); }
    // Never followed: only compared, to see that the answer came from here.
    HandController* Hand() override { return reinterpret_cast<HandController*>(this); }
    Vec3 PlacePosition() override { return Vec3(1, 2, 3); }
    Vec3 GetStartPointPosition() override { return Vec3(4, 5, 6); }
    Vec3 GetStartPointDirection() override { return Vec3(1, 0, 0); }
    SceneObject* GetCurrentPath() override { return &Owner(); }
    std::shared_ptr<Template> GetHandscuffsPrefab() override { return cuffs; }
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
    void SetLeftWall(WallController*) override { Note("SetLeftWall"); }
    void SetRightWall(WallController*) override { Note("SetRightWall"); }
    void InitLeftWall() override { Note("InitLeftWall"); }
    void InitRightWall() override { Note("InitRightWall"); }
    float GetWallWidth() override { return 2.5f; }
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

TEST(Round, AClaimKeepsTheFirstAndWarnsOnceNamingBoth) {
    Scene scene;
    std::vector<std::string> warnings;
    scene.GetLog().AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning) warnings.push_back(text);
    });
    Claimer& first = scene.CreateObject("first").AddComponent<Claimer>();
    Claimer& second = scene.CreateObject("second").AddComponent<Claimer>();
    Claimer& third = scene.CreateObject("third").AddComponent<Claimer>();
    Round& round = scene.Service<Round>();
    EXPECT_TRUE(first.holds);
    EXPECT_FALSE(second.holds);
    EXPECT_FALSE(third.holds);
    EXPECT_EQ(round.Instance<Claimer>(), &first);
    EXPECT_TRUE(second.Owner().Alive());  // left as it is, not destroyed
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("second Claimer"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"second\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"first\""), std::string::npos) << warnings[0];
    // Once the first is gone, the next claim takes the role.
    scene.DestroyNow(&first.Owner());
    EXPECT_TRUE(round.Claim(second));
    EXPECT_EQ(round.Instance<Claimer>(), &second);
}

// Without a manager the round ends still report to the publisher, clear the flag and raise their
// event: the statics on the current round, LoseRound and WinRound on their own round.
TEST(Round, WithoutAManagerTheRoundEndsStillReportClearTheFlagAndRaise) {
    Scene scene;
    Round& round = scene.Service<Round>();
    std::vector<std::string> log;
    auto& listener = scene.CreateObject("listener").AddComponent<Listener>();
    listener.log = &log;
    auto& reporter = scene.CreateObject("publisher").AddComponent<Reporter>();
    reporter.log = &log;
    round.Register<RoundPublisher>(reporter);
    scene.Frame(1.0f / 120);

    round.startRoundClicked = true;
    Round::GameOver();
    EXPECT_FALSE(round.startRoundClicked);
    round.startRoundClicked = true;
    Round::FinishRound();
    EXPECT_FALSE(round.startRoundClicked);
    EXPECT_EQ(log, (std::vector<std::string>{"lost", "heard GameOver", "won", "heard EndRound"}));

    log.clear();
    Scene other;
    other.Service<Round>().MakeCurrent();
    round.startRoundClicked = true;
    round.LoseRound();
    EXPECT_FALSE(round.startRoundClicked);
    round.WinRound();
    EXPECT_EQ(log, (std::vector<std::string>{"lost", "heard GameOver", "won", "heard EndRound"}));
}

TEST(Round, OneManagerAtATimeAndADestroyedOneCountsAsNone) {
    Scene scene;
    Round& round = scene.Service<Round>();
    std::vector<std::string> log;
    FakeHost& host = scene.CreateObject("host").AddComponent<FakeHost>();
    host.log = &log;
    FakeHost& second = scene.CreateObject("second").AddComponent<FakeHost>();
    EXPECT_TRUE(round.RegisterHost(host, host));
    EXPECT_FALSE(round.RegisterHost(second, second));
    EXPECT_EQ(round.Host(), &host);
    round.LoseRound();
    round.WinRound();
    EXPECT_EQ(log, (std::vector<std::string>{"GameOver", "FinishRound"}));

    scene.DestroyNow(&host.Owner());  // without unregistering
    EXPECT_EQ(round.Host(), nullptr);
    EXPECT_TRUE(round.RegisterHost(second, second));
    round.UnregisterHost(second);
    EXPECT_EQ(round.Host(), nullptr);
}

std::string Text(Vec3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}
std::string Text(bool some) { return some ? "some" : "none"; }

// Each static that asks the manager, what it gives with the current round's manager and what
// without: written out as text, followed by what reached the manager.
struct Forwarder {
    const char* name;
    std::function<std::string()> call;
    std::string withHost;
    std::string neutral;
};

std::string Report(void (*report)()) {
    report();
    return "";
}

// Never followed: a wall for the statics to pass on.
int gWall = 0;
WallController* const kSomeWall = reinterpret_cast<WallController*>(&gWall);

const Forwarder kForwarders[] = {
    {"Hand", [] { return Text(Round::Hand() != nullptr); }, "some", "none"},
    {"PlacePosition", [] { return Text(Round::PlacePosition()); }, "(1, 2, 3)", "(0, 0, 0)"},
    {"GetStartPointPosition", [] { return Text(Round::GetStartPointPosition()); }, "(4, 5, 6)", "(0, 3.5, -12)"},
    {"GetStartPointDirection", [] { return Text(Round::GetStartPointDirection()); }, "(1, 0, 0)", "(0, 0, 1)"},
    {"GetCurrentPath", [] { return Text(Round::GetCurrentPath() != nullptr); }, "some", "none"},
    {"GetHandscuffsPrefab", [] { return Text(Round::GetHandscuffsPrefab() != nullptr); }, "some", "none"},
    {"GetWallWidth", [] { return std::to_string(Round::GetWallWidth()); }, "2.500000", "1.000000"},
    {"SetLeftWall", [] { Round::SetLeftWall(kSomeWall); return std::string(); }, "SetLeftWall", ""},
    {"SetRightWall", [] { Round::SetRightWall(kSomeWall); return std::string(); }, "SetRightWall", ""},
    {"SetLeftWall(none)", [] { Round::SetLeftWall(nullptr); return std::string(); }, "", ""},
    {"GameOver", [] { return Report(&Round::GameOver); }, "GameOver", ""},
    {"FinishRound", [] { return Report(&Round::FinishRound); }, "FinishRound", ""},
    {"StartHide", [] { return Report(&Round::StartHide); }, "StartHide", ""},
    {"ThiefHandForward", [] { return Report(&Round::ThiefHandForward); }, "ThiefHandForward", ""},
    {"CameraAnimStartComplete", [] { return Report(&Round::CameraAnimStartComplete); }, "CameraAnimStartComplete", ""},
    {"CameraHasBringCloserGameOver", [] { return Report(&Round::CameraHasBringCloserGameOver); }, "CameraHasBringCloserGameOver", ""},
    {"AllJewelFromSafeCollect", [] { return Report(&Round::AllJewelFromSafeCollect); }, "AllJewelFromSafeCollect", ""},
    {"HandIsReturn", [] { return Report(&Round::HandIsReturn); }, "HandIsReturn", ""},
    {"CameraIsMoving", [] { return Report(&Round::CameraIsMoving); }, "CameraIsMoving", ""},
    {"ArrowHasUp", [] { return Report(&Round::ArrowHasUp); }, "ArrowHasUp", ""},
    {"AllJewelInScene", [] { return Report(&Round::AllJewelInScene); }, "AllJewelInScene", ""},
};

// The manager of the current round, not of any round: scene `a` has one, scene `b` none.
TEST(Round, EachForwarderReachesTheCurrentRoundsManagerOrAnswersTheNeutralValue) {
    std::vector<std::string> heard;
    auto outcome = [&heard](const Forwarder& f) {
        heard.clear();
        std::string s = f.call();
        for (const std::string& h : heard) s += h;
        return s;
    };
    auto a = std::make_unique<Scene>();
    auto b = std::make_unique<Scene>();
    FakeHost& host = a->CreateObject("host").AddComponent<FakeHost>();
    host.log = &heard;
    ASSERT_TRUE(a->Service<Round>().RegisterHost(host, host));
    Round& roundB = b->Service<Round>();
    for (const Forwarder& f : kForwarders) {
        a->Service<Round>().MakeCurrent();
        EXPECT_EQ(outcome(f), f.withHost) << f.name;
        roundB.MakeCurrent();
        EXPECT_EQ(outcome(f), f.neutral) << f.name << " (a round without a manager)";
    }
    b.reset();
    a.reset();
    ASSERT_EQ(Round::Current(), nullptr);
    for (const Forwarder& f : kForwarders) EXPECT_EQ(outcome(f), f.neutral) << f.name << " (no round)";
}

// A new border is the current round's: its manager places the wall at once; without a manager
// the round flags the side to be placed later.
TEST(Round, ABorderGoesToTheCurrentRoundAndWithoutAManagerIsFlagged) {
    std::vector<std::string> heard;
    Scene a;
    Scene b;
    FakeHost& host = a.CreateObject("host").AddComponent<FakeHost>();
    host.log = &heard;
    Round& roundA = a.Service<Round>();
    Round& roundB = b.Service<Round>();
    ASSERT_TRUE(roundA.RegisterHost(host, host));
    roundA.MakeCurrent();
    Round::SetLeftBorder(-7);
    Round::SetRightBorder(8);
    EXPECT_EQ(heard, (std::vector<std::string>{"InitLeftWall", "InitRightWall"}));
    EXPECT_EQ(Round::LeftBorder(), -7);
    EXPECT_EQ(Round::RightBorder(), 8);
    EXPECT_FALSE(Round::NeedInitLeftWall());
    roundB.MakeCurrent();
    EXPECT_EQ(Round::LeftBorder(), -3);
    Round::SetLeftBorder(-5);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(roundB.leftBorder, -5);
    EXPECT_TRUE(Round::NeedInitLeftWall());
    EXPECT_FALSE(Round::NeedInitRightWall());
    EXPECT_EQ(roundA.leftBorder, -7);
    EXPECT_FALSE(roundA.needInitLeftWall);
}

}  // namespace
}  // namespace lootline
