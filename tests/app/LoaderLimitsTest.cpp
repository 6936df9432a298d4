// Every loader of outside files against files no author writes: far larger than any real asset,
// nesting far deeper, including themselves or each other, numbers beyond what their fields hold.
// Each is refused with a message that names the file, having read no more than its limits let it
// (a row that read a whole huge file or recursed through its nesting would take the test's time
// and memory, or its stack, instead).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Setup.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Assets.h"
#include "engine/core/File.h"
#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFile.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/render/Font.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "game/flow/LevelData.h"
#include "game/loot/JewelData.h"

using namespace lootline;

namespace {

namespace fs = std::filesystem;

// The position of each kind here is its index into the names in NameOf, so the two lists must stay
// in the same order: Gltf is 8, and entry 8 there is "glTF mesh". A new kind needs a name at the
// same position, a case in Load and a row in the size test below.
enum class Kind { Template, Levels, Jewels, Material, RenderTexture, MeshAsset, Clip, Controller, Gltf, Font, Image, Store, Script };

const char* NameOf(Kind k) {
    static const char* const kNames[] = {"template", "level catalogue", "jewel catalogue", "material", "render texture",
                                         "mesh description", "clip", "controller", "glTF mesh", "font", "image",
                                         "store file", "input script"};
    // The index is not checked against the array, so this relies on the enum and the names having
    // the same length.
    return kNames[static_cast<int>(k)];
}

// `n` arrays inside each other, around `inner`.
std::string Deep(size_t n, const std::string& inner = "") { return std::string(n, '[') + inner + std::string(n, ']'); }

// Gives each test a private copy of the assets in a temporary folder, where broken files can sit
// beside real ones and refer to them. Write puts a file there, and Load runs the loader for a kind
// and turns its outcome into one form: a message when the file was refused, nothing when it
// loaded. The tests can then treat loaders with different signatures alike.
class LoaderLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows name components by type, such as HandController and PathManager, so the types
        // are registered before a loader meets them.
        RegisterAllTypes();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("lootline-limits-" + std::to_string(::getpid()));
        // A run that was killed never reached TearDown, and its process id can come round again,
        // so leftovers go first. Removing a folder that does not exist is not an error.
        fs::remove_all(root);
        fs::create_directories(root);
        // With the root already there, this copies what is inside assets, not the folder itself,
        // so a path such as game/jewels/money.json resolves against root just as it does in the
        // source tree.
        fs::copy(fs::path(LOOTLINE_SOURCE_DIR) / "assets", root, fs::copy_options::recursive);
        fs::create_directories(root / "bad");
    }
    // GoogleTest runs this after a failed ASSERT in the test body too, so a failing row leaves no
    // copy behind.
    void TearDown() override { fs::remove_all(root); }

    // The path is relative to root and its folder must exist already, since an ofstream creates
    // none. The stream is a temporary that closes at the end of the statement, so the whole text
    // is in the file before a loader opens it. Binary mode keeps the bytes as given.
    void Write(const std::string& path, const std::string& text) const {
        std::ofstream(root / path, std::ios::binary) << text;
    }

    // The message of a load that failed, or none when the file loaded. The loaders that keep
    // going without the file (fonts, the store) say why in the log.
    std::optional<std::string> Load(Kind kind, const std::string& path) const {
        // A new database for each load, so that no row depends on what an earlier row loaded.
        AssetDatabase db(root.string());
        // Some loaders take a path relative to the assets folder, others a full one. The full path
        // ends with the relative one, so a test that searches the message for the relative path
        // works for both.
        const std::string file = (root / path).string();
        // Generic because each loader returns a result of its own type; what they share is the
        // test for success and the error's message.
        auto message = [](const auto& r) -> std::optional<std::string> {
            if (r) return std::nullopt;
            return r.Error().Message();
        };
        switch (kind) {
            case Kind::Template: return message(db.LoadTemplate(path));
            case Kind::Levels: return message(db.Load<LevelData>(path));
            case Kind::Jewels: return message(db.Load<JewelData>(path));
            case Kind::Material: return message(db.Load<Material>(path));
            case Kind::RenderTexture: return message(db.Load<RenderTexture>(path));
            case Kind::MeshAsset: return message(db.Load<Mesh>(path));
            case Kind::Clip: return message(db.Load<AnimationClip>(path));
            case Kind::Controller: return message(db.Load<AnimatorController>(path));
            case Kind::Gltf: return message(LoadMeshFile(root.string(), path));
            case Kind::Image: return message(LoadImageFile(file));
            case Kind::Script: {
                // Reading and parsing are separate steps and either may refuse: an oversized file
                // stops at the read, a deeply nested one at the parse. The parser sees text alone,
                // so it is handed the file name for its messages.
                Result<std::string> text = ReadWholeFile(file);
                if (!text) return text.Error().Message();
                return message(ParseInputScript(*text, file));
            }
            case Kind::Font:
            case Kind::Store: {
                Log log;
                log.SetEcho(false, false);
                if (kind == Kind::Font) {
                    // Font::Load hands back a font even when the file is refused, so falling back
                    // to the built-in one is what counts as a failure here.
                    if (!Font::Load(file, log)->IsBuiltIn()) return std::nullopt;
                } else {
                    // The store has no result to return either; a warning in this fresh log after
                    // construction is the sign that the file was refused.
                    FileStore store(file, &log);
                    if (log.Warnings() == 0) return std::nullopt;
                }
                // The latest entry is taken as the reason. If a loader gave up silently, the
                // placeholder is returned instead of nothing, so the caller does not take it for a
                // file that loaded; the check for the file name then fails and prints it.
                return log.Recent().empty() ? std::string("(nothing said)") : log.Recent().back();
            }
        }
        // Each enumerator returns inside the switch, so this is reached just for a value outside
        // the enum.
        return std::nullopt;
    }

    fs::path root;
};

// Each row is one file, one loader and the words its refusal must contain. The helper files come
// first because a row can write a single file, while a cycle through two files needs both on disk
// before the load starts.
TEST_F(LoaderLimits, FilesNoAuthorWritesAreRefusedWithTheFileNamed) {
    const size_t kDeep = 200000;  // a 400 KB file; a real one nests fewer than 20 levels
    // An empty text means the file was written beforehand, as for the self and ping rows. When
    // named is left null, the message must name the row's own file.
    struct Case {
        const char* what;
        Kind kind;
        const char* file;      // written under the assets folder
        std::string text;
        const char* expected;  // part of the message
        const char* named = nullptr;  // the file the message names, when another one (a cycle)
    };
    // Files the rows below name.
    Write("bad/self.json", R"({"name": "Self", "children": [{"template": "bad/self.json"}]})");
    // Loading ping leads to pong, and pong asks for ping, which is still being loaded. The refusal
    // is expected to name pong, the file that holds the reference closing the circle, which is why
    // that row sets named.
    Write("bad/ping.json", R"({"name": "Ping", "children": [{"template": "bad/pong.json"}]})");
    Write("bad/pong.json", R"({"name": "Pong", "children": [{"template": "bad/ping.json"}]})");
    // The middle of a cycle across two kinds of file: the catalogue bad/levels-cycle.json names
    // this level, and the level's Manager names the catalogue again. The row writes the catalogue
    // itself.
    Write("bad/level-with-catalogue.json",
          R"({"name": "Level", "components": [{"type": "Manager", "levelData": "bad/levels-cycle.json"}]})");
    Write("bad/jewel-with-catalogue.json",
          R"({"name": "Jewel", "components": [{"type": "JewelManager", "data": "bad/jewels-cycle.json"}]})");

    // The expected words tell where a number is caught. 1e400 is beyond a double, whose largest
    // value is about 1.8e308, so those rows expect "number overflow"; 1e39 fits a double but not a
    // float, which ends near 3.4e38, so it gets as far as the field's own check. In the glTF rows,
    // 3 points of three 4-byte floats fill the 36-byte buffer exactly, while a billion points
    // would need 12 GB, so the count has to be checked against the buffer.
    const Case cases[] = {
        // Nesting.
        {"arrays nested 200,000 deep", Kind::Template, "bad/deep.json", Deep(kDeep), "nest"},
        {"a field's value nested 200,000 deep", Kind::Template, "bad/deep-field.json",
         R"({"name": "A", "position": )" + Deep(kDeep, "0") + "}", "nest"},
        {"objects nested 200,000 deep", Kind::Template, "bad/deep-objects.json",
         [&] {
             // Deep makes arrays alone, so nested objects are built here. Each level takes 6 bytes
             // to open and 1 to close, about 1.4 MB in all, well below the 64 MB limit, so the
             // refusal must come from the nesting and not the size.
             std::string s;
             for (size_t i = 0; i < kDeep; ++i) s += R"({"a": )";
             // The innermost 0 and the matching braces make the text valid JSON, leaving its depth
             // as the one thing to refuse.
             return s + "0" + std::string(kDeep, '}');
         }(),
         "nest"},
        {"a catalogue nested 200,000 deep", Kind::Levels, "bad/deep-levels.json", R"({"levels": )" + Deep(kDeep) + "}", "nest"},
        {"a jewel catalogue nested 200,000 deep", Kind::Jewels, "bad/deep-jewels.json", R"({"jewels": )" + Deep(kDeep) + "}", "nest"},
        {"a material nested 200,000 deep", Kind::Material, "bad/deep-material.json", R"({"color": )" + Deep(kDeep) + "}", "nest"},
        {"a mesh nested 200,000 deep", Kind::MeshAsset, "bad/deep-mesh.json", R"({"primitive": "box", "size": )" + Deep(kDeep) + "}", "nest"},
        {"a clip nested 200,000 deep", Kind::Clip, "bad/deep-clip.json", R"({"length": 1, "tracks": )" + Deep(kDeep) + "}", "nest"},
        {"a controller nested 200,000 deep", Kind::Controller, "bad/deep-controller.json", R"({"states": )" + Deep(kDeep) + "}", "nest"},
        {"a glTF nested 200,000 deep", Kind::Gltf, "bad/deep.gltf", R"({"asset": {"version": "2.0"}, "extras": )" + Deep(kDeep) + "}", "nest"},
        {"a store nested 200,000 deep", Kind::Store, "bad/deep-store.json", R"({"LevelIndex": )" + Deep(kDeep) + "}", "nest"},
        {"an input script nested 200,000 deep", Kind::Script, "bad/deep-script.json", R"({"events": )" + Deep(kDeep) + "}", "nest"},
        // Including themselves, or each other.
        {"a template that includes itself", Kind::Template, "bad/self.json", "", "does not contain itself"},
        {"two templates that include each other", Kind::Template, "bad/ping.json", "", "does not contain itself", "bad/pong.json"},
        {"a level catalogue whose level names the catalogue", Kind::Levels, "bad/levels-cycle.json",
         R"({"levels": [{"currentPath": "bad/level-with-catalogue.json"}]})", "does not contain itself", "bad/level-with-catalogue.json"},
        {"a jewel catalogue whose jewel names the catalogue", Kind::Jewels, "bad/jewels-cycle.json",
         R"({"jewels": [{"type": "money", "jewelInScene": "bad/jewel-with-catalogue.json", "jewelInEnd": "bad/jewel-with-catalogue.json"}]})",
         "does not contain itself", "bad/jewel-with-catalogue.json"},
        {"a controller whose clip is the controller", Kind::Controller, "bad/controller-self.json",
         R"({"entry": "A", "states": [{"name": "A", "clip": "bad/controller-self.json"}]})", "does not contain itself"},
        {"a glTF whose buffer is the file itself", Kind::Gltf, "bad/self.gltf",
         R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "self.gltf", "byteLength": 100000000}]})", "self.gltf"},
        // Numbers beyond what the field holds (JSON has no NaN: 1e400 is the closest a file comes).
        {"a position beyond a double", Kind::Template, "bad/huge-position.json", R"({"name": "A", "position": [1e400, 0, 0]})", "number overflow"},
        {"a curve key beyond a float", Kind::Template, "bad/huge-curve.json",
         R"({"name": "A", "components": [{"type": "HandController", "distanceCurve": [[0, 0], [1e39, 1]]}]})", "float"},
        {"a level path that is a number", Kind::Levels, "bad/number-levels.json", R"({"levels": [{"currentPath": 1e400}]})", "number overflow"},
        // Periods: a wave or a sweep of no duration has no motion to run.
        {"a hand path's wave period of 0", Kind::Template, "bad/way-time.json",
         R"({"name": "A", "components": [{"type": "PathManager", "wayTime": 0}]})", "wayTime"},
        {"a shoulder's sweep period of 0", Kind::Template, "bad/amplitude-time.json",
         R"({"name": "A", "components": [{"type": "ShoulderController", "amplitudeTime": 0}]})", "amplitudeTime"},
        {"a jewel kind out of its list", Kind::Jewels, "bad/kind-jewels.json",
         R"({"jewels": [{"type": 7, "jewelInScene": "game/jewels/money.json", "jewelInEnd": "game/jewels/money.json"}]})", "type"},
        {"a colour beyond a float", Kind::Material, "bad/huge-color.json", R"({"color": [1e39, 0, 0, 1]})", "color"},
        {"a gloss beyond its range", Kind::Material, "bad/gloss.json", R"({"gloss": 1e300})", "gloss"},
        {"a render texture of 3e9 pixels a side", Kind::RenderTexture, "bad/huge-texture.json", R"({"width": 3e9, "height": 1})", "width"},
        {"a render texture a billion pixels wide", Kind::RenderTexture, "bad/wide-texture.json", R"({"width": 1000000000, "height": 1})", "width"},
        {"a sphere of a billion segments", Kind::MeshAsset, "bad/huge-sphere.json", R"({"primitive": "sphere", "segments": 1000000000})", "segments"},
        {"a box beyond a float", Kind::MeshAsset, "bad/huge-box.json", R"({"primitive": "box", "size": [1e39, 1, 1]})", "size"},
        {"a clip longer than a double", Kind::Clip, "bad/long-clip.json", R"({"length": 1e400, "tracks": []})", "number overflow"},
        {"a clip longer than a float", Kind::Clip, "bad/float-clip.json", R"({"length": 1e39, "tracks": []})", "range of a float"},
        {"a clip key beyond a float", Kind::Clip, "bad/key-clip.json",
         R"({"length": 1, "tracks": [{"path": "A", "rotation": {"y": [[0, 0], [0.5, 1e39]]}}]})", "float"},
        {"a transition exit time beyond a float", Kind::Controller, "bad/exit-controller.json",
         R"({"entry": "A", "states": [{"name": "A", "clip": {"length": 1, "tracks": []}, "transitions": [{"to": "A", "exitTime": 1e39}]}]})",
         "exitTime"},
        {"a glTF node moved beyond a float", Kind::Gltf, "bad/far.gltf",
         R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"translation": [1e39, 0, 0], "mesh": 0}],
             "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
             "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]}],
             "bufferViews": [{"buffer": 0, "byteLength": 36}],
             "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})",
         "far.gltf"},
        {"a glTF accessor of a billion points in 36 bytes", Kind::Gltf, "bad/many.gltf",
         R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
             "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1000000000, "type": "VEC3"}],
             "bufferViews": [{"buffer": 0, "byteLength": 36}],
             "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})",
         "many.gltf"},
        {"a stored level beyond an int", Kind::Store, "bad/huge-store.json", R"({"LevelIndex": 1e300})", "huge-store.json"},
        {"a script's screen beyond its range", Kind::Script, "bad/screen-script.json", R"({"screen": [1e300, 960], "events": []})", "screen"},
        {"a script's frame beyond its range", Kind::Script, "bad/frame-script.json",
         R"({"events": [{"frame": 1e300, "pointer": "up"}]})", "frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.kind)) + ": " + c.what);
        if (!c.text.empty()) Write(c.file, c.text);
        const std::optional<std::string> said = Load(c.kind, c.file);
        // An ASSERT because the checks below dereference the message. It ends the whole test at
        // the first file that loads, whereas a wrong message fails its EXPECT and the remaining
        // rows still run.
        ASSERT_TRUE(said.has_value()) << "it loaded";
        // The message is cut to 300 characters in the failure output, so one that quotes a huge
        // file cannot flood the log.
        EXPECT_NE(said->find(c.named ? c.named : c.file), std::string::npos) << said->substr(0, 300);
        EXPECT_NE(said->find(c.expected), std::string::npos) << said->substr(0, 300);
    }
}

// A file far larger than any asset (the largest is under 30 KB) is refused by its size, before
// it is read, whatever the loader: a sparse file takes no disk.
TEST_F(LoaderLimits, AFileFarLargerThanAnyAssetIsRefusedBeforeItIsRead) {
    // One row for each Kind, each with a file name of its own, so the name found in a message
    // belongs to the loader under test.
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Template, "bad/big.json"},      {Kind::Levels, "bad/big-levels.json"},  {Kind::Jewels, "bad/big-jewels.json"},
        {Kind::Material, "bad/big-mat.json"},  {Kind::RenderTexture, "bad/big-rt.json"}, {Kind::MeshAsset, "bad/big-mesh.json"},
        {Kind::Clip, "bad/big-clip.json"},     {Kind::Controller, "bad/big-ctl.json"},  {Kind::Gltf, "bad/big.glb"},
        {Kind::Font, "bad/big.ttf"},           {Kind::Image, "bad/big.png"},           {Kind::Store, "bad/big-store.json"},
        {Kind::Script, "bad/big-script.json"},
    };
    for (const auto& [kind, file] : kinds) {
        SCOPED_TRACE(NameOf(kind));
        // resize_file works on a file that exists, so an empty one is created first.
        Write(file, "");
        // One byte over the limit is the smallest size that must be refused. The added bytes read
        // as zeros.
        fs::resize_file(root / file, kMaxReadFileBytes + 1);
        const std::optional<std::string> said = Load(kind, file);
        ASSERT_TRUE(said.has_value()) << "it loaded";
        EXPECT_NE(said->find(file), std::string::npos) << *said;
        // A file of zeros would fail to parse as well, so being refused is not enough: the message
        // must give the size as the reason. Two wordings are accepted because the loaders do not
        // all phrase it alike.
        EXPECT_TRUE(said->find("larger than 64 MB") != std::string::npos || said->find("File too large") != std::string::npos)
            << *said;
    }
}

}  // namespace
