// MainUI: the six authored events, the one-shot start screen, and the manager's reports that
// reach the screens.
#include <gmock/gmock.h>

#include <map>

#include "FlowFixture.h"
#include "engine/ui/AuthoredEvent.h"
#include "game/Register.h"
#include "game/flow/MainUI.h"
#include "game/input/InputController.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;

// A screen stand-in: counts the bound calls that reach it, by the name of the event bound.
class ScreenCounter : public Component {
    // The type needs a name and a description in the registry because an AuthoredEvent is bound by
    // strings, as in Bind(screen, "ScreenCounter", "Hit", name), and not by a method pointer.
    LOOTLINE_TYPE(ScreenCounter)
    std::map<std::string, int> hits;
    std::vector<std::string> flagsSeen;  // the one-shot flags as a bound call sees them
    void Hit(const std::string& event) { ++hits[event]; }
    void SeeFlags() {
        // Reads the flags through the static instance, so it reports on the MainUI created last,
        // whichever event made the call.
        const MainUI* ui = MainUI::Instanse();
        flagsSeen.push_back(std::string(ui->StartIsShow() ? "shown" : "-") + "/" + (ui->StartIsHide() ? "hidden" : "-"));
    }
};
void ScreenCounter::Describe(TypeBuilder<ScreenCounter>& t) {
    t.Method("Hit", &ScreenCounter::Hit);
    t.Method("SeeFlags", &ScreenCounter::SeeFlags);
}

// A MainUI whose events are each bound to one counter, made from a template so that AwakeEvent
// is bound before the creation step invokes it.
class ScreenHooks : public FlowTest {
protected:
    ScreenHooks() {
        // Types come before bindings: Bind names the component type and its method as text, so
        // both have to be registered by the time the loop below runs.
        RegisterGameTypes();
        Registry::Get().Add<ScreenCounter>();
        SceneObject& root = prototype.CreateObject("UI");
        SceneObject& screen = prototype.CreateObject("Screens", &root);
        screen.AddComponent<ScreenCounter>();
        MainUI& ui = root.AddComponent<MainUI>();
        // Each event passes its own name as the argument of Hit, which lets a single counter tell
        // the six events apart.
        for (auto [event, name] : Events(ui)) EXPECT_TRUE(event->Bind(screen, "ScreenCounter", "Hit", name));
    }
    static std::vector<std::pair<AuthoredEvent*, const char*>> Events(MainUI& ui) {
        return {{&ui.FinishEvent, "Finish"},       {&ui.StartShowEvent, "StartShow"}, {&ui.StartHideEvent, "StartHide"},
                {&ui.AwakeEvent, "Awake"},         {&ui.StartEvent, "Start"},         {&ui.GameOverEvent, "GameOver"}};
    }
    // Makes a copy of the prototype, AwakeEvent included, and points `counter` at that copy's own
    // counter. Hits therefore speaks of the latest copy only: after two spawns Hits("Awake") is 1,
    // not 2.
    MainUI& Spawn() {
        SceneObject* o = scene->Spawn(prototype);
        counter = o->GetComponentInChildren<ScreenCounter>();
        return *o->GetComponent<MainUI>();
    }
    // An event that never fired has no entry in the map, and at() would throw for it, so absence
    // is answered with 0.
    int Hits(const std::string& event) const { return counter->hits.count(event) ? counter->hits.at(event) : 0; }

    // Bindings added to the prototype reach only copies spawned afterwards, so a test that needs
    // extra ones binds them before it calls Spawn.
    Template prototype;
    ScreenCounter* counter = nullptr;
};

TEST_F(ScreenHooks, CreationRegistersAndInvokesAwakeEvent) {
    MainUI& first = Spawn();
    EXPECT_EQ(MainUI::Instanse(), &first);
    EXPECT_EQ(Hits("Awake"), 1);
    MainUI& second = Spawn();
    EXPECT_EQ(MainUI::Instanse(), &second);  // the one created last
    Frame();
    EXPECT_EQ(Hits("Awake"), 1);  // nothing on the first frame
}

struct OneShotCase {
    const char* name;
    std::vector<const char*> calls;  // "show" or "hide", in order
    int shows;
    int hides;
};

class StartScreenOneShot : public ScreenHooks, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(StartScreenOneShot, EachHookFiresAtMostOnce) {
    const OneShotCase& c = GetParam();
    MainUI& ui = Spawn();
    // The comparison goes through std::string because == on two `const char*` compares addresses,
    // not text.
    for (const char* call : c.calls) std::string(call) == "show" ? ui.StartShow() : ui.StartHide();
    EXPECT_EQ(Hits("StartShow"), c.shows);
    EXPECT_EQ(Hits("StartHide"), c.hides);
    EXPECT_EQ(ui.StartIsShow(), c.shows == 1);
    EXPECT_EQ(ui.StartIsHide(), c.hides == 1);
}

// The two hooks are independent of each other: in HiddenBeforeShown the hide fires although
// nothing was shown, the first show still fires, and the second show is the only call dropped,
// which gives 1 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartScreenOneShot,
    ::testing::Values(OneShotCase{"Nothing", {}, 0, 0}, OneShotCase{"ShowTwice", {"show", "show"}, 1, 0},
                      OneShotCase{"HideTwice", {"hide", "hide"}, 0, 1},
                      OneShotCase{"ShowHideShowHide", {"show", "hide", "show", "hide"}, 1, 1},
                      OneShotCase{"HiddenBeforeShown", {"hide", "show", "show"}, 1, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// The flag is set before the event runs, so the screens' own calls already see it set.
TEST_F(ScreenHooks, FlagIsSetBeforeItsEventRuns) {
    SceneObject& screen = prototype.Root()->Xform().Find("Screens")->Owner();
    MainUI& proto = *prototype.Root()->GetComponent<MainUI>();
    // This binding joins the Hit binding from the constructor and does not replace it. It is made
    // on the prototype, ahead of Spawn.
    ASSERT_TRUE(proto.StartShowEvent.Bind(screen, "ScreenCounter", "SeeFlags"));
    ASSERT_TRUE(proto.StartHideEvent.Bind(screen, "ScreenCounter", "SeeFlags"));
    MainUI& ui = Spawn();
    ui.StartShow();
    ui.StartHide();
    // StartShow leaves the first entry with only its own flag set; StartHide adds the second,
    // where the show flag is still set because hiding does not clear it.
    EXPECT_THAT(counter->flagsSeen, ElementsAre("shown/-", "shown/hidden"));
}

TEST_F(ScreenHooks, ShowFromWithinItsOwnCallsDoesNothing) {
    SceneObject& root = *prototype.Root();
    MainUI& proto = *root.GetComponent<MainUI>();
    // The event calls back the very method that invokes it. Because the flag is set before the
    // event runs, the inner call finds it set and returns; with the flag set afterwards the two
    // would call each other without end.
    ASSERT_TRUE(proto.StartShowEvent.Bind(root, "MainUI", "StartShow"));
    ASSERT_TRUE(proto.StartHideEvent.Bind(root, "MainUI", "StartHide"));
    MainUI& ui = Spawn();
    ui.StartShow();
    ui.StartHide();
    EXPECT_EQ(Hits("StartShow"), 1);
    EXPECT_EQ(Hits("StartHide"), 1);
}

TEST_F(ScreenHooks, EventsWithoutBindingsDoNothing) {
    // This MainUI is created directly and not from the prototype, so none of its events has a
    // binding. The flag still changes, since it records the call and not whether anything
    // listened.
    MainUI& ui = scene->CreateObject("BareUI").AddComponent<MainUI>();
    ui.StartShow();
    ui.OnMapFinish();
    ui.OnMapGameOver();
    ui.OnMapStart();
    EXPECT_TRUE(ui.StartIsShow());
}

TEST_F(ScreenHooks, OpenHooksInvokeTheirEventsEveryTime) {
    MainUI& ui = Spawn();
    for (int i = 0; i < 2; ++i) {
        ui.OnMapFinish();
        ui.OnMapGameOver();
        ui.OnMapStart();
    }
    EXPECT_EQ(Hits("Finish"), 2);
    EXPECT_EQ(Hits("GameOver"), 2);
    EXPECT_EQ(Hits("Start"), 2);
}

// ---- through the manager's phase reports ----

TEST_F(ScreenHooks, ManagerReportsReachTheScreensRoundAfterRound) {
    MainUI& ui = Spawn();
    Manager& m = AddManager();
    // The manager passes its phase reports on through this reference, so it has to be set before
    // the first report is made.
    m.currentMainUI = &ui;
    Frame();
    // Both passes make the same reports. The start screen's flags belong to the MainUI and outlive
    // a restart, so the second pass adds nothing to StartShow or StartHide, while GameOver counts
    // again.
    for (int round = 0; round < 2; ++round) {
        Manager::CameraAnimStartComplete();
        Manager::StartHide();
        Manager::GameOver();
        Manager::CameraHasBringCloserGameOver();
        m.RestartRound();
    }
    // The loop ends with a restart, so a round is running here for FinishRound to win.
    Manager::FinishRound();
    Manager::ArrowHasUp();
    Manager::AllJewelInScene();
    EXPECT_EQ(Hits("StartShow"), 1);
    EXPECT_EQ(Hits("StartHide"), 1);
    EXPECT_EQ(Hits("GameOver"), 2);  // no one-shot: once per lost round
    EXPECT_EQ(Hits("Finish"), 2);    // the arrow's end and the finish display's
    EXPECT_EQ(Hits("Start"), 0);     // only bindings invoke StartEvent
}

TEST_F(ScreenHooks, TraceNamesEveryReportAndEveryEventInvoked) {
    MainUI& ui = Spawn();
    Manager& m = AddManager();
    m.currentMainUI = &ui;
    Frame();
    Manager::CameraAnimStartComplete();
    Manager::StartHide();
    Manager::GameOver();
    Manager::CameraHasBringCloserGameOver();
    std::vector<std::string> seen;
    // The captured lines are reduced to one list in trace order, so the expectation covers how
    // reports and invocations interleave. Capture is on from the fixture's constructor, which is
    // why the AwakeEvent of Spawn comes first.
    for (const Json& j : scene->GetTrace().Captured()) {
        const std::string e = j.value("event", "");
        // The prefix keeps an invoked event apart from a report: "StartHide" is the manager's
        // report, "MainUI.StartHideEvent" the event it leads to.
        if (e == "MainUI") seen.push_back("MainUI." + j.value("invoked", ""));
        if (e == "CameraAnimStartComplete" || e == "StartHide" || e == "GameOver" || e == "CameraHasBringCloserGameOver")
            seen.push_back(e);
    }
    // The GameOver report invokes nothing on the screens. Their GameOverEvent follows only after
    // CameraHasBringCloserGameOver.
    EXPECT_THAT(seen, ElementsAre("MainUI.AwakeEvent", "CameraAnimStartComplete", "MainUI.StartShowEvent", "StartHide",
                                  "MainUI.StartHideEvent", "GameOver", "CameraHasBringCloserGameOver",
                                  "MainUI.GameOverEvent"));
}

}  // namespace
}  // namespace lootline::test
