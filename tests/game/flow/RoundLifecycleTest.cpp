// The manager's round lifecycle: first frames, the three game events, StartRound, GameOver,
// FinishRound, the one-manager rule and the Escape quit.
#include <gmock/gmock.h>

#include "FlowFixture.h"
#include "engine/physics/Collider.h"
#include "game/Register.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/camera/CameraController.h"
#include "game/input/InputController.h"
#include "game/input/ThiefController.h"
#include "game/loot/ArrowController.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelManager.h"
#include "game/loot/SafeController.h"
#include "game/police/PoliceController.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;

// ---- order of first frames ----

// Where the manager sits among the scene's objects must not matter: its first frame comes after
// every subscriber's, so the first GameStart reaches all of them.
class FirstFrameOrder : public FlowTest, public ::testing::WithParamInterface<int> {};

// The manager is created just before the subscriber whose index equals the parameter. With 1 the
// creation order is A, manager, B, C, so a manager whose first frame followed creation order would
// raise GameStart with only A subscribed, and B and C would be absent from `calls`.
TEST_P(FirstFrameOrder, FirstGameStartReachesEverySubscriberInFirstFrameOrder) {
    const int managerAt = GetParam();
    for (int i = 0; i < 3; ++i) {
        if (i == managerAt) AddManager();
        // Labels follow creation order (i = 2 gives "C"), which is what lets the expected list
        // below stand for first-frame order.
        AddSubscriber(std::string(1, static_cast<char>('A' + i)));
    }
    // Position 3 lies past the loop's last index, so the case of a manager created after all
    // subscribers has to be handled here.
    if (managerAt == 3) AddManager();
    Frame();
    EXPECT_THAT(calls, ElementsAre("A.GameStart", "B.GameStart", "C.GameStart"));
}

INSTANTIATE_TEST_SUITE_P(ManagerPosition, FirstFrameOrder, ::testing::Values(0, 1, 2, 3));

// The loop sees only what the registry holds, so the game's types are registered first. The
// comparison is strict: a component whose order equals the manager's fails too, and its type name
// is printed.
TEST(ManagerExecutionOrder, IsAboveEveryOtherGameComponent) {
    RegisterGameTypes();
    const int manager = TypeOf<Manager>().executionOrder;
    for (const TypeInfo* t : Registry::Get().All()) {
        if (!t->isComponent || t == &TypeOf<Manager>()) continue;
        EXPECT_LT(t->executionOrder, manager) << t->name;
    }
}

// "Late" has its first frame after the opening GameStart was raised, and past events are not
// replayed to it. From then on it is an ordinary subscriber: it hears the loss and the restart,
// each time after A because it subscribed after A.
TEST_F(FlowTest, ComponentStartedLaterHearsOnlyTheNextGameStart) {
    Manager& m = AddManager();
    AddSubscriber("A");
    Frame();
    AddSubscriber("Late");  // like the score arrow, created near the end of a round
    Frame();
    Manager::GameOver();
    m.RestartRound();
    EXPECT_THAT(calls, ElementsAre("A.GameStart", "A.GameOver", "Late.GameOver", "A.GameStart", "Late.GameStart"));
}

// ---- the three events ----

TEST_F(FlowTest, EachEventCallsItsHandlersInFirstFrameOrder) {
    Manager& m = AddManager();
    AddSubscriber("A");
    AddSubscriber("B");
    Frame();
    // The opening GameStart is dropped here, so the expected list begins with the first event
    // raised by hand.
    calls.clear();
    Manager::GameOver();
    m.RestartRound();
    Manager::FinishRound();
    EXPECT_THAT(calls, ElementsAre("A.GameOver", "B.GameOver", "A.GameStart", "B.GameStart", "A.EndRound",
                                   "B.EndRound"));
}

TEST_F(FlowTest, SubscribingTwiceCallsTwiceAndRemovingAnAbsentHandlerChangesNothing) {
    AddManager();
    RecordingSubscriber& a = AddSubscriber("A");
    AddSubscriber("B");
    Frame();
    calls.clear();
    // A duplicate is appended, not merged: the handlers are now A, B, A, so A's second call comes
    // after B's and not right behind its first.
    Subscription twice = GetRound().OnGameOver.Subscribe<&RecordingSubscriber::Lost>(&a);  // A twice
    // Removal needs the method to match as well as the object. A is in this event's list, but with
    // Lost and not Started, so all three entries stay.
    GetRound().OnGameOver.Unsubscribe<&RecordingSubscriber::Started>(&a);    // never on GameOver
    Manager::GameOver();
    EXPECT_THAT(calls, ElementsAre("A.GameOver", "B.GameOver", "A.GameOver"));
    calls.clear();
    // One call takes out one entry, the last that matches: A, B, A becomes A, B. Had the first
    // match gone, the order below would be B, A.
    GetRound().OnGameOver.Unsubscribe<&RecordingSubscriber::Lost>(&a);  // the last A goes
    Manager::GameOver();
    EXPECT_THAT(calls, ElementsAre("A.GameOver", "B.GameOver"));
}

// Four phases run here: start, loss, restart and win. Each leaves two trace lines, the publisher's
// report first and the game event second, so code that handles a game event can count on the
// publisher having been told already.
TEST_F(FlowTest, RaisingWithoutSubscribersOnlyDoesTheStepsAround) {
    AddPublisher();
    Manager& m = AddManager();
    Frame();
    Manager::GameOver();
    m.RestartRound();
    Manager::FinishRound();
    EXPECT_THAT(Events({"OnGameStarted", "OnGameFinished", "GameStart", "GameOver", "EndRound"}),
                ElementsAre("OnGameStarted", "GameStart", "OnGameFinished", "GameOver", "OnGameStarted",
                            "GameStart", "OnGameFinished", "EndRound"));
}

// The game's own components hook into exactly the events the round flow gives them, and leave
// them when destroyed.
TEST_F(FlowTest, GameComponentsSubscribeOnTheirFirstFrame) {
    AddManager();
    SceneObject& o = scene->CreateObject("Everything");
    // Each with the references it cannot work without.
    InputController& input = o.AddComponent<InputController>();
    input.thisRect = &o.AddComponent<UiRect>();
    input.thisImage = &o.AddComponent<UiImage>();
    o.AddComponent<ThiefController>();
    // The hand hides its own object on its first frame, so it lives on one of its own.
    SceneObject& handObject = scene->CreateObject("Hand");
    handObject.AddComponent<HandController>();
    o.AddComponent<PathManager>();
    o.AddComponent<PoliceController>();
    o.AddComponent<SafeController>().thisCollider = &o.AddComponent<BoxCollider>();
    o.AddComponent<HandJewelPlace>().place = &o;
    o.AddComponent<JewelManager>();
    o.AddComponent<CameraController>();
    // The score arrow removes its own object at every round start, the first one included.
    SceneObject& arrow = scene->CreateObject("Arrow");
    arrow.AddComponent<ArrowController>();
    // Creating the components subscribes nothing; the hooks are made by the frame below. The
    // references set above therefore only have to be in place before that frame.
    EXPECT_EQ(GetRound().OnGameStart.Count(), 0u);
    Frame();
    EXPECT_EQ(scene->FindObject("Arrow"), nullptr);
    // The arrow's object is already gone, so these counts cover the nine components on the two
    // remaining objects, plus the manager in the case of EndRound.
    EXPECT_EQ(GetRound().OnGameStart.Count(), 9u);
    EXPECT_EQ(GetRound().OnGameOver.Count(), 6u);
    EXPECT_EQ(GetRound().OnEndRound.Count(), 6u);  // the manager's SaveNewLevelIndex among them
    // The manager's object is left alive on purpose: afterwards its own EndRound handler is the
    // one that remains, while the other two events drop to zero.
    scene->DestroyNow(&o);
    scene->DestroyNow(&handObject);
    EXPECT_EQ(GetRound().OnGameStart.Count(), 0u);
    EXPECT_EQ(GetRound().OnGameOver.Count(), 0u);
    EXPECT_EQ(GetRound().OnEndRound.Count(), 1u);
}

// ---- StartRound ----

TEST_F(FlowTest, StartRoundReportsShowsFlagsLogsThenRaises) {
    // The probe looks from inside a GameStart handler, so what it copies out is the state at the
    // moment the event is raised. Reading the flag and the text after the frame would show that
    // they were set, but not that they were set before the subscribers ran.
    AddPublisher();
    AddManager();
    // Both results start at values the expectations reject (false and empty), so a probe that was
    // never called fails the test.
    bool flagSeen = false;
    std::string textSeen;
    struct Probe : Component {
        bool* flag = nullptr;
        std::string* text = nullptr;
        UiText* viewer = nullptr;
        Subscriptions subscriptions;
        void OnStart() override { subscriptions.Add<&Probe::Look>(Round::Of(*this).OnGameStart, this); }
        void Look() {
            *flag = Manager::StartRoundClicked();
            *text = viewer->Text();
        }
    };
    Probe& p = scene->CreateObject("Probe").AddComponent<Probe>();
    p.flag = &flagSeen;
    p.text = &textSeen;
    // The fixture's `viewer` is null until AddManager has made the level text, so this copy has to
    // come after that call.
    p.viewer = viewer;
    Frame();
    EXPECT_TRUE(flagSeen);
    // The text counts levels from one while the stored index counts from zero: with nothing in the
    // store the index is 0 and the player reads 1.
    EXPECT_EQ(textSeen, "Level: 1");
    EXPECT_THAT(Events({"OnGameStarted", "levelText", "GameStart"}), ElementsAre("OnGameStarted", "levelText", "GameStart"));
    EXPECT_EQ(LogCount("StartRound"), 1);
}

TEST_F(FlowTest, SecondStartRoundWhileRunningDoesNothing) {
    AddPublisher();
    Manager& m = AddManager();
    AddSubscriber("A");
    Frame();
    // The text is replaced by hand so that a second write would show. Left at "Level: 1", a
    // repeated update would put the same words back and go unnoticed.
    viewer->SetText("changed");
    m.StartRound();
    EXPECT_EQ(viewer->Text(), "changed");
    EXPECT_EQ(Lines("OnGameStarted").size(), 1u);
    EXPECT_EQ(Lines("GameStart").size(), 1u);
    EXPECT_EQ(LogCount("StartRound"), 1);
    EXPECT_THAT(calls, ElementsAre("A.GameStart"));
}

TEST_F(FlowTest, PublisherHearsTheIndexFromZeroAndEachRoundEnd) {
    // The index has to be stored before the first frame, which already reports it. Index 4 lies
    // beyond the catalogue's three templates, and the publisher still gets 4, not a number wrapped
    // into the catalogue's range.
    store.SetInt("LevelIndex", 4);
    AddPublisher();
    Manager& m = AddManager();
    Frame();
    Manager::GameOver();
    m.RestartRound();
    Manager::FinishRound();
    const auto started = Lines("OnGameStarted");
    // ASSERT and not EXPECT: with fewer lines the test must stop here, as the indexing below would
    // run past the end.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0]["level"], 4);
    // A lost round does not move the index, so the restart reports level 4 again. The win comes
    // last and starts no round by itself, hence two starts.
    EXPECT_EQ(started[1]["level"], 4);
    const auto finished = Lines("OnGameFinished");
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0]["levelComplete"], false);
    EXPECT_EQ(finished[0]["score"], 0.0);
    EXPECT_EQ(finished[1]["levelComplete"], true);
    EXPECT_EQ(finished[1]["score"], 0.0);
}

// ---- GameOver and FinishRound ----

TEST_F(FlowTest, GameOverAndFinishRoundClearTheRoundFlag) {
    Manager& m = AddManager();
    Frame();
    EXPECT_TRUE(Manager::StartRoundClicked());
    Manager::GameOver();
    EXPECT_FALSE(Manager::StartRoundClicked());
    m.RestartRound();
    EXPECT_TRUE(Manager::StartRoundClicked());
    Manager::FinishRound();
    EXPECT_FALSE(Manager::StartRoundClicked());
}

TEST_F(FlowTest, FinishRoundStopsTheHandReactingBeforeEndRound) {
    Manager& m = AddManager();
    HandController& hand = scene->CreateObject("Hand").AddComponent<HandController>();
    m.hand = &hand;
    // Starts as true so that the test fails if the probe's handler never runs.
    bool reactingAtEndRound = true;
    struct Probe : Component {
        bool* seen = nullptr;
        Subscriptions subscriptions;
        void OnStart() override { subscriptions.Add<&Probe::Look>(Round::Of(*this).OnEndRound, this); }
        void Look() { *seen = Manager::Hand()->actionForOtherObject; }
    };
    scene->CreateObject("Probe").AddComponent<Probe>().seen = &reactingAtEndRound;
    Frame();
    // Checks the starting point: the hand does react once the round runs, so the false values
    // below come from FinishRound and not from a hand that never reacted.
    ASSERT_TRUE(hand.actionForOtherObject);
    Manager::FinishRound();
    EXPECT_FALSE(reactingAtEndRound);
    EXPECT_FALSE(hand.actionForOtherObject);
}

// ---- one manager ----

TEST_F(FlowTest, SecondManagerDestroysItselfAndTheFirstStaysInCharge) {
    AddPublisher();
    Manager& first = AddManager();
    HandController& hand = scene->CreateObject("Hand").AddComponent<HandController>();
    first.hand = &hand;
    SceneObject& other = scene->CreateObject("OtherManager");
    Manager& second = other.AddComponent<Manager>();
    // The second manager gets a catalogue of its own, so if it did start it would have a level to
    // create, and the "level" count below would show it.
    second.levelData = MakeCatalogue(1);
    // The object is destroyed during the frame, which leaves the plain reference `other` dangling.
    // The Ref can still be asked afterwards, and tests false once its object is gone.
    Ref<SceneObject> otherRef(other);
    Frame();
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(Manager::Hand(), &hand);
    EXPECT_EQ(Lines("GameStart").size(), 1u);
    EXPECT_EQ(Lines("OnGameStarted").size(), 1u);
    EXPECT_EQ(Lines("level").size(), 1u);
}

TEST_F(FlowTest, DestroyedManagerCountsAsNoneAndLeavesEndRound) {
    Manager& m = AddManager();
    HandController& hand = scene->CreateObject("Hand").AddComponent<HandController>();
    m.hand = &hand;
    Frame();
    EXPECT_EQ(GetRound().OnEndRound.Count(), 2u);  // SaveNewLevelIndex and the hand's StopHand
    scene->DestroyNow(&m.Owner());
    EXPECT_EQ(GetRound().OnEndRound.Count(), 1u);
    // The hand still exists and keeps its EndRound handler; the static answers null because it
    // goes through the manager, and there is none now.
    EXPECT_EQ(Manager::Hand(), nullptr);
    Manager::FinishRound();  // no store write without a manager
    EXPECT_FALSE(store.HasKey("LevelIndex"));
}

// ---- quitting ----

TEST_F(FlowTest, EscapeQuitsAtAnyMoment) {
    AddManager();
    Frame();
    Frame();
    EXPECT_FALSE(Application::Get().QuitRequested());
    // The key press is queued on the scene's input and the quit request is checked only after the
    // next frame has run.
    scene->Input().PressKey(kKeyEscape);
    Frame();
    // Asking to quit does not end the round: its flag is still set.
    EXPECT_TRUE(Manager::StartRoundClicked());  // in the middle of a round
    EXPECT_TRUE(Application::Get().QuitRequested());
}

TEST_F(FlowTest, OtherKeysDoNotQuit) {
    AddManager();
    Frame();
    scene->Input().PressKey('q');
    Frame();
    EXPECT_FALSE(Application::Get().QuitRequested());
}

}  // namespace
}  // namespace lootline::test
