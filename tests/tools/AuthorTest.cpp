// lootline-author on a small scene and level in a scratch assets folder: the layout replaces the
// old one, the rest of the file keeps its text, the same seed writes the same file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/WallController.h"
#include "tools/lootline-author/Author.h"
#include "tests/support/ChildWriter.h"
#include "tests/support/Loaded.h"
#include "tests/support/ProgramRuns.h"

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

// --rows N keeps N of the ten rows, spread from the first stretch to the last, in their order.
TEST_F(AuthorTest, FewerRowsAreSpreadOverTheCorridor) {
    options.rows = 4;
    const AuthorResult r = AuthorLevel(options);
    ASSERT_TRUE(r.problem.Empty()) << r.problem.Message();
    EXPECT_EQ(r.rows, 4);
    std::vector<int> kept;
    for (int i = 1; i <= 10; ++i)
        if (r.text.find("\"index\": " + std::to_string(i) + "}") != std::string::npos) kept.push_back(i);
    EXPECT_EQ(kept, (std::vector<int>{3, 5, 8, 10}));
}

// A scene whose hand drives past the end of the safe's trigger (or stops short of it) is refused,
// naming the trigger's range and the hand's limit, and the level is left as it was.
TEST_F(AuthorTest, AHandWhoseReachPassesTheSafeIsRefused) {
    struct Case {
        const char* maxZPos;
        const char* expected;  // "" when the level is laid out
    };
    const Case cases[] = {
        {"40.5", ""},
        {"39", ""},
        {"43", "expected a hand whose forward limit ends inside the safe's trigger (z 38.8 to 40.8); the hand's maxZPos "
               "is 43, so a hand that passes beside the safe drives on and waits there forever (in main.json)"},
        {"40.9", "drives on and waits there forever"},
        {"30", "so the hand never reaches the safe"},
    };
    const std::string before = Read(root / "level.json");
    for (const Case& c : cases) {
        std::string scene = kScene;
        scene.insert(scene.rfind(']'), std::string(R"(,
  {"name": "Hand", "components": [{"type": "HandController", "minZPos": -10, "maxZPos": )") + c.maxZPos + R"(}]},
  {"name": "Safe", "position": [0, 0, 40], "components": [{"type": "BoxCollider", "id": "trigger", "center": [0, 1, -0.2],
    "size": [2, 2, 2], "isTrigger": true}, {"type": "SafeController", "thisCollider": "trigger"}]}
)");
        Write(root / "main.json", scene);
        options.dryRun = true;
        const AuthorResult r = AuthorLevel(options);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(r.problem.Empty()) << c.maxZPos << ": " << r.problem.Message();
        } else {
            EXPECT_EQ(r.problem.file, "level.json");
            EXPECT_NE(r.problem.Message().find(c.expected), std::string::npos) << r.problem.Message();
        }
    }
    EXPECT_EQ(Read(root / "level.json"), before);
}

// Every file below `folder` with its bytes and permission bits (links as "-> target").
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink())
            files[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[entry.path().string()] =
                std::to_string(static_cast<unsigned>(entry.status().permissions())) + " " + Read(entry.path());
    }
    return files;
}

// A level the tool cannot lay out is named with what is wrong, before anything is written; a
// path out of the assets folder is refused before it is read, so its contents never show.
TEST_F(AuthorTest, BadLevelFilesAreNamedAndNothingIsWritten) {
    const fs::path secret = root.string() + "-secret.json";
    Write(secret, "{\"password\": \"hunter2\"");  // broken JSON: a parse error would quote it
    Write(root / "broken.json", "{\"children\": [");
    Write(root / "locked.json", kLevel);
    fs::permissions(root / "locked.json", fs::perms(0444));
    fs::create_symlink(secret, root / "out.json");
    fs::create_directories(root / "folder.json");
    ASSERT_EQ(::mkfifo((root / "fifo.json").c_str(), 0600), 0);  // would block a plain read for ever
    struct Case {
        std::string level;
        std::string expected;  // in the message
    };
    const Case cases[] = {
        {"missing.json", "expected a readable level file (No such file or directory)"},
        {"broken.json", "broken.json: line 1, column "},
        {"folder.json", "expected a readable level file (it is a folder)"},
        {"fifo.json", "expected a readable level file (it is not a regular file but a FIFO, a device or a socket)"},
        {"../" + secret.filename().string(), "expected a path that stays inside the assets folder"},
        {"p/../../" + secret.filename().string(), "expected a path that stays inside the assets folder"},
        {secret.string(), "expected a relative path with '/' separators inside the assets folder"},
        {"out.json", "expected a file inside the assets folder ('out.json' leads out of it)"},
        {"locked.json", "expected a file that can be written (it is read-only)"},
    };
    const auto before = Snapshot(root);
    for (const Case& c : cases) {
        options.level = c.level;
        const Problem problem = AuthorLevel(options).problem;
        EXPECT_EQ(problem.file, c.level);
        EXPECT_NE(problem.Message().find(c.expected), std::string::npos) << problem.Message();
        EXPECT_EQ(problem.Message().find("hunter2"), std::string::npos) << problem.Message();
        EXPECT_EQ(Snapshot(root), before) << c.level;
    }
    EXPECT_EQ(Read(secret), "{\"password\": \"hunter2\"");
    fs::remove(secret);
}

// The level is replaced, never truncated in place: its mode stays, and a link in the assets
// folder is written through to its file.
TEST_F(AuthorTest, TheLevelKeepsItsModeAndALinkStaysALink) {
    fs::permissions(root / "level.json", fs::perms(0640));
    Write(root / "levels/real.json", kLevel);
    fs::permissions(root / "levels/real.json", fs::perms(0604));
    fs::create_symlink("levels/real.json", root / "linked.json");

    ASSERT_TRUE(AuthorLevel(options).problem.Empty());
    EXPECT_EQ(static_cast<unsigned>(fs::status(root / "level.json").permissions()), 0640u);
    options.level = "linked.json";
    const AuthorResult r = AuthorLevel(options);
    ASSERT_TRUE(r.problem.Empty()) << r.problem.Message();
    EXPECT_TRUE(fs::is_symlink(root / "linked.json"));
    EXPECT_EQ(Read(root / "levels/real.json"), r.text);
    EXPECT_EQ(static_cast<unsigned>(fs::status(root / "levels/real.json").permissions()), 0604u);
    for (const auto& [name, what] : Snapshot(root)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// A full disk (here a file size limit) during the write leaves the old level whole and no
// temporary beside it.
TEST_F(AuthorTest, AWriteThatRunsOutOfRoomLeavesTheOldLevel) {
    const int exit = WriteWithSizeLimit(std::string(kLevel).size() + 16, [&] {
        const Problem p = AuthorLevel(options).problem;
        if (p.Message().find("level.json: expected room to write the level file in full (File too large)") == std::string::npos)
            return 1;
        return 0;
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Read(root / "level.json"), kLevel);
    for (const auto& [name, what] : Snapshot(root)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// The tool itself under a file size limit (ulimit -f), where the signal would end it silently in
// the middle of the write: it reports the failed write, exits with 1 and leaves the old level
// whole, with no temporary beside it.
TEST_F(AuthorTest, UnderAFileSizeLimitTheToolReportsTheWriteAndLeavesTheOldLevel) {
    const std::string tool = std::string(LOOTLINE_BINARY_DIR) + "/tools/lootline-author/lootline-author";
    if (!fs::exists(tool)) GTEST_SKIP() << "the tool is not built";
    const fs::path err = fs::temp_directory_path() / ("lootline-author-err-" + std::to_string(::getpid()));
    const int exit = RunUnderFileSizeLimit(tool + " level.json --scene main.json --assets " + root.string() + " 2>" + err.string(),
                                           std::string(kLevel).size() + 16);
    const std::string said = Read(err);
    fs::remove(err);
    EXPECT_EQ(exit, 1) << said;
    EXPECT_NE(said.find("level.json: expected room to write the level file in full (File too large)"), std::string::npos) << said;
    EXPECT_EQ(Read(root / "level.json"), kLevel);
    for (const auto& [name, what] : Snapshot(root)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// A child lays the level out again and again, with two seeds in turn, until it is killed at a
// random moment: the file always holds one whole layout (or the original), never a mix or nothing.
TEST_F(AuthorTest, AKillDuringTheWriteLeavesTheOldOrTheNewLevel) {
    options.dryRun = true;
    const std::string five = AuthorLevel(options).text;
    options.seed = 6;
    const std::string six = AuthorLevel(options).text;
    options.dryRun = false;
    ASSERT_NE(five, six);
    int laidOut = 0;
    KillDuringWrites(
        30, 7, 30000,
        [&](const std::function<void()>& started) {
            AuthorOptions o = options;
            for (int k = 0;; ++k) {
                o.seed = k % 2 ? 6 : 5;
                if (!AuthorLevel(o).problem.Empty()) return;
                if (k == 0) started();
            }
        },
        [&](int round) {
            const std::string text = Read(root / "level.json");
            ASSERT_TRUE(text == five || text == six) << "round " << round << ": " << text.size() << " bytes";
            ++laidOut;
        });
    EXPECT_EQ(laidOut, 30);
    // The last killed run's temporary (if it left one) goes with the next run.
    options.seed = 5;
    ASSERT_TRUE(AuthorLevel(options).problem.Empty());
    for (const auto& [name, what] : Snapshot(root)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// The command line: a seed is refused as the game refuses it, before any file is read.
TEST(AuthorOptionsTest, CommandLinesAreReadOrRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* problem;  // "" when the line is good
        uint64_t seed;
    };
    const Case cases[] = {
        {{"level.json"}, "", 1},
        {{"level.json", "--seed", "0"}, "", 0},
        {{"--seed", "18446744073709551615", "level.json", "--dry-run"}, "", UINT64_MAX},
        {{"level.json", "--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, not '-1'", 0},
        {{"level.json", "--seed", ""}, "--seed: expected a whole number from 0 to 18446744073709551615, not ''", 0},
        {{"level.json", "--seed", "99999999999999999999"},
         "--seed: expected a whole number from 0 to 18446744073709551615, not '99999999999999999999'", 0},
        {{"level.json", "--seed"}, "--seed: expected a seed after it", 0},
        {{"level.json", "--scene", ""}, "--scene: expected a file after it", 0},
        {{"level.json", "--rows", "0"}, "--rows: expected a whole number from 1 to 10, not '0'", 0},
        {{"level.json", "--rows", "11"}, "--rows: expected a whole number from 1 to 10, not '11'", 0},
        {{"level.json", "--rows"}, "--rows: expected a number of rows after it", 0},
        {{"level.json", "--assets"}, "--assets: expected a folder after it", 0},
        {{"level.json", "--bogus"}, "--bogus: expected one of the options below (it is not one)", 0},
        {{"a.json", "b.json"}, "b.json: expected one level file at a time", 0},
        {{"--dry-run"}, "expected a level file to lay out", 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"lootline-author"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Result<AuthorOptions> r = ParseAuthorOptions(static_cast<int>(argv.size()), argv.data());
        const std::string line = c.args.empty() ? "" : c.args.back();
        if (std::string(c.problem).empty()) {
            ASSERT_TRUE(r) << r.Error().Message();
            EXPECT_EQ(r->seed, c.seed) << line;
        } else {
            ASSERT_FALSE(r) << line;
            EXPECT_EQ(r.Error().Message(), c.problem);
        }
    }
}

}  // namespace
}  // namespace lootline::test
