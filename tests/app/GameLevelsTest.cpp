// The shipped game, played headless through the program with the routes shipped beside its
// levels (assets/game/routes, made by tools/game-levels.py): every level is won by its route,
// loads without a warning and pays its own loot; an officer catches the hand that runs at it and
// the retry starts the level again; after the last level the catalogue starts over while the level
// number counts on, and a second run on the same store starts at the stored level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;
using lootline::PlayedRun;

#ifdef LOOTLINE_BINARY_DIR

constexpr int kLevels = 12;  // the last one's route and number are checked by name below
constexpr int kWinFrame = 1500;     // the routes reach the safe on this frame
constexpr int kFinishFrame = 2453;  // and the finish screen shows here

class GameLevels : public lootline::ProgramRuns {
protected:
    fs::path Store(int level) const {
        const fs::path store = dir / ("store-" + std::to_string(level) + ".json");
        std::ofstream(store) << "{\"LevelIndex\": " << level << "}";
        return store;
    }
    static std::string Route(int level) {
        char name[32];
        std::snprintf(name, sizeof name, "level%02d.json", level + 1);
        return lootline::ReadText(fs::path(LOOTLINE_SOURCE_DIR) / "assets/game/routes" / name);
    }
    // A route with more events after it.
    static std::string With(std::string script, const std::string& more) {
        script.insert(script.rfind(']'), ", " + more);
        return script;
    }
    // The default scene (no --scene), as a player starts it.
    PlayedRun Play(const fs::path& store, const std::string& script, int frames, const std::string& tag,
                   const std::string& more = "") const {
        return ProgramRuns::Play("--assets " + assets.string() + " --store " + store.string() + " --frames " +
                                     std::to_string(frames) + " " + more,
                                 script, tag);
    }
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
    const PlayedRun r = Play(Store(2), With(lootline::ReadText(assets / "game/routes/lost.json"), R"({"frame": 1200, "pointer": "up"}, {"frame": 1300, "click": "RetryButton"})"),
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

// The first round starts with the surface's first press, also a tap lifted within its frame; the
// rounds after "Next level" and "Try again" start at once, without the start screen and without a
// touch: the self-advancing hand runs as soon as it shows.
TEST_F(GameLevels, ATapWithinAFrameStartsTheFirstRoundAndTheLaterRoundsStartAtOnce) {
    const int next = kFinishFrame + 10, retry = 1300;
    struct Case {
        const char* name;
        int level;
        std::string script;
        int from;    // the round that must run starts at this frame
        int frames;
    };
    const Case cases[] = {
        {"a tap within one frame", 0,
         R"({"screen": [540, 960], "events": [{"frame": 420, "pointer": "down", "x": 270, "y": 300}, )"
         R"({"frame": 420, "pointer": "up"}]})",
         420, 700},
        {"next level", 0,
         With(Route(0), R"({"frame": )" + std::to_string(kFinishFrame + 2) + R"(, "pointer": "up"}, {"frame": )" +
                            std::to_string(next) + R"(, "click": "NextButton"})"),
         next, next + 700},
        {"try again", 2,
         With(lootline::ReadText(assets / "game/routes/lost.json"),
              R"({"frame": 1200, "pointer": "up"}, {"frame": )" + std::to_string(retry) + R"(, "click": "RetryButton"})"),
         retry, retry + 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayedRun r = Play(Store(c.level), c.script, c.frames, "start", "--trace-every 10");
        ASSERT_EQ(r.exit, 0);
        int shows = 0;
        for (const Json* j : r.All("MainUI")) shows += (*j)["invoked"] == "StartShowEvent";
        EXPECT_EQ(shows, 1);  // the start screen, once in the run
        ASSERT_EQ(r.All("StartHide").size(), 1u);
        // From the round's start on, the hand stands still until it shows, then runs to the end.
        float z0 = 0, last = 0;
        int seen = 0, ran = 0;
        for (const Json* j : r.All("handPosition")) {
            const int frame = (*j)["frame"].get<int>();
            const float z = (*j)["z"].get<float>();
            if (frame <= c.from) continue;
            if (seen++ == 0) z0 = last = z;
            if (z > last) ++ran;
            last = z;
        }
        EXPECT_GT(last, z0 + 5) << "the hand stood at z " << z0;
        EXPECT_GT(ran, 20);
    }
}

// Each style's scene plays the game's first level; a run without any option plays the default.
TEST_F(GameLevels, EveryStyleSceneStartsTheGameWithoutAWarning) {
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        SCOPED_TRACE(style);
        const fs::path trace = dir / "style.jsonl";
        ASSERT_EQ(Run(std::string("--headless --style ") + style + " --assets " + assets.string() + " --store " +
                      Store(0).string() + " --frames 320 --trace " + trace.string()),
                  0);
        PlayedRun r;
        r.trace = lootline::TraceFileLines(trace);
        EXPECT_EQ(r.Warnings(), 0);
        ASSERT_NE(r.First("level"), nullptr);
        EXPECT_EQ((*r.First("level"))["template"], "game/levels/level01.json");
        ASSERT_NE(r.First("MainUI"), nullptr);
    }
}

#endif

}  // namespace
