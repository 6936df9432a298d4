/*
 * Checks controllers on three levels. ControllerPlayback is stepped directly, without scene or
 * animator, to pin down when triggers, exit times and fades take effect. Controllers parsed from
 * text are read for clip lengths, trigger names and loop flags, or must be refused with a path and
 * a message. The last tests write JSON into a temporary directory and load it through an
 * AssetDatabase, following references from template to controller to clip. In playback
 * SetController alone gives no state: the first Step enters the entry state at time 0, and a
 * transition can be taken from the second Step on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/anim/ControllerPlayback.h"
#include "engine/assets/Assets.h"
#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/Loaded.h"

using namespace lootline;
using namespace lootline::anim_test;
namespace fs = std::filesystem;

namespace {

// An officer: idles, walks on "Go", idles again on "Stop", punches on "Punch" from anywhere.
const char* kOfficer = R"({
    "entry": "Idle",
    "states": [
        {"name": "Idle", "clip": {"length": 1, "loop": true},
         "transitions": [{"to": "Walk", "trigger": "Go"}]},
        {"name": "Walk", "clip": {"length": 0.5, "loop": true},
         "transitions": [{"to": "Idle", "trigger": "Stop"}]},
        {"name": "Punch", "clip": {"name": "PunchClip", "length": 0.75}}
    ],
    "anyState": [{"to": "Punch", "trigger": "Punch"}]
})";

// Runs a script of words against a playback and answers the first expectation that failed:
//   +T set trigger T   -T reset trigger T   .  one step of 1/8 s
//   =S the state is S  ?T T is pending      !T T is not pending   @x the state time is x s
std::string RunScript(const std::shared_ptr<AnimatorController>& c, const std::string& script) {
    // Each run gets its own playback, so scripts do not see each other's pending triggers.
    ControllerPlayback p;
    p.SetController(c);
    std::istringstream words(script);
    std::string w;
    while (words >> w) {
        // For a lone "." this is the empty string, as substr accepts a position equal to the
        // length.
        const std::string arg = w.substr(1);
        // Read anew for every word, as a step may have changed the state; null, as before the
        // first step, reads as (none).
        const AnimState* s = p.CurrentState();
        const std::string state = s ? s->name : "(none)";
        switch (w[0]) {
            case '+': p.SetTrigger(arg); break;
            case '-': p.ResetTrigger(arg); break;
            case '.': p.Step(0.125f); break;
            case '=':
                if (state != arg) return w + " but the state is " + state;
                break;
            case '?':
                if (!p.IsTriggerSet(arg)) return w + " but it is not pending";
                break;
            case '!':
                if (p.IsTriggerSet(arg)) return w + " but it is pending";
                break;
            case '@':
                if (std::abs(p.StateTime() - std::stod(arg)) > 1e-9) return w + " but it is " + std::to_string(p.StateTime());
                break;
            // A mistyped word fails the case instead of being passed over.
            default: return "bad word " + w;
        }
    }
    return "";
}

TEST(TriggerTable, TriggersAreConsumedKeptResetAndTakenFromAnyState) {
    auto officer = Controller(kOfficer);
    ASSERT_TRUE(officer);
    struct Case {
        const char* what;
        const char* script;
    };
    // To read one row: in ". +Go +Punch . =Punch ?Go" the first step enters Idle, both triggers
    // are set, and the next step has two transitions to choose from. The any-state one wins and
    // consumes Punch, while Go was not used and stays pending.
    const Case cases[] = {
        {"nothing plays before the first step", "=(none) . =Idle @0"},
        {"a trigger is consumed by its transition", ". +Go ?Go . =Walk !Go @0 . @0.125"},
        {"a trigger set before the first frame waits for the entry state", "+Go . =Idle ?Go . =Walk !Go"},
        {"a trigger no transition of this state uses stays pending", ". +Stop . . =Idle ?Stop"},
        {"and is taken by a later state that uses it", ". +Stop . ?Stop +Go . =Walk ?Stop . =Idle !Stop"},
        {"an unknown trigger is harmless and stays pending", ". +Dance . . =Idle ?Dance +Go . =Walk ?Dance"},
        {"a reset clears a pending trigger", ". +Go -Go !Go . =Idle"},
        {"resetting an unknown or unset trigger does nothing", ". -Dance -Go . =Idle"},
        {"setting twice is one trigger", ". +Go +Go . =Walk !Go"},
        {"any-state transitions leave every state", ". +Go . =Walk +Punch . =Punch !Punch"},
        {"any-state transitions come first", ". +Go +Punch . =Punch ?Go"},
        {"an any-state transition into the current state starts it again",
         ". +Punch . =Punch . . @0.25 +Punch . =Punch @0 !Punch"},
        {"one transition per step", ". +Go +Stop . =Walk ?Stop . =Idle"},
        {"a state entered in a step stays for that step", "+Punch . =Idle ?Punch . =Punch"},
    };
    // The empty answer means that the script ran through; otherwise the failure shows the word
    // that did not hold, next to the label and the script.
    for (const Case& c : cases) EXPECT_EQ(RunScript(officer, c.script), "") << c.what << ": " << c.script;
}

// An exit time is measured in lengths of the state's clip, so 1 means its end. Swinging, with a
// clip of 0.25 s, therefore lasts two steps.
TEST(TriggerTable, ExitTimesChainStatesWithoutTriggers) {
    // A safe: "Open" plays two clips one after the other and stays open until "Reset".
    auto safe = Controller(R"({
        "entry": "Closed",
        "states": [
            {"name": "Closed", "transitions": [{"to": "Opening", "trigger": "Open"}]},
            {"name": "Opening", "clip": {"length": 0.5}, "transitions": [{"to": "Swinging", "exitTime": 1}]},
            {"name": "Swinging", "clip": {"length": 0.25}, "transitions": [{"to": "Open", "exitTime": 1}]},
            {"name": "Open"}
        ],
        "anyState": [{"to": "Closed", "trigger": "Reset"}]
    })");
    ASSERT_TRUE(safe);
    // 0.5 s of Opening is four steps of 1/8 s; the fourth step moves on.
    EXPECT_EQ(RunScript(safe, ". +Open . =Opening . . . =Opening . =Swinging . =Swinging . =Open . . =Open"), "");
    // Reset comes 0.125 s into Opening and breaks the chain off. Nothing carries it on afterwards,
    // since Closed waits for a new Open.
    EXPECT_EQ(RunScript(safe, ". +Open . . +Reset . =Closed !Reset . . =Closed"), "");
    // A state without a clip has length 0, so an exit time is reached at once.
    auto chain = Controller(R"({"states": [{"name": "A", "transitions": [{"to": "B", "exitTime": 1}]}, {"name": "B"}]})");
    ASSERT_TRUE(chain);
    // The first step enters A and stays there although the exit time is already reached; the
    // second step moves on.
    EXPECT_EQ(RunScript(chain, ". =A . =B"), "");
    // A trigger and an exit time together need both.
    auto both = Controller(R"({"states": [
        {"name": "A", "clip": {"length": 0.5}, "transitions": [{"to": "B", "trigger": "T", "exitTime": 1}]},
        {"name": "B"}]})");
    ASSERT_TRUE(both);
    // T is set early and has to wait: four steps after entry the clip reaches 0.5 s, and only then
    // is T consumed.
    EXPECT_EQ(RunScript(both, ". +T . =A ?T . . . =B !T"), "");
    // The other way round, six steps bring A to 0.625 s, past the end of its clip, and it holds
    // there until T arrives. An exit time once passed remains met.
    EXPECT_EQ(RunScript(both, ". . . . . . =A +T . =B"), "");
}

// Normalised time is not wrapped by looping: 12 steps after entry make 1.5 s of a 1 s clip, which
// reads as 1.5, one pass and a half.
TEST(TriggerTable, NormalisedTimeCountsPassesAndALengthOfZeroIsDone) {
    auto officer = Controller(kOfficer);
    ASSERT_TRUE(officer);
    ControllerPlayback p;
    p.SetController(officer);
    EXPECT_EQ(p.NormalizedTime(), 0.0f);
    p.Step(0.125f);
    for (int i = 0; i < 12; ++i) p.Step(0.125f);  // 1.5 s of a 1 s loop
    EXPECT_FLOAT_EQ(p.NormalizedTime(), 1.5f);
    // Still has no clip and so a length of 0. Its normalised time is 1 right from the entering
    // step, which avoids a division by zero and agrees with an exit time of 1 being met at once.
    auto empty = Controller(R"({"states": [{"name": "Still"}]})");
    p.SetController(empty);
    p.Step(0.125f);
    EXPECT_EQ(p.NormalizedTime(), 1.0f);
}

TEST(TriggerTable, CrossFadesRunForTheirDurationAndRestartWhenInterrupted) {
    auto c = Controller(R"({"crossFade": 0.5, "states": [
        {"name": "A", "transitions": [{"to": "B", "trigger": "Go"}]},
        {"name": "B", "transitions": [{"to": "A", "trigger": "Back", "duration": 0.25}]}]})");
    ASSERT_TRUE(c);
    ControllerPlayback p;
    p.SetController(c);
    p.Step(0.125f);
    // The entry state has no earlier state to fade from, so entering it is no transition even with
    // a crossFade set.
    EXPECT_FALSE(p.InTransition());
    p.SetTrigger("Go");
    p.Step(0.125f);
    EXPECT_TRUE(p.EnteredThisStep());
    EXPECT_FLOAT_EQ(p.FadeWeight(), 0.0f);  // the frame of the transition still shows the old pose
    p.Step(0.125f);
    EXPECT_FALSE(p.EnteredThisStep());
    EXPECT_FLOAT_EQ(p.FadeWeight(), 0.25f);
    // Back interrupts the first fade at weight 0.25. The new fade counts from 0 and does not take
    // over the weight of the old one.
    p.SetTrigger("Back");
    p.Step(0.125f);
    EXPECT_EQ(p.CurrentState()->name, "A");
    EXPECT_FLOAT_EQ(p.FadeWeight(), 0.0f);
    p.Step(0.125f);
    EXPECT_FLOAT_EQ(p.FadeWeight(), 0.5f);
    // Two steps of 0.125 s fill the 0.25 s, and the fade is over.
    p.Step(0.125f);
    EXPECT_FALSE(p.InTransition());
}

// Pending triggers are kept by name and outlive the controller, even names that it does not use,
// since the next controller may have a transition for them.
TEST(TriggerTable, ASwappedControllerStartsOverAndKeepsPendingTriggersByName) {
    auto officer = Controller(kOfficer);
    auto other = Controller(R"({"states": [{"name": "Rest", "transitions": [{"to": "Jab", "trigger": "Punch"}]},
        {"name": "Jab"}]})");
    ASSERT_TRUE(officer && other);
    ControllerPlayback p;
    p.SetController(officer);
    p.Step(0.125f);
    p.SetTrigger("Stop");   // unused by Idle: pending
    p.SetTrigger("Hello");  // used by neither
    p.SetController(other);
    // The state is dropped as soon as the controller changes, not at the next step.
    EXPECT_EQ(p.State(), -1);
    EXPECT_TRUE(p.IsTriggerSet("Stop"));
    EXPECT_TRUE(p.IsTriggerSet("Hello"));
    p.SetTrigger("Punch");
    // One step enters Rest and the next takes its transition to Jab, which consumes Punch.
    p.Step(0.125f);
    p.Step(0.125f);
    EXPECT_EQ(p.CurrentState()->name, "Jab");
    // Stop is still pending after the swap there and back, as neither Rest nor Jab has a
    // transition that would take it.
    p.SetController(officer);
    EXPECT_TRUE(p.IsTriggerSet("Stop"));
    p.SetController(nullptr);
    // Stepping without a controller is allowed: it gives no state and leaves the triggers alone.
    p.Step(0.125f);
    EXPECT_EQ(p.CurrentState(), nullptr);
    EXPECT_TRUE(p.IsTriggerSet("Stop"));
}

// Punch's clip goes by two names, that of its state and its own; Walk's clip has no name and is
// found through the state. An unknown name gives 0 instead of an error.
TEST(ControllerData, ClipLengthsAreReadableByStateOrClipName) {
    auto officer = Controller(kOfficer);
    ASSERT_TRUE(officer);
    EXPECT_FLOAT_EQ(officer->ClipLength("Walk"), 0.5f);
    EXPECT_FLOAT_EQ(officer->ClipLength("Punch"), 0.75f);
    EXPECT_FLOAT_EQ(officer->ClipLength("PunchClip"), 0.75f);
    EXPECT_EQ(officer->ClipLength("Nothing"), 0.0f);
    // The triggers of the states' transitions stand ahead of those from the any-state list.
    EXPECT_EQ(officer->triggers, (std::vector<std::string>{"Go", "Stop", "Punch"}));
    EXPECT_TRUE(officer->states[0].loop);   // from the clip
    EXPECT_FALSE(officer->states[2].loop);
    // A "loop" given on the state wins over the clip's own, so one clip can loop in one state and
    // hold in another.
    auto overridden = Controller(R"({"states": [{"name": "A", "clip": {"length": 1, "loop": true}, "loop": false}]})");
    ASSERT_TRUE(overridden);
    EXPECT_FALSE(overridden->states[0].loop);
}

TEST(ControllerData, BadControllersAreRefusedWithTheJsonPathAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* path;
        const char* expected;
    };
    // Paths run on into nested data, so a bad length in an inline clip is found at
    // "/states/0/clip/length". A transition listed in a state may have an exit time alone, but one
    // in "anyState" is refused without a trigger.
    const Case cases[] = {
        {R"({"states": [{"name": "A", "transitions": [{"to": "Nowhere", "trigger": "T"}]}, {"name": "B"}]})",
         "/states/0/transitions/0/to", "a state of this controller ('Nowhere' is not one of: A, B)"},
        {R"({"states": [{"name": "A"}], "anyState": [{"to": "Gone", "trigger": "T"}]})", "/anyState/0/to", "'Gone'"},
        {R"({"states": [{"name": "A"}], "entry": "B"})", "/entry", "'B' is not one of: A"},
        {R"({"entry": "A"})", "/", "\"states\""},
        {R"({"states": []})", "/states", "at least one state"},
        {R"({"states": [{"clip": {"length": 1}}]})", "/states/0", "a \"name\""},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1/name", "'A' is taken"},
        {R"({"states": [{"name": "A", "speed": 2}]})", "/states/0/speed", "a field of a state"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})", "/states/0/transitions/0", "a \"trigger\", an \"exitTime\""},
        {R"({"states": [{"name": "A"}], "anyState": [{"to": "A", "exitTime": 1}]})", "/anyState/0", "with a \"trigger\""},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "trigger": ""}]}]})", "/states/0/transitions/0/trigger", "name of a trigger"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "trigger": "T", "duration": -1}]}]})",
         "/states/0/transitions/0/duration", "at least 0"},
        {R"({"states": [{"name": "A", "transitions": [{"to": "A", "exitTime": -0.5}]}]})", "/states/0/transitions/0/exitTime", "0 or more"},
        {R"({"states": [{"name": "A", "clip": {"length": -2}}]})", "/states/0/clip/length", "at least 0"},
        {R"({"states": [{"name": "A", "clip": 5}]})", "/states/0/clip", "AnimationClip"},
        {R"({"crossFade": -1, "states": [{"name": "A"}]})", "/crossFade", "at least 0"},
    };
    for (const Case& c : cases) {
        AnimatorController controller;
        const Parsed p = ParseController(c.text, controller);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.path, c.path) << c.text << " -> " << p.expected;
        EXPECT_NE(p.expected.find(c.expected), std::string::npos) << c.text << " -> " << p.expected;
    }
}

// ---- through the asset database ----

class AnimAssets : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterForTests();
        // The process id and the test's name keep apart test runs that share the temporary
        // directory, as when tests run in parallel.
        root = fs::temp_directory_path() / ("lootline-anim-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left files here, and process ids come round again.
        fs::remove_all(root);
        fs::create_directories(root);
        // Made once its root directory exists. The paths given to Load are relative to that root,
        // like those given to Write.
        db = std::make_unique<AssetDatabase>(root.string());
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The stream is a temporary and is closed at the end of the statement, so the text is
        // written out before a Load that follows.
        std::ofstream(root / rel) << text;
    }
    fs::path root;
    std::unique_ptr<AssetDatabase> db;
};

// Two states name the same clip file. Equal raw pointers show that they share one clip, and that a
// direct Load of the file, while the controller still holds the clip, gives the same object.
TEST_F(AnimAssets, ControllersLoadTheirClipFilesOnce) {
    Write("anim/forward.json", R"({"name": "HandToForward", "length": 2,
        "tracks": [{"path": "Arm", "position": {"z": [[0, 0], [2, 1]]}}],
        "events": [{"time": 1.5, "call": "Ping"}]})");
    Write("anim/thief.json", R"({"entry": "Idle", "states": [
        {"name": "Idle", "transitions": [{"to": "Forward", "trigger": "HandToForward"}]},
        {"name": "Forward", "clip": "anim/forward.json"},
        {"name": "Again", "clip": "anim/forward.json"}],
        "anyState": [{"to": "Idle", "trigger": "Idle"}]})");
    LoadError err;
    auto c = Loaded(db->Load<AnimatorController>("anim/thief.json"), err);
    ASSERT_TRUE(c) << err.Message();
    EXPECT_EQ(c->states[1].clip.get(), c->states[2].clip.get());
    EXPECT_EQ(c->states[1].clip.get(), db->Load<AnimationClip>("anim/forward.json").Value().get());
    // No state is called HandToForward; the name comes from inside the clip's file.
    EXPECT_FLOAT_EQ(c->ClipLength("HandToForward"), 2.0f);
}

// The transition says "Opne" where the state is "Open". Besides giving file and path separately,
// the error has to join them in its message as file, path and what was expected.
TEST_F(AnimAssets, AControllerWithAnUnknownStateIsRefusedNamingItsFile) {
    Write("anim/safe.json", R"({"states": [{"name": "Closed", "transitions": [{"to": "Opne", "trigger": "Open"}]},
        {"name": "Open"}]})");
    LoadError err;
    EXPECT_FALSE(Loaded(db->Load<AnimatorController>("anim/safe.json"), err));
    EXPECT_EQ(err.file, "anim/safe.json");
    EXPECT_EQ(err.path, "/states/0/transitions/0/to");
    EXPECT_NE(err.Message().find("anim/safe.json: /states/0/transitions/0/to: expected a state of this controller"),
              std::string::npos)
        << err.Message();
}

// The fault lies in the clip's file, so the error names that file and a path inside it, not the
// place in the controller that refers to it.
TEST_F(AnimAssets, ABadClipFileIsNamedWhenItsControllerLoads) {
    Write("anim/broken.json", R"({"length": 1, "events": [{"time": 0.5, "call": "NoSuchCall"}]})");
    Write("anim/officer.json", R"({"states": [{"name": "Idle", "clip": "anim/broken.json"}]})");
    LoadError err;
    EXPECT_FALSE(Loaded(db->Load<AnimatorController>("anim/officer.json"), err));
    EXPECT_EQ(err.file, "anim/broken.json") << err.Message();
    EXPECT_EQ(err.path, "/events/0/call") << err.Message();
    // A missing clip file is named by the controller that wants it.
    Write("anim/lost.json", R"({"states": [{"name": "Idle", "clip": "anim/none.json"}]})");
    // There is no clip text to point into, so the path leads to the reference itself. err still
    // holds the earlier failure here and has to be overwritten.
    EXPECT_FALSE(Loaded(db->Load<AnimatorController>("anim/lost.json"), err));
    EXPECT_EQ(err.file, "anim/lost.json") << err.Message();
    EXPECT_EQ(err.path, "/states/0/clip") << err.Message();
}

TEST_F(AnimAssets, AnAnimatorLoadsFromATemplateWithItsController) {
    Write("anim/door.json", R"({"states": [{"name": "Shut"}]})");
    LoadError err;
    auto t = Loaded(db->TemplateFromText(R"({"name": "Door", "components": [
        {"type": "Animator", "controller": "anim/door.json", "enabled": false}]})", "door.json"), err);
    ASSERT_TRUE(t) << err.Message();
    // Looked up on the template's own root, so the controller is already in place before a copy is
    // spawned.
    auto* a = t->Root()->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->Enabled());
    ASSERT_TRUE(a->controller);
    EXPECT_EQ(a->controller->states[0].name, "Shut");
    // A controller that does not load keeps the whole template out.
    Write("anim/bad.json", R"({"states": [{"name": "A", "transitions": [{"to": "B", "trigger": "T"}]}]})");
    EXPECT_FALSE(Loaded(db->TemplateFromText(R"({"components": [{"type": "Animator", "controller": "anim/bad.json"}]})",
                                      "x.json"), err));
    // The error names the controller's file rather than "x.json", the name given for the
    // template's text.
    EXPECT_EQ(err.file, "anim/bad.json") << err.Message();
}

}  // namespace
