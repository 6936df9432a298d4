// Authored events: bound calls checked when a file loads and invoked in their authored order.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/ui/AuthoredEvent.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/Loaded.h"

namespace lootline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Screen hooks as a level file would hold them.
struct Hooks : Component {
    // The macro declares the static Describe that is defined below the struct, where the names a
    // level file may use are listed.
    LOOTLINE_TYPE(Hooks)
    AuthoredEvent onShow;
    // File() never writes this key, so the event keeps no calls and serves to show what invoking
    // an empty event does.
    AuthoredEvent onHide;
    // Fires onShow again. When a call inside onShow names this operation, the event is invoked
    // while it is still running its own list.
    void Show() { onShow.Invoke(); }
    // Destroys the object that owns this component, and the component and both events with it.
    // Nothing may read a member after this call returns.
    void Vanish() { GetScene().DestroyNow(&Owner()); }
};
void Hooks::Describe(TypeBuilder<Hooks>& t) {
    t.Field("onShow", &Hooks::onShow);
    t.Field("onHide", &Hooks::onHide);
    // A bound call finds a method by the name given here, so "Show" and "Vanish" are the only
    // operations a file can name on Hooks. Renaming one here breaks the JSON in the tests below.
    t.Method("Show", &Hooks::Show);
    t.Method("Vanish", &Hooks::Vanish);
}

// Each test writes the calls of onShow as JSON, lets Spawn() load them and put live objects into
// the scene, then invokes the event and reads what the probe wrote to the journal. The registry
// and the journal outlive a single test, while the database, template and scene are built anew for
// each one.
class AuthoredEvents : public ::testing::Test {
protected:
    AuthoredEvents() : db(LOOTLINE_SOURCE_DIR "/assets") {
        RegisterUiTypes();
        // Both types have to be known before a file loads, since the text from File() names
        // "Probe" and "Hooks" as component types.
        Registry::Get().Add<Probe>();
        Registry::Get().Add<Hooks>();
        // The journal is one static list for the whole process, so lines of an earlier test would
        // otherwise show up in this one.
        Journal().clear();
    }

    // A file with a manager (a probe), an inactive screen and the hooks, whose onShow is `calls`.
    static std::string File(const std::string& calls) {
        // The order of the objects matters: hooks is third and has one component, which is why the
        // tests look at Roots()[2] and at the path /objects/2/components/0/onShow. The calls are
        // pasted in as raw JSON, so a test can also pass something that is no list at all.
        return R"({"objects": [
            {"name": "manager", "id": "manager", "components": [{"type": "Probe"}]},
            {"name": "screen", "id": "screen", "active": false},
            {"name": "hooks", "id": "hooks", "components": [{"type": "Hooks", "id": "hooksComponent", "onShow": )" +
               calls + R"(}]}
        ]})";
    }
    // Loads and spawns the file; answers the live hooks.
    Hooks* Spawn(const std::string& calls) {
        LoadError error;
        // The template is kept in the fixture so that a test can spawn it a second time or inspect
        // its prototypes. The path given here is only a label for the text, and it is what a load
        // error reports as its file.
        source = Loaded(db.TemplateFromText(File(calls), "screens/main.json"), error);
        EXPECT_TRUE(error.Empty()) << error.Message();
        // The check above records a failure but does not stop the test, so a refused file has to
        // be caught here before it is dereferenced. Callers assert on the null they get back.
        if (!source) return nullptr;
        scene.SpawnAll(*source);
        SceneObject* hooks = scene.FindObject("hooks");
        return hooks ? hooks->GetComponent<Hooks>() : nullptr;
    }

    AssetDatabase db;
    std::shared_ptr<Template> source;
    // Declared last and so destroyed first: the spawned objects go before the template and the
    // database they came from.
    Scene scene;
};

// Seven calls leave six journal lines, because SetActive acts on the screen and writes nothing.
// Ping stands at both ends to show that equal calls are neither merged nor reordered, and the
// other operations cover a whole number, a text, a fraction and a flag.
TEST_F(AuthoredEvents, CallsRunInTheirAuthoredOrderWithTheirArguments) {
    Hooks* hooks = Spawn(R"([
        {"target": "manager", "component": "Probe", "operation": "Ping"},
        {"target": "screen", "component": "SceneObject", "operation": "SetActive", "argument": true},
        {"target": "manager", "component": "Probe", "operation": "Count", "argument": 3},
        {"target": "manager", "component": "Probe", "operation": "Say", "argument": "Level: 2"},
        {"target": "manager", "component": "Probe", "operation": "Weigh", "argument": 0.5},
        {"target": "manager", "component": "Probe", "operation": "Flag", "argument": false},
        {"target": "manager", "component": "Probe", "operation": "Ping"}
    ])");
    ASSERT_NE(hooks, nullptr);
    SceneObject* screen = scene.FindObject("screen", true);
    // Makes sure the screen starts out inactive, so that finding it active at the end can only
    // come from the bound call.
    ASSERT_FALSE(screen->ActiveSelf());
    hooks->onHide.Invoke();  // bound to nothing: nothing happens
    EXPECT_TRUE(Journal().empty());
    hooks->onShow.Invoke();
    EXPECT_THAT(Journal(), ElementsAre("manager.Ping", "manager.Count(3)", "manager.Say(Level: 2)",
                                       "manager.Weigh(0.500000)", "manager.Flag(false)", "manager.Ping"));
    EXPECT_TRUE(screen->ActiveSelf());
}

// Each case breaks one thing in otherwise valid calls and checks three parts of the error: the
// file, the path to the faulty value and the wording. The path is as deep as the fault allows: a
// key inside a call, the call itself when a key is missing, or the event when the value is no
// list.
TEST_F(AuthoredEvents, BadBindingsAreRefusedNamingTheFileAndThePath) {
    struct Case {
        const char* name;
        std::string calls;
        const char* path;      // below /objects/2/components/0/onShow
        const char* expected;  // part of what the message says was expected
    };
    // One valid call without the list around it. It serves as the good first entry of a two-call
    // list, moving the fault to /1, and alone as the value that is not a list.
    const char* ok = R"({"target": "manager", "component": "Probe", "operation": "Ping"})";
    const std::vector<Case> cases = {
        {"unknown object", R"([{"target": "ghost", "component": "Probe", "operation": "Ping"}])", "/0/target",
         "'ghost' is not one"},
        {"unknown component kind", R"([{"target": "manager", "component": "Prob", "operation": "Ping"}])",
         "/0/component", "there is no kind \"Prob\""},
        {"unknown operation", R"([{"target": "manager", "component": "Probe", "operation": "Pong"}])", "/0/operation",
         "one of: Ping, Flag, Count, Weigh, Say"},
        {"unknown operation of the object itself",
         R"([{"target": "screen", "component": "SceneObject", "operation": "Destroy"}])", "/0/operation",
         "one of: SetActive"},
        {"target without that component", R"([{"target": "screen", "component": "Probe", "operation": "Ping"}])",
         "/0/target", "\"screen\" has none"},
        {"a later call is checked too",
         R"([)" + std::string(ok) + R"(, {"target": "manager", "component": "Hooks", "operation": "Show"}])",
         "/1/target", "\"manager\" has none"},
        {"missing argument", R"([{"target": "manager", "component": "Probe", "operation": "Count"}])", "/0/argument",
         "a whole number as the argument of Probe.Count"},
        {"fraction for a whole number",
         R"([{"target": "manager", "component": "Probe", "operation": "Count", "argument": 1.5}])", "/0/argument",
         "a whole number"},
        {"text for a flag", R"([{"target": "manager", "component": "Probe", "operation": "Flag", "argument": "yes"}])",
         "/0/argument", "true or false"},
        {"number for a text", R"([{"target": "manager", "component": "Probe", "operation": "Say", "argument": 1}])",
         "/0/argument", "a string"},
        {"argument for an operation taking none",
         R"([{"target": "manager", "component": "Probe", "operation": "Ping", "argument": 1}])", "/0/argument",
         "Probe.Ping takes none"},
        {"misspelt key", R"([{"target": "manager", "component": "Probe", "operaton": "Ping"}])", "/0/operaton",
         "one of: target, component, operation, argument"},
        {"missing target", R"([{"component": "Probe", "operation": "Ping"}])", "/0", "with a \"target\""},
        {"null target", R"([{"target": null, "component": "Probe", "operation": "Ping"}])", "/0/target",
         "a target object"},
        {"not a call", R"([5])", "/0", "a bound call"},
        {"not a list", ok, "", "a list of bound calls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadError error;
        // One bad binding refuses the whole file: no template comes back, not even one without the
        // faulty call.
        EXPECT_EQ(Loaded(db.TemplateFromText(File(c.calls), "screens/main.json"), error), nullptr);
        EXPECT_EQ(error.file, "screens/main.json");
        // For the unknown object the suffix "/0/target" gives
        // /objects/2/components/0/onShow/0/target, the target of the first call in the list.
        EXPECT_EQ(error.path, std::string("/objects/2/components/0/onShow") + c.path);
        EXPECT_THAT(error.expected, HasSubstr(c.expected));
    }
}

// "hooksComponent" is the id of a component, not of an object. The loader resolves it to the
// object carrying that component, and the call then runs on its Hooks.
TEST_F(AuthoredEvents, ATargetMayBeNamedByTheIdOfOneOfItsComponents) {
    Hooks* hooks = Spawn(R"([{"target": "hooksComponent", "component": "Hooks", "operation": "Vanish"}])");
    ASSERT_NE(hooks, nullptr);
    hooks->onShow.Invoke();
    // The object is looked up again by name because the hooks pointer dangles once Vanish has run.
    EXPECT_EQ(scene.FindObject("hooks"), nullptr);
}

TEST_F(AuthoredEvents, EachCopyOfATemplateCallsIntoItsOwnObjects) {
    Hooks* first = Spawn(R"([{"target": "manager", "component": "Probe", "operation": "Ping"}])");
    ASSERT_NE(first, nullptr);
    // Renaming the first copy leaves "manager" and "hooks" free, so the lookups after the second
    // spawn find the new objects, and the journal shows which manager a call reached.
    scene.FindObject("manager")->SetName("firstManager");
    first->Owner().SetName("firstHooks");
    scene.SpawnAll(*source);
    Hooks* second = scene.FindObject("hooks")->GetComponent<Hooks>();
    // The second copy goes first, so the expected lines, "manager.Ping" and then
    // "firstManager.Ping", would come out differently if both events shared one target.
    second->onShow.Invoke();
    first->onShow.Invoke();
    EXPECT_THAT(Journal(), ElementsAre("manager.Ping", "firstManager.Ping"));
    // The template's own prototypes never run.
    EXPECT_EQ(source->Roots()[2]->GetComponent<Hooks>()->onShow.Calls()[0].target.Get(), source->Roots()[0]);
}

TEST_F(AuthoredEvents, AnEventInvokedFromItsOwnCallsDoesNothingInsteadOfLoopingForever) {
    Hooks* hooks = Spawn(R"([
        {"target": "manager", "component": "Probe", "operation": "Ping"},
        {"target": "hooks", "component": "Hooks", "operation": "Show"},
        {"target": "manager", "component": "Probe", "operation": "Say", "argument": "after"}
    ])");
    ASSERT_NE(hooks, nullptr);
    // Ping is logged, Show invokes the running event again and that inner call returns at once,
    // then Say is logged. That makes two lines for each outer invocation and four in all.
    hooks->onShow.Invoke();
    hooks->Show();  // and it works again afterwards
    EXPECT_THAT(Journal(), ElementsAre("manager.Ping", "manager.Say(after)", "manager.Ping", "manager.Say(after)"));
}

TEST_F(AuthoredEvents, ACallThatDestroysTheEventsOwnerAtOnceLetsTheRestRun) {
    // Outside a frame the object's memory goes at once: the remaining calls must not touch it.
    Hooks* hooks = Spawn(R"([
        {"target": "hooks", "component": "Hooks", "operation": "Vanish"},
        {"target": "manager", "component": "Probe", "operation": "Ping"}
    ])");
    ASSERT_NE(hooks, nullptr);
    // The first call frees the object holding this very event, so the Ping after it must not
    // depend on anything stored in the event.
    hooks->onShow.Invoke();
    EXPECT_EQ(scene.FindObject("hooks"), nullptr);
    EXPECT_THAT(Journal(), ElementsAre("manager.Ping"));
}

TEST_F(AuthoredEvents, CallsOnADestroyedTargetAreSkippedAndInactiveTargetsStillGetThem) {
    Hooks* hooks = Spawn(R"([
        {"target": "manager", "component": "Probe", "operation": "Say", "argument": "one"},
        {"target": "screen", "component": "SceneObject", "operation": "SetActive", "argument": true}
    ])");
    ASSERT_NE(hooks, nullptr);
    SceneObject* manager = scene.FindObject("manager");
    // The manager is switched off in two ways, as an object and through its probe, and still gets
    // the call: only destruction makes a target unreachable.
    manager->SetActive(false);
    manager->GetComponent<Probe>()->SetEnabled(false);
    hooks->onShow.Invoke();
    EXPECT_THAT(Journal(), ElementsAre("manager.Say(one)"));
    scene.DestroyNow(manager);
    // Switched off again so that the last check proves the second invocation went on past the
    // destroyed manager and reached the screen.
    scene.FindObject("screen")->SetActive(false);
    hooks->onShow.Invoke();
    EXPECT_THAT(Journal(), ElementsAre("manager.Say(one)"));
    EXPECT_TRUE(scene.FindObject("screen", true)->ActiveSelf());
}

TEST_F(AuthoredEvents, WrittenBackTheCallsReadAsAuthored) {
    const Json authored = Json::parse(R"([
        {"target": "manager", "component": "Probe", "operation": "Count", "argument": 7},
        {"target": "screen", "component": "SceneObject", "operation": "SetActive", "argument": false}
    ])");
    // The returned hooks are not needed, since the next checks read the template that Spawn()
    // leaves in the fixture.
    Spawn(authored.dump());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(FieldTraits<AuthoredEvent>::Write(source->Roots()[2]->GetComponent<Hooks>()->onShow), authored);
}

// Bind() reports the same kinds of fault as a load, but as a returned result whose message starts
// with the faulty part: target, operation or argument. The text "3" is refused for Count, so
// arguments are not converted between types.
TEST_F(AuthoredEvents, BindingInCodeMakesTheChecksAFileGets) {
    SceneObject& manager = scene.CreateObject("manager");
    manager.AddComponent<Probe>();
    SceneObject& bare = scene.CreateObject("bare");
    AuthoredEvent e;
    const struct {
        SceneObject* target;
        const char* operation;
        Json argument;
        const char* message;  // a part of it
    } refused[] = {
        {&bare, "Ping", nullptr, "target: expected an object with a Probe (\"bare\" has none)"},
        {&manager, "Pong", nullptr, "operation: expected an operation of Probe"},
        {&manager, "Count", "3", "argument: expected a whole number"},
    };
    for (const auto& c : refused) {
        const Result<void> bound = e.Bind(*c.target, "Probe", c.operation, c.argument);
        // Stops the test if a bad binding was accepted, because the next line reads the error and
        // needs a failed result.
        ASSERT_FALSE(bound) << c.message;
        EXPECT_THAT(bound.Error().Message(), HasSubstr(c.message));
    }
    // None of the three refused bindings may leave a call behind, or the single journal line
    // expected below would have company.
    EXPECT_TRUE(e.Empty());
    const Result<void> bound = e.Bind(manager, "Probe", "Count", 3);
    // The streamed message is evaluated only when the check fails, so the error of a successful
    // result is never read.
    EXPECT_TRUE(bound) << bound.Error().Message();
    e.Invoke();
    EXPECT_THAT(Journal(), ElementsAre("manager.Count(3)"));
}

}  // namespace
}  // namespace lootline::testing
