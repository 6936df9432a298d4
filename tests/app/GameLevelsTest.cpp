// The shipped game, played headless through the program with the routes shipped beside its
// levels (assets/game/routes, made by tools/game-levels.py): every level is won by its route,
// loads without a warning and pays its own loot; an officer catches the hand that runs at it and
// the retry starts the level again; after the last level the catalogue starts over while the level
// number counts on, and a second run on the same store starts at the stored level.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;

#ifdef LOOTLINE_BINARY_DIR

constexpr int kLevels = 12;  // the last one's route and number are checked by name below
constexpr int kWinFrame = 1500;     // the routes reach the safe on this frame
constexpr int kFinishFrame = 2453;  // and the finish screen shows here

struct PlayedRun {
    int exit = -1;
    std::vector<Json> trace;
    std::vector<const Json*> All(const std::string& event) const {
        std::vector<const Json*> out;
        for (const Json& j : trace)
            if (j.value("event", "") == event) out.push_back(&j);
        return out;
    }
    const Json* First(const std::string& event) const {
        const auto all = All(event);
        return all.empty() ? nullptr : all.front();
    }
    const Json* Last(const std::string& event) const {
        const auto all = All(event);
        return all.empty() ? nullptr : all.back();
    }
    int Warnings() const {
        int n = 0;
        for (const Json* j : All("log")) n += j->value("level", "") == "warning" || j->value("level", "") == "error";
        return n;
    }
};

class GameLevels : public ::testing::Test {
protected:
    void SetUp() override {
        exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
        if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built";
        assets = fs::path(LOOTLINE_SOURCE_DIR) / "assets";
        dir = fs::temp_directory_path() /
              ("lootline-game-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    fs::path Store(int level) const {
        const fs::path store = dir / ("store-" + std::to_string(level) + ".json");
        std::ofstream(store) << "{\"LevelIndex\": " << level << "}";
        return store;
    }
    static std::string Route(int level) {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.json", level + 1);
        std::ifstream f(fs::path(LOOTLINE_SOURCE_DIR) / "assets/game/routes" / name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A route with more events after it.
    static std::string With(std::string script, const std::string& more) {
        script.insert(script.rfind(']'), ", " + more);
        return script;
    }
    // The default scene (no --scene), as a player starts it.
    PlayedRun Play(const fs::path& store, const std::string& script, int frames, const std::string& tag,
                   const std::string& more = "") const {
        const fs::path input = dir / (tag + ".json"), trace = dir / (tag + ".jsonl");
        std::ofstream(input) << script;
        const std::string cmd = exe + " --headless --assets " + assets.string() + " --store " + store.string() + " --input " +
                                input.string() + " --frames " + std::to_string(frames) + " --trace " + trace.string() + " " +
                                more + " >/dev/null 2>&1";
        PlayedRun r;
        r.exit = WEXITSTATUS(std::system(cmd.c_str()));
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);) r.trace.push_back(Json::parse(line, nullptr, false));
        return r;
    }
    std::string exe;
    fs::path assets, dir;
};

TEST_F(GameLevels, EveryLevelIsWonByItsRouteWithoutAWarningAndPaysItsOwnLoot) {
    // Every level the catalogue ships: one added to it without its route here fails.
    std::ifstream catalogue(assets / "game/levels.json");
    const Json levels = Json::parse(catalogue, nullptr, false);
    ASSERT_TRUE(levels.contains("levels"));
    ASSERT_EQ(levels["levels"].size(), static_cast<size_t>(kLevels));
    std::set<std::string> loots;
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        const PlayedRun r = Play(Store(level), Route(level), kWinFrame + 5, "won");
        ASSERT_EQ(r.exit, 0);
        EXPECT_EQ(r.Warnings(), 0);
        const Json* start = r.First("start");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ((*start)["scene"], "game/runner.json");
        const Json* at = r.First("level");
        ASSERT_NE(at, nullptr);
        char path[48];
        std::snprintf(path, sizeof path, "game/levels/level%02d.json", level + 1);
        EXPECT_EQ((*at)["template"], path);
        ASSERT_NE(r.First("EndRound"), nullptr);
        EXPECT_EQ((*r.First("EndRound"))["frame"], kWinFrame);
        EXPECT_EQ(r.First("GameOver"), nullptr);
        EXPECT_EQ(r.First("handArrested"), nullptr);
        ASSERT_NE(r.Last("store"), nullptr);
        EXPECT_EQ((*r.Last("store"))["value"], level + 1);
        // The loot on the way: every level has each kind somewhere, in its own places.
        std::string loot;
        std::set<std::string> kinds;
        for (const Json* j : r.All("jewelCollected")) {
            kinds.insert(j->value("kind", ""));
            loot += j->value("kind", "") + "@" + std::to_string((*j)["frame"].get<int>()) + " ";
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"brilliant", "clock", "money"})) << loot;
        loots.insert(loot);
        // Each jewel chimes (the game's scenes include the sound cues).
        size_t chimes = 0;
        for (const Json* j : r.All("sound")) chimes += j->value("clip", "") == "audio/jewel.ogg";
        EXPECT_EQ(chimes, r.All("jewelCollected").size());
    }
    EXPECT_EQ(loots.size(), static_cast<size_t>(kLevels));
}

TEST_F(GameLevels, AnOfficerCatchesTheHandThatRunsAtItAndTheRetryStartsTheLevelAgain) {
    std::ifstream f(assets / "game/routes/lost.json");
    std::stringstream s;
    s << f.rdbuf();
    const PlayedRun r = Play(Store(2), With(s.str(), R"({"frame": 1200, "pointer": "up"}, {"frame": 1300, "click": "RetryButton"})"),
                       1310, "lost");
    ASSERT_EQ(r.exit, 0);
    std::vector<std::string> seen;
    for (const Json& j : r.trace) {
        const std::string e = j.value("event", "");
        if (e == "officerState") seen.push_back(e + "." + j.value("state", ""));
        if (e == "GameStart" || e == "GameOver" || e == "EndRound" || e == "handArrested") seen.push_back(e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"GameStart", "officerState.Following", "handArrested", "GameOver",
                                              "officerState.Arest", "GameStart", "officerState.Idle"}));
    // What the player hears of it, besides the steering: the officer's alert, the arrest, the button.
    std::vector<std::string> heard;
    for (const Json* j : r.All("sound")) {
        const std::string clip = j->value("clip", "");
        if (clip != "audio/turn.ogg" && clip != "audio/bump.ogg") heard.push_back(clip);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"audio/spotted.ogg", "audio/arrest.ogg", "audio/button.ogg"}));
    EXPECT_EQ(r.Last("store"), nullptr);
    // The same level again: it is not made anew, and its number stays.
    EXPECT_EQ(r.All("level").size(), 1u);
    const auto texts = r.All("levelText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ((*texts[1])["text"], "Level: 3");
}

TEST_F(GameLevels, AfterTheLastLevelTheCatalogueStartsOverAndTheNumberCountsOnAlsoInTheNextRun) {
    const fs::path store = Store(kLevels - 1);
    // The finger that steered comes off the screen; then a tap on the finish screen's button.
    const PlayedRun r = Play(store, With(Route(kLevels - 1), R"({"frame": )" + std::to_string(kFinishFrame + 2) +
                                                                 R"(, "pointer": "up"}, {"frame": )" +
                                                                 std::to_string(kFinishFrame + 10) + R"(, "click": "NextButton"})"),
                       kFinishFrame + 20, "next");
    ASSERT_EQ(r.exit, 0);
    const auto levels = r.All("level");
    const auto texts = r.All("levelText");
    ASSERT_EQ(levels.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ((*levels[0])["template"], "game/levels/level12.json");
    EXPECT_EQ((*texts[0])["text"], "Level: 12");
    EXPECT_EQ((*levels[1])["template"], "game/levels/level01.json");
    EXPECT_EQ((*levels[1])["number"], 13);
    EXPECT_EQ((*texts[1])["text"], "Level: 13");
    EXPECT_EQ(r.All("GameStart").size(), 2u);

    // A second run on the same store: level 13 again, and its route wins it.
    const PlayedRun again = Play(store, Route(0), kWinFrame + 5, "again");
    ASSERT_EQ(again.exit, 0);
    ASSERT_NE(again.First("level"), nullptr);
    EXPECT_EQ((*again.First("level"))["template"], "game/levels/level01.json");
    EXPECT_EQ((*again.First("levelText"))["text"], "Level: 13");
    ASSERT_NE(again.First("EndRound"), nullptr);
    EXPECT_EQ((*again.Last("store"))["value"], 13);
}

// After "Next level" the next round waits for a touch, as the very first does: the hand shows and
// holds at its start (the start screen with it) until the finger comes down, then runs.
TEST_F(GameLevels, TheRoundAfterNextLevelWaitsForATouchLikeTheFirst) {
    const int next = kFinishFrame + 10, press = next + 600;
    const PlayedRun r = Play(Store(0),
                             With(Route(0), R"({"frame": )" + std::to_string(kFinishFrame + 2) + R"(, "pointer": "up"}, {"frame": )" +
                                                std::to_string(next) + R"(, "click": "NextButton"}, {"frame": )" +
                                                std::to_string(press) + R"(, "pointer": "down", "x": 270, "y": 300})"),
                             press + 60, "wait", "--trace-every 10");
    ASSERT_EQ(r.exit, 0);
    ASSERT_EQ(r.All("GameStart").size(), 2u);
    int held = 0, ran = 0;
    float z0 = 0;
    for (const Json* j : r.All("handPosition")) {
        const int frame = (*j)["frame"].get<int>();
        const float z = (*j)["z"].get<float>();
        if (frame <= next) continue;
        if (held == 0) z0 = z;
        if (frame < press) {
            EXPECT_EQ(z, z0) << "frame " << frame;
            ++held;
        } else if (frame > press + 20) {
            EXPECT_GT(z, z0 + 1) << "frame " << frame;
            ++ran;
        }
    }
    EXPECT_GT(held, 30);  // shown from about 1.6 s into the round, and still
    EXPECT_GT(ran, 2);
}

// Each style's scene plays the game's first level; a run without any option plays the default.
TEST_F(GameLevels, EveryStyleSceneStartsTheGameWithoutAWarning) {
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        SCOPED_TRACE(style);
        const fs::path trace = dir / "style.jsonl";
        const std::string cmd = exe + " --headless --style " + style + " --assets " + assets.string() + " --store " +
                                Store(0).string() + " --frames 320 --trace " + trace.string() + " >/dev/null 2>&1";
        ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
        PlayedRun r;
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);) r.trace.push_back(Json::parse(line, nullptr, false));
        EXPECT_EQ(r.Warnings(), 0);
        ASSERT_NE(r.First("level"), nullptr);
        EXPECT_EQ((*r.First("level"))["template"], "game/levels/level01.json");
        ASSERT_NE(r.First("MainUI"), nullptr);
    }
}

#endif

}  // namespace
