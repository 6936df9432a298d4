// lootline-author on a small scene and level in a scratch assets folder: the layout replaces the
// old one, the rest of the file keeps its text, the same seed writes the same file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/WallController.h"
#include "tools/lootline-author/Author.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}
std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

const char* kScene = R"({"objects": [
  {"name": "Walls", "id": "walls"},
  {"name": "Start", "id": "start", "position": [0, 0, 0]},
  {"name": "Obstacles", "id": "obstacles", "components": [{"type": "ObstructionGenerator", "startGameObject": "start",
    "wallObstructionPrefab": "p/piece.json", "distanceWall": 3, "pathObject": "walls"}]},
  {"name": "L", "id": "l", "position": [-2.5, 0, 0], "components": [{"type": "BorderPointController"}]},
  {"name": "R", "id": "r", "position": [3.5, 0, 0], "components": [{"type": "BorderPointController"}]},
  {"name": "Manager", "components": [{"type": "Manager", "obstructionGenerator": "obstacles", "wallPrefab": "p/wall.json",
    "leftBorderPoint": "l", "rightBorderPoint": "r", "pathObject": "walls"}]}
]})";
const char* kPiece = R"({"name": "Piece", "id": "piece", "scale": [1, 1, 0.5],
  "components": [{"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "ObstructionController", "thisGameObject": "piece"}]})";
const char* kWall = R"({"name": "Wall", "components": [{"component": "WallController", "type": "Right", "zPos": 9, "width": 0.4}]})";
// Odd spacing on purpose: the kept entries must come back exactly as written.
const char* kLevel = R"({
  "name": "Level",
  "components": [ {"type": "NavSurface"} ],
  "children": [
    {"name": "Floor",   "position": [0, 0, 9]},
    {"name": "Old wall", "components": [{"component": "WallController", "type": "Left"}]},
    {
      "name": "Old piece", "id": "old",
      "components": [{"type": "ObstructionController", "thisGameObject": "old"}]
    },
    {"template": "p/piece.json", "name": "Placed by hand"},
    {"name": "Lamp", "position": [1, 2, 3]}
  ]
}
)";

class AuthorTest : public ::testing::Test {
protected:
    AuthorTest() {
        root = fs::temp_directory_path() / ("lootline-author-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        Write(root / "main.json", kScene);
        Write(root / "p/piece.json", kPiece);
        Write(root / "p/wall.json", kWall);
        Write(root / "level.json", kLevel);
        options.assets = root.string();
        options.level = "level.json";
        options.scene = "main.json";
        options.seed = 5;
    }
    ~AuthorTest() override { fs::remove_all(root); }

    fs::path root;
    AuthorOptions options;
};

TEST_F(AuthorTest, TheLayoutReplacesTheOldOneAndKeepsTheRestOfTheText) {
    const AuthorResult r = AuthorLevel(options);
    ASSERT_TRUE(r.problem.Empty()) << r.problem.Message();
    EXPECT_EQ(r.walls, 2);
    EXPECT_EQ(r.rows, 10);
    const std::string text = Read(root / "level.json");
    EXPECT_EQ(text, r.text);
    // Everything before the children and the entries that are not layout, byte for byte.
    EXPECT_EQ(text.rfind(R"({
  "name": "Level",
  "components": [ {"type": "NavSurface"} ],
  "children": [
    {"name": "Floor",   "position": [0, 0, 9]},
    {"name": "Lamp", "position": [1, 2, 3]},
    {"name": "LeftWall", )", 0), 0u);
    EXPECT_EQ(text.find("Old wall"), std::string::npos);
    EXPECT_EQ(text.find("Old piece"), std::string::npos);
    EXPECT_EQ(text.find("Placed by hand"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "}\n  ]\n}\n");  // and what follows the list

    // The file loads, and its layout is what the game would lay out.
    AssetDatabase db(options.assets);
    LoadError error;
    auto level = Loaded(db.LoadTemplate("level.json"), error);
    ASSERT_TRUE(level) << error.Message();
    Scene scene;
    SceneObject* o = scene.Spawn(*level);
    const auto walls = o->GetComponentsInChildren<WallController>();
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0]->type, WallType::Left);
    EXPECT_FLOAT_EQ(walls[0]->Xform().Position().x, -2.5f);
    EXPECT_FLOAT_EQ(walls[1]->Xform().Position().x, 3.5f);
    const auto rows = o->GetComponentsInChildren<ObstructionController>();
    ASSERT_EQ(rows.size(), 10u);
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k]->GetIndex(), static_cast<int>(k) + 1);
        EXPECT_FLOAT_EQ(rows[k]->GetWidth(), 2);  // (3.5 + 2.5) / 3
        EXPECT_FLOAT_EQ(rows[k]->Xform().Position().z, 3.0f * static_cast<float>(k + 1));
        EXPECT_EQ(rows[k]->thisGameObject.Get(), &rows[k]->Owner());
    }
}

TEST_F(AuthorTest, TheSameSeedWritesTheSameFileAndAnotherSeedOtherRows) {
    const std::string first = AuthorLevel(options).text;
    EXPECT_EQ(AuthorLevel(options).text, first);  // run again over its own output
    options.seed = 6;
    EXPECT_NE(AuthorLevel(options).text, first);
}

TEST_F(AuthorTest, BadInputIsNamedAndLeavesTheFileAlone) {
    Write(root / "broken.json", "{\"children\": [");
    fs::create_directories(root / "folder.json");
    ASSERT_EQ(::mkfifo((root / "fifo.json").c_str(), 0600), 0);  // would block a plain read for ever
    struct Row { const char* level; const char* path; const char* expected; };
    const Row rows[] = {
        {"missing.json", "", "No such file"},
        {"folder.json", "", "it is a folder"},
        {"fifo.json", "", "not a regular file"},
        {"broken.json", "line 1, column ", "valid JSON"},  // where the text stops
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        options.level = r.level;
        const Problem p = AuthorLevel(options).problem;
        EXPECT_EQ(p.file, r.level);
        EXPECT_EQ(p.path.rfind(r.path, 0), 0u) << p.Message();
        EXPECT_NE(p.expected.find(r.expected), std::string::npos) << p.Message();
    }
    EXPECT_EQ(Read(root / "broken.json"), "{\"children\": [");
}

}  // namespace
}  // namespace lootline::test
