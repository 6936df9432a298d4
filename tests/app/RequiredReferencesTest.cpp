// A reference a component cannot work without is refused at load, at the field, in whichever
// file leaves it out: the level itself, an override of an instance in it, or a template it places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Setup.h"
#include "engine/assets/Assets.h"

using namespace lootline;

namespace {

namespace fs = std::filesystem;

// Each case is wrapped into a small level and loaded against a scratch asset folder; the test then
// compares the reported file, the pointer and the message text with what the case lists.
TEST(RequiredReferences, ALevelMissingOneIsRefusedNamingTheFileAndThePointer) {
    RegisterAllTypes();
    // The process id keeps test processes running side by side out of each other's folder, and the
    // removal below clears what an earlier process with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("lootline-required-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // The object's id "piece" is both what its own reference names and what the override case
    // below targets, so renaming it here breaks that case too.
    std::ofstream(root / "piece.json")
        << R"({"name": "Piece", "id": "piece", "components": [{"type": "ObstructionController", "thisGameObject": "piece"}]})";
    std::ofstream(root / "broken-piece.json") << R"({"name": "Piece", "components": [{"type": "ObstructionController"}]})";

    struct Case {
        const char* what;
        const char* children;  // of the level's root
        // An empty string also marks the case as one that must load; path and expected are then
        // not looked at.
        const char* file;      // the file the problem names ("" when the level loads)
        const char* path;
        const char* expected;  // part of the message
    };
    // Pointers count from the root of the file at fault: /children/0/components/1 is the second
    // component of the level's first child, while the broken template's pointer starts at
    // /components because that file's root is the piece itself.
    const Case cases[] = {
        {"every reference given, also in a placed template",
         R"({"name": "Piece", "id": "p", "components": [{"type": "ObstructionController", "thisGameObject": "p"}]},
            {"template": "piece.json"})",
         "", "", ""},
        {"an obstacle without the object whose scale is its footprint",
         R"({"name": "Piece", "components": [{"type": "ObstructionController", "index": 2}]})", "levels/test.json",
         "/children/0/components/0/thisGameObject",
         "the id of a scene object in this file (ObstructionController cannot work without its thisGameObject)"},
        {"one set to null", R"({"name": "Piece", "components": [{"type": "ObstructionController", "thisGameObject": null}]})",
         "levels/test.json", "/children/0/components/0/thisGameObject", "cannot work without its thisGameObject"},
        {"a component reference left out beside one given",
         R"({"name": "Touch", "components": [{"type": "UiRect", "id": "rect"}, {"type": "InputController", "thisRect": "rect"}]})",
         "levels/test.json", "/children/0/components/1/thisImage",
         "the id of a UiImage in this file (InputController cannot work without its thisImage)"},
        {"an instance's override that clears one",
         R"({"template": "piece.json", "set": [{"target": "piece", "component": "ObstructionController",
                                                "fields": {"thisGameObject": null}}]})",
         "levels/test.json", "/children/0/set/0/fields/thisGameObject", "cannot work without its thisGameObject"},
        {"a placed template that leaves one out, as that template's fault", R"({"template": "broken-piece.json"})",
         "broken-piece.json", "/components/0/thisGameObject", "cannot work without its thisGameObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new database per case, so no result rests on what an earlier case loaded.
        AssetDatabase db(root.string());
        // The level exists only as this text, and its name serves to identify it in problems; the
        // templates it places are real files in the folder. The children go in as written, so one
        // case can hold several, separated by commas.
        const auto loaded =
            db.TemplateFromText(std::string(R"({"name": "Level", "children": [)") + c.children + "]}", "levels/test.json");
        if (std::string(c.file).empty()) {
            EXPECT_TRUE(loaded.Ok()) << loaded.Error().Message();
            continue;
        }
        // This has to stop the test, since the lines below read the error.
        ASSERT_FALSE(loaded.Ok()) << "it loaded";
        const Problem& p = loaded.Error();
        EXPECT_EQ(p.file, c.file) << p.Message();
        EXPECT_EQ(p.path, c.path) << p.Message();
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(p.Message().rfind(std::string(c.file) + ": " + c.path + ": expected ", 0), 0u) << p.Message();
        EXPECT_NE(p.Message().find(c.expected), std::string::npos) << p.Message();
    }
    fs::remove_all(root);
}

}  // namespace
