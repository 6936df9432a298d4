// The level catalogue as an authored asset: what loads and what the loader refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.h"
#include "game/Register.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

// Gives a test its own directory under /tmp with two one-object level templates in it,
// levels/a.json and levels/b.json. A test writes its catalogue or scene file beside them and loads
// it through an AssetDatabase rooted at that directory.
class CatalogueFiles : public ::testing::Test {
protected:
    CatalogueFiles() {
        // The JSON names component types by strings such as "Manager", so the game's types are
        // registered before anything loads.
        RegisterGameTypes();
        // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/lootline-catalogue-XXXXXX";
        const char* made = mkdtemp(pattern);
        root = made ? made : "";
        Write("levels/a.json", R"({"name": "LevelA"})");
        Write("levels/b.json", R"({"name": "LevelB"})");
    }
    ~CatalogueFiles() override {
        // The overload that takes an error code reports a failed removal there instead of throwing
        // out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = std::filesystem::path(root) / path;
        // An ofstream does not create missing directories. The unnamed stream on the next line
        // closes at the end of its statement, so the file is complete when Write returns.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    std::string root;
};

TEST_F(CatalogueFiles, LoadsTheTemplatesInPlayOrder) {
    // b stands before a, so the order checked below can come from the list and not from the file
    // names.
    Write("catalogue.json", R"({"levels": [{"currentPath": "levels/b.json"}, {"currentPath": "levels/a.json"}]})");
    AssetDatabase db(root);
    LoadError error;
    auto data = Loaded(db.Load<LevelData>("catalogue.json"), error);
    ASSERT_TRUE(data) << error.Message();
    ASSERT_EQ(data->Count(), 2u);
    EXPECT_EQ(data->GetCurrentPath(0)->Root()->Name(), "LevelB");
    // Past the end the index wraps: 3 % 2 = 1, the second entry.
    EXPECT_EQ(data->GetCurrentPath(3)->Root()->Name(), "LevelA");
}

TEST_F(CatalogueFiles, RefusesACatalogueThatLeavesNoLevelToPlay) {
    // `path` is where the loader must place the error. A missing list is reported at the same
    // place as an empty one, and one bad entry refuses the whole catalogue, even after a good one;
    // entries count from 0.
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {R"({"levels": []})", "/levels"},
        {R"({})", "/levels"},
        {R"({"levels": [{"currentPath": "levels/a.json"}, {"currentPath": null}]})", "/levels/1/currentPath"},
        {R"({"levels": [{}]})", "/levels/0/currentPath"},
    };
    for (const auto& c : cases) {
        Write("bad.json", c.text);
        // bad.json is rewritten for every case, so a new database makes sure that no earlier load
        // of that name can answer.
        AssetDatabase db(root);
        LoadError error;
        EXPECT_FALSE(Loaded(db.Load<LevelData>("bad.json"), error)) << c.text;
        EXPECT_EQ(error.file, "bad.json") << c.text;
        EXPECT_EQ(error.path, c.path) << c.text;
        EXPECT_FALSE(error.expected.empty()) << c.text;
    }
}

TEST_F(CatalogueFiles, SceneNamingAnEmptyCatalogueDoesNotLoadAndSaysWhichFile) {
    Write("empty.json", R"({"levels": []})");
    Write("scene.json", R"({"name": "Manager", "components": [{"type": "Manager", "levelData": "empty.json"}]})");
    AssetDatabase db(root);
    LoadError error;
    EXPECT_FALSE(Loaded(db.LoadTemplate("scene.json"), error));
    // The error names the catalogue that is wrong, not the scene file that refers to it, and the
    // path starts at the catalogue's own root.
    EXPECT_EQ(error.file, "empty.json") << error.Message();
    EXPECT_EQ(error.path, "/levels") << error.Message();
}

TEST_F(CatalogueFiles, InlineCatalogueIsCheckedToo) {
    AssetDatabase db(root);
    LoadError error;
    EXPECT_FALSE(Loaded(db.TemplateFromText(R"({"components": [{"type": "Manager", "levelData": {"levels": []}}]})",
                                     "inline.json"), error));
    // Inline data has no file of its own, so the error carries the name passed with the text, and
    // the path runs from the top of that text through the component to the list.
    EXPECT_EQ(error.file, "inline.json");
    EXPECT_EQ(error.path, "/components/0/levelData/levels") << error.Message();
}

}  // namespace
}  // namespace lootline::test
