/*
 * Exercises the asset loader by writing small JSON files to a temporary folder, or passing JSON as
 * text, and then checking either the objects that come out or the parts of the LoadError. The
 * types at the top are the subjects: their Describe functions supply the keys and bounds that the
 * reader holds the JSON to, and a component kind has to be in the Registry before a text names it.
 * The fixture makes a new folder and a new AssetDatabase for each test, so no cached asset carries
 * over, while the Registry is shared. Tests of live objects load a template first and then spawn
 * it into a Scene.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/core/File.h"
#include "engine/scene/Scene.h"
#include "tests/support/Loaded.h"

using namespace lootline;
namespace fs = std::filesystem;

namespace {

// The gap in the values matters: a number in a file is taken if it is the value of an enumerator,
// so 5 reads as Angry, while 3, inside the gap, and -1 are refused.
LOOTLINE_ENUM(Mood, Calm, Angry = 5, Sleepy)

struct Setting {
    LOOTLINE_TYPE(Setting)
    float volume = 1;
    std::string label;
};
// Binds each JSON key to a member and attaches the bounds checked on reading. A volume of 2 fails
// with "at most 1"; a key with no entry here is refused as unknown.
void Setting::Describe(TypeBuilder<Setting>& t) {
    t.Field("volume", &Setting::volume).AtLeast(0).AtMost(1);
    t.Field("label", &Setting::label);
}

// A component with a field of its own named "type".
struct Typed : Component {
    LOOTLINE_TYPE(Typed)
    Mood type = Mood::Calm;
};
// This key collides with "type", the usual key for a component's kind, so such a component has to
// give its kind under "component" instead.
void Typed::Describe(TypeBuilder<Typed>& t) { t.Field("type", &Typed::type); }

// A component whose older data still carries a field that nothing reads.
struct Retired : Component {
    LOOTLINE_TYPE(Retired)
    float weight = 1;
};
void Retired::Describe(TypeBuilder<Retired>& t) {
    t.Field("weight", &Retired::weight).Above(0);
    // There is no member behind this name. The key is accepted and its value dropped, so older
    // data still loads, whereas leaving the entry out would make that key an unknown field.
    t.Ignored("colour");
}

struct Catalogue {
    LOOTLINE_TYPE(Catalogue)
    std::vector<Setting> items;
    // Written as paths of prefab files. The loaded entries share the database's cached templates
    // rather than holding copies.
    std::vector<std::shared_ptr<Template>> templates;
};
void Catalogue::Describe(TypeBuilder<Catalogue>& t) {
    t.Field("items", &Catalogue::items);
    t.Field("templates", &Catalogue::templates);
}

// Has a field for each sort of value the tests convert: numbers, an enum, a vector, a colour, a
// curve, references by id, and shared data.
struct Gadget : Component {
    LOOTLINE_TYPE(Gadget)
    float speed = 2;
    int32_t count = 0;
    Mood mood = Mood::Calm;
    Vec3 offset{0};
    Color tint;
    Curve curve;
    Ref<SceneObject> target;
    // May be written as the id of a component or as the id of the object that carries one: in the
    // first test both "ga" and "b" lead to a Gadget.
    Ref<Gadget> peer;
    std::shared_ptr<Catalogue> catalogue;
    // The tests give this one as an object written in place, while the catalogue above is given as
    // the path of a file.
    std::shared_ptr<Setting> setting;
};
void Gadget::Describe(TypeBuilder<Gadget>& t) {
    t.Field("speed", &Gadget::speed).Above(0);
    t.Field("count", &Gadget::count);
    t.Field("mood", &Gadget::mood);
    // The bound holds for each axis by itself, in both directions: [0, 0, -2e5] fails on z alone.
    t.Field("offset", &Gadget::offset).Within(kMaxPosition);
    t.Field("tint", &Gadget::tint);
    t.Field("curve", &Gadget::curve);
    t.Field("target", &Gadget::target);
    t.Field("peer", &Gadget::peer);
    t.Field("catalogue", &Gadget::catalogue);
    t.Field("setting", &Gadget::setting);
}

class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, so Add is called again for the same kind whenever several
        // tests share a process.
        Registry::Get().Add<Gadget>();
        // The process id and the test name together keep test processes that run at the same time
        // out of each other's folders.
        root = fs::temp_directory_path() / ("lootline-assets-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // The database is rooted one level down, at "assets", which leaves room in root for files
        // that lie outside its reach but are still removed by TearDown.
        fs::create_directories(root / "assets" / "prefabs");
        db = std::make_unique<AssetDatabase>((root / "assets").string());
    }
    void TearDown() override { fs::remove_all(root); }
    // Takes a path relative to the assets folder and creates the folders on the way. The temporary
    // stream closes at the end of its statement, so the text is on file before a load follows.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / "assets" / rel).parent_path());
        std::ofstream(root / "assets" / rel) << text;
    }
    fs::path root;
    std::unique_ptr<AssetDatabase> db;
};

TEST_F(AssetsFixture, LoadsObjectsFieldsReferencesAndAssets) {
    Write("data/catalogue.json", R"({"items": [{"volume": 0.5, "label": "a"}], "templates": ["prefabs/bolt.json"]})");
    Write("prefabs/bolt.json", R"({"name": "Bolt", "id": "bolt", "components": [{"type": "Gadget", "target": "bolt"}],
        "children": [{"name": "Tip", "id": "tip"}]})");
    // The references run both ways: "ga" names "b", which comes later in the text, and "b" names
    // "ga", which came before. Ids must therefore be resolved across the whole file, not as each
    // object is read.
    Write("scene.json", R"({"objects": [
        {"name": "A", "id": "a", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Gadget", "id": "ga", "speed": 3, "count": 4, "mood": "Angry",
            "offset": [1, 0, 0], "tint": "#ff000080", "curve": [[0, 0], [1, 2]],
            "target": "b", "peer": "b", "catalogue": "data/catalogue.json", "setting": {"volume": 0.25}}]},
        {"name": "B", "id": "b", "active": false, "components": [{"type": "Gadget", "peer": "ga"}],
         "children": [{"template": "prefabs/bolt.json", "id": "bolt1", "position": [0, 1, 0]}]}
    ]})");
    LoadError err;
    auto t = Loaded(db->LoadTemplate("scene.json"), err);
    ASSERT_TRUE(t) << err.Message();
    Scene scene;
    auto roots = scene.SpawnAll(*t);
    ASSERT_EQ(roots.size(), 2u);
    Gadget* ga = roots[0]->GetComponent<Gadget>();
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->speed, 3);
    EXPECT_EQ(ga->count, 4);
    EXPECT_EQ(ga->mood, Mood::Angry);
    // The last pair of digits is the alpha: 80 in hexadecimal is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(ga->tint.a, 128 / 255.0f, 1e-6);
    // The keys go from 0 to 2 over one unit of time, so halfway gives 1.
    EXPECT_FLOAT_EQ(ga->curve.Evaluate(0.5f), 1.0f);
    EXPECT_NEAR(roots[0]->Xform().Euler().y, 90, 1e-3);
    EXPECT_EQ(ga->target.Get(), roots[1]);
    EXPECT_EQ(ga->peer.Get(), roots[1]->GetComponent<Gadget>());
    EXPECT_EQ(roots[1]->GetComponent<Gadget>()->peer.Get(), ga);
    EXPECT_FALSE(roots[1]->ActiveSelf());
    ASSERT_TRUE(ga->catalogue);
    EXPECT_EQ(ga->catalogue->items[0].volume, 0.5f);
    EXPECT_EQ(ga->setting->volume, 0.25f);
    // The instance of the prefab refers to its own copy.
    SceneObject& bolt = roots[1]->Xform().Child(0).Owner();
    EXPECT_EQ(bolt.Name(), "Bolt");
    // The prefab's Gadget targets "bolt", the id inside the prefab file, although the instance was
    // given the id "bolt1". The reference has to follow the copy, not the template's object.
    EXPECT_EQ(bolt.GetComponent<Gadget>()->target.Get(), &bolt);
    EXPECT_EQ(bolt.Xform().LocalPosition(), Vec3(0, 1, 0));
    // Cached: the same asset object on a second load.
    EXPECT_EQ(db->LoadTemplate("scene.json").Value().get(), t.get());
    EXPECT_EQ(ga->catalogue->templates[0].get(), db->LoadTemplate("prefabs/bolt.json").Value().get());
}

TEST_F(AssetsFixture, BadFilesNameTheFileThePathAndWhatWasExpected) {
    Write("prefabs/broken.json", R"({"components": [{"type": "Gadget", "speed": "fast"}]})");
    Write("outside.json", "{}");
    // Opening a pipe that has no writer would normally block, so the loader has to find out what
    // kind of file it is before reading, or this test would hang.
    ASSERT_EQ(::mkfifo((root / "assets" / "prefabs" / "fifo.json").c_str(), 0600), 0);
    Write("prefabs/huge.json", "");
    fs::resize_file(root / "assets" / "prefabs" / "huge.json", kMaxReadFileBytes + 1);  // sparse: no disk taken
    // The file blamed depends on where the fault lies. Bad content in a prefab names the prefab
    // and a path within it; a prefab that cannot be read at all names the referring file, at its
    // "template" key.
    struct Case {
        const char* text;
        const char* file;
        const char* path;
        const char* expectedContains;
    };
    // Each row has one fault. In the syntax row the second line is a space, "children", a colon, a
    // space and then the list, which puts the stray second comma at column 20. The values 1e39 and
    // 4e38 are valid JSON numbers but exceed the largest float, about 3.4e38. In the row with two
    // moods the 5 is accepted, so the path must point at the child's -1.
    const Case cases[] = {
        {"{ not json", "bad.json", "", "valid JSON"},
        {"[1, 2]", "bad.json", "/", "an object tree"},
        {R"({"components": [{"type": "Nope"}]})", "bad.json", "/components/0/type", "known component type"},
        {R"({"components": [{"type": "Gadget", "sped": 1}]})", "bad.json", "/components/0/sped", "a field of Gadget"},
        {R"({"components": [{"type": "Gadget", "speed": "x"}]})", "bad.json", "/components/0/speed", "a number"},
        {R"({"components": [{"type": "Gadget", "speed": -1}]})", "bad.json", "/components/0/speed", "above 0"},
        {R"({"components": [{"type": "Gadget", "mood": "Happy"}]})", "bad.json", "/components/0/mood", "Calm|Angry|Sleepy"},
        {R"({"components": [{"type": "Gadget", "target": "ghost"}]})", "bad.json", "/components/0/target", "'ghost' is not one"},
        {R"({"children": [{"id": "x"}, {"id": "x"}]})", "bad.json", "/children/1/id", "not used before"},
        {R"({"components": [{"type": "Gadget", "catalogue": "../outside.json"}]})", "bad.json", "/components/0/catalogue", "stays inside"},
        {R"({"components": [{"type": "Gadget", "catalogue": "/etc/passwd"}]})", "bad.json", "/components/0/catalogue", "relative path"},
        {R"({"components": [{"type": "Gadget", "setting": {"volume": 2}}]})", "bad.json", "/components/0/setting/volume", "at most 1"},
        {R"({"children": [{"template": "prefabs/broken.json"}]})", "prefabs/broken.json", "/components/0/speed", "a number"},
        {R"({"children": [{"template": "prefabs/missing.json"}]})", "bad.json", "/children/0/template", "No such file"},
        {R"({"children": [{"template": "prefabs/fifo.json"}]})", "bad.json", "/children/0/template", "not a regular file"},
        {R"({"children": [{"template": "prefabs/huge.json"}]})", "bad.json", "/children/0/template", "larger than 64 MB"},
        // Lengths beyond the authored ranges, which keep every value made from them finite.
        {R"({"position": [0, 1e6, 0]})", "bad.json", "/position", "[x, y, z], each a number of at least -100000 and of at most 100000"},
        {R"({"scale": [2e4, 1, 1]})", "bad.json", "/scale", "each a number of at least -10000 and of at most 10000"},
        {R"({"components": [{"type": "Gadget", "offset": [0, 0, -2e5]}]})", "bad.json", "/components/0/offset", "at least -100000"},
        {R"({"colour": 1})", "bad.json", "/colour", "one of: name"},
        {"{\"name\": \"a\",\n \"children\": [1, 2,,]}", "bad.json", "line 2, column 20", "valid JSON"},
        {R"({"components": [{"type": "Gadget", "mood": 3}]})", "bad.json", "/components/0/mood", "3 is none"},
        {R"({"components": [{"type": "Gadget", "mood": 5}], "children": [{"components": [{"type": "Gadget", "mood": -1}]}]})",
         "bad.json", "/children/0/components/0/mood", "-1 is none"},
        {R"({"components": [{"type": "Gadget", "speed": 1e39}]})", "bad.json", "/components/0/speed", "range of a float"},
        {R"({"components": [{"type": "Gadget", "offset": [0, -1e300, 0]}]})", "bad.json", "/components/0/offset", "range of a float"},
        {R"({"components": [{"type": "Gadget", "curve": 4e38}]})", "bad.json", "/components/0/curve", "range of a float"},
    };
    for (const Case& c : cases) {
        LoadError err;
        // The name passed with the text serves as the file in messages; no bad.json exists on
        // disk.
        auto t = Loaded(db->TemplateFromText(c.text, "bad.json"), err);
        EXPECT_FALSE(t) << c.text;
        EXPECT_EQ(err.file, c.file) << c.text;
        // An empty path in the table leaves the location unchecked.
        if (std::string(c.path).size()) {
            EXPECT_EQ(err.path, c.path) << c.text << " -> " << err.Message();
        }
        EXPECT_NE(err.expected.find(c.expectedContains), std::string::npos) << c.text << " -> " << err.Message();
    }
}

TEST_F(AssetsFixture, AKindUnderComponentLeavesTypeToTheComponentsOwnField) {
    Registry::Get().Add<Typed>();
    LoadError err;
    auto t = Loaded(db->TemplateFromText(R"({"components": [{"component": "Typed", "type": "Sleepy"}]})", "typed.json"), err);
    ASSERT_TRUE(t) << err.Message();
    // Read from the template's own object, without spawning a scene.
    EXPECT_EQ(t->Root()->GetComponent<Typed>()->type, Mood::Sleepy);
    // An unknown kind is named at the key it was written under.
    EXPECT_FALSE(Loaded(db->TemplateFromText(R"({"components": [{"component": "Nope"}]})", "typed.json"), err));
    EXPECT_EQ(err.path, "/components/0/component");
}

// An ignored field passes whatever it holds, in a component and in a "set"; its neighbours are
// still read and checked, and a name that is not ignored still fails.
TEST_F(AssetsFixture, IgnoredFieldsArePassedOverAndTheRestStillChecked) {
    Registry::Get().Add<Retired>();
    Write("prefabs/retired.json", R"({"components": [{"type": "Retired", "id": "w", "colour": {"any": [1]}, "weight": 2}]})");
    LoadError err;
    // No ghost.json exists, so the ignored string must not be looked up as an asset. The weight
    // beside it still replaces the prefab's 2 with 3.
    auto t = Loaded(db->TemplateFromText(R"({"objects": [{"template": "prefabs/retired.json", "set": [
        {"target": "w", "fields": {"colour": "ghost.json", "weight": 3}}]}]})", "scene.json"), err);
    ASSERT_TRUE(t) << err.Message();
    Scene scene;
    auto roots = scene.SpawnAll(*t);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->GetComponent<Retired>()->weight, 3);
    // The first row shows that an ignored neighbour does not shield a bad weight; the second that
    // only the exact spelling "colour" is ignored.
    const struct {
        const char* text;
        const char* path;
    } refused[] = {
        {R"({"components": [{"type": "Retired", "colour": 1, "weight": -1}]})", "/components/0/weight"},
        {R"({"components": [{"type": "Retired", "color": 1}]})", "/components/0/color"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(Loaded(db->TemplateFromText(c.text, "bad.json"), err)) << c.text;
        EXPECT_EQ(err.path, c.path) << c.text << " -> " << err.Message();
    }
}

// A scene made of another with a few values changed: "set" changes the named fields of components
// inside the instance, including a field called "type", and leaves every other value, and the
// template itself, as they were.
TEST_F(AssetsFixture, SetChangesFieldsOfComponentsInsideATemplateInstance) {
    Registry::Get().Add<Typed>();
    Write("prefabs/base.json", R"({"name": "Base", "children": [
        {"name": "Hand", "id": "hand", "components": [{"type": "Gadget", "speed": 3, "count": 4, "peer": "g2"}]},
        {"name": "Other", "components": [{"type": "Gadget", "id": "g2", "speed": 5}, {"component": "Typed", "id": "look"}]}]})");
    LoadError err;
    // An entry finds its component in one of two ways: an object's id together with a kind, as for
    // "hand", or a component's own id, as for "look". The inner "target" is Gadget's field, and
    // its id "marker" belongs to the outer scene, not to the prefab.
    auto t = Loaded(db->TemplateFromText(R"({"objects": [{"template": "prefabs/base.json", "id": "base", "set": [
        {"target": "hand", "component": "Gadget", "fields": {"speed": 7, "mood": "Angry", "target": "marker"}},
        {"target": "look", "fields": {"type": "Sleepy"}}]},
        {"name": "Marker", "id": "marker"}]})", "scene.json"), err);
    ASSERT_TRUE(t) << err.Message();
    Scene scene;
    auto roots = scene.SpawnAll(*t);
    ASSERT_EQ(roots.size(), 2u);
    SceneObject& hand = roots[0]->Xform().Child(0).Owner();
    SceneObject& other = roots[0]->Xform().Child(1).Owner();
    const Gadget* g = hand.GetComponent<Gadget>();
    EXPECT_EQ(g->speed, 7);
    EXPECT_EQ(g->mood, Mood::Angry);
    EXPECT_EQ(g->count, 4);
    EXPECT_EQ(g->target.Get(), roots[1]);
    EXPECT_EQ(g->peer.Get(), other.GetComponent<Gadget>());  // still the instance's own
    EXPECT_EQ(other.GetComponent<Gadget>()->speed, 5);
    EXPECT_EQ(other.GetComponent<Typed>()->type, Mood::Sleepy);
    // Loaded by path from the same database, so a change written into the shared template would
    // show here as 7 instead of 3.
    const auto base = db->LoadTemplate("prefabs/base.json").Value();
    EXPECT_EQ(base->Root()->Xform().Child(0).Owner().GetComponent<Gadget>()->speed, 3);

    struct Case {
        const char* set;
        const char* path;
        const char* expectedContains;
    };
    const Case cases[] = {
        {R"([{"target": "nobody", "component": "Gadget", "fields": {}}])", "/objects/0/set/0/target", "'nobody' is not one"},
        {R"([{"target": "hand", "component": "Typed", "fields": {}}])", "/objects/0/set/0/component", "a kind that 'hand' has"},
        {R"([{"target": "hand", "fields": {}}])", "/objects/0/set/0/target", "a component id"},
        {R"([{"target": "g2", "fields": {"speed": -1}}])", "/objects/0/set/0/fields/speed", "above 0"},
        {R"([{"target": "g2", "fields": {"sped": 1}}])", "/objects/0/set/0/fields/sped", "a field of Gadget"},
        {R"([{"target": "g2", "value": 1}])", "/objects/0/set/0/value", "one of: target"},
        {R"({"g2": {}})", "/objects/0/set", "a list"},
    };
    for (const Case& c : cases) {
        // The row's text becomes the whole value of "set", which lets the last row put an object
        // where a list belongs.
        const std::string text = std::string(R"({"objects": [{"template": "prefabs/base.json", "set": )") + c.set + "}]}";
        EXPECT_FALSE(Loaded(db->TemplateFromText(text, "scene.json"), err)) << c.set;
        EXPECT_EQ(err.path, c.path) << c.set << " -> " << err.Message();
        EXPECT_NE(err.expected.find(c.expectedContains), std::string::npos) << c.set << " -> " << err.Message();
    }
    // "set" needs a template instance to act on; on a plain object the key itself is refused.
    EXPECT_FALSE(Loaded(db->TemplateFromText(R"({"name": "A", "set": []})", "scene.json"), err));
    EXPECT_EQ(err.path, "/set");
}

// Children nest deeply only in hostile files; the reader refuses them with the file named instead
// of running out of stack, counting the levels that a template instance brings along.
TEST_F(AssetsFixture, NestingBeyondTheLimitIsRefusedWithTheFileNamed) {
    // Wraps the leaf in levels - 1 objects, so the leaf sits at the given level: nested(3, "{}")
    // is two wrappers with the leaf at level 3.
    auto nested = [](int levels, const std::string& leaf) {
        std::string text;
        for (int i = 1; i < levels; ++i) text += R"({"children": [)";
        text += leaf;
        for (int i = 1; i < levels; ++i) text += "]}";
        return text;
    };
    Write("prefabs/tall.json", nested(60, "{}"));
    std::string chain;
    // Builds a chain of twenty files, link0 to link19, each being an instance of the next and the
    // last a plain object, so that it runs well past the limit of 16.
    for (int i = 0; i < 20; ++i)
        Write("prefabs/link" + std::to_string(i) + ".json",
              i == 19 ? std::string("{}") : R"({"template": "prefabs/link)" + std::to_string(i + 1) + R"(.json"})");
    struct Case {
        std::string text;
        const char* file;
        const char* expectedContains;  // empty: loads
    };
    // Each object level costs two JSON levels, an object and a list. At 101 levels that makes 201,
    // under the parser's 256, so the object limit answers; at 5000 the parser's does. A template's
    // root takes the place of the leaf: at level 42, 41 + 60 makes 101, one too many. In the chain
    // link15 is the sixteenth link file, and the one that asks for link16.
    const Case cases[] = {
        {nested(kMaxObjectDepth, "{}"), "", ""},
        {nested(kMaxObjectDepth + 1, "{}"), "bad.json", "at most 100 levels"},
        {nested(5000, "{}"), "bad.json", "JSON that nests at most 256 levels deep"},
        {nested(40, R"({"template": "prefabs/tall.json"})"), "", ""},  // 39 + 60 levels
        {nested(42, R"({"template": "prefabs/tall.json"})"), "bad.json", "60 deep at level 42"},
        {R"({"template": "prefabs/link0.json"})", "prefabs/link15.json", "files nested at most 16 deep"},
    };
    for (const Case& c : cases) {
        LoadError err;
        auto t = Loaded(db->TemplateFromText(c.text, "bad.json"), err);
        // Rows without an expected message are the ones that must load, which pins the limit from
        // below as well.
        if (!*c.expectedContains) {
            EXPECT_TRUE(t) << err.Message();
            continue;
        }
        // The messages are cut short because the text with 5000 levels is about 80,000 characters
        // long.
        EXPECT_FALSE(t) << c.text.substr(0, 80);
        EXPECT_EQ(err.file, c.file) << err.Message().substr(0, 300);
        EXPECT_NE(err.expected.find(c.expectedContains), std::string::npos) << err.Message().substr(0, 300);
    }
}

TEST_F(AssetsFixture, CyclesAndEscapingLinksAreRefused) {
    Write("prefabs/a.json", R"({"children": [{"template": "prefabs/b.json"}]})");
    Write("prefabs/b.json", R"({"children": [{"template": "prefabs/a.json"}]})");
    LoadError err;
    // Loading a needs b, which needs a again before a is finished. The message checked is the one
    // about self-containment, so the cycle must be noticed before the limit on nested files is
    // reached.
    EXPECT_FALSE(Loaded(db->LoadTemplate("prefabs/a.json"), err));
    EXPECT_NE(err.Message().find("does not contain itself"), std::string::npos) << err.Message();

    std::ofstream(root / "secret.json") << "{}";
    // The link has an ordinary relative path inside the assets folder, so the path's spelling
    // gives nothing away; the refusal has to come from where the link leads.
    fs::create_symlink(root / "secret.json", root / "assets" / "link.json");
    EXPECT_FALSE(Loaded(db->LoadTemplate("link.json"), err));
    EXPECT_NE(err.expected.find("leads out"), std::string::npos) << err.Message();
}

}  // namespace
