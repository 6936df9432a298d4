// The ways to play beside the campaign, through the program: endless goes on level by level in
// every style and keeps its own index, a generated round replays from the code its round file
// names, a level code plays the level it was read from, the daily level follows the date and
// keeps the day's best, the start screen's choice replaces the unplayed round and is stored, and
// a code that cannot be played is refused before anything runs; the finish screen's share button
// hands the platform the code.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "engine/core/Json.h"
#include "engine/platform/Application.h"
#include "engine/ui/UiText.h"
#include "game/modes/ModeChoice.h"
#include "game/modes/PlayModes.h"
#include "tests/support/ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;

#ifdef LOOTLINE_BINARY_DIR

using lootline::ReadText;
using lootline::TraceFileLines;

class ModeRuns : public lootline::ProgramRuns {
protected:
    int Run(const std::string& args, const std::string& out = "/dev/null") const {
        return ProgramRuns::Run("--headless --assets " + assets.string() + " " + args, out);
    }
    static std::vector<Json> Levels(const fs::path& trace) {
        std::vector<Json> out;
        for (const Json& j : TraceFileLines(trace))
            if (j.value("event", "") == "level") out.push_back(j);
        return out;
    }
    static Json StoreOf(const fs::path& store) { return Json::parse(ReadText(store), nullptr, false); }
    // The trace less what differs between any two runs: the wall clock's lines.
    static std::vector<std::string> Comparable(const fs::path& trace) {
        std::vector<std::string> out;
        for (const Json& j : TraceFileLines(trace))
            if (j.value("event", "") != "quit" && j.value("event", "") != "start") out.push_back(j.dump());
        return out;
    }
};

TEST_F(ModeRuns, EndlessGoesOnLevelByLevelToLevel41InEveryStyleAndKeepsItsOwnIndex) {
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        SCOPED_TRACE(style);
        const fs::path store = dir / (std::string(style) + ".json"), trace = dir / (std::string(style) + ".jsonl"),
                       out = dir / (std::string(style) + ".txt");
        // The last steps to level 41, the longest levels of the curve so far, one round after the
        // other in one scene: each level is longer than the one before, and a later round starts
        // with the surface pressed already (level 41 after 40 once found no route).
        std::ofstream(store) << R"({"EndlessIndex": 37, "LevelIndex": 5})";
        ASSERT_EQ(Run(std::string("--bot win --rounds 4 --mode endless --style ") + style + " --store " + store.string() +
                      " --trace " + trace.string(),
                      out.string()),
                  0)
            << ReadText(out);
        EXPECT_NE(ReadText(out).find("4 of 4 rounds played, 4 won"), std::string::npos) << ReadText(out);
        const std::vector<Json> levels = Levels(trace);
        ASSERT_EQ(levels.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(levels[i]["mode"], "endless");
            EXPECT_EQ(levels[i]["levelIndex"], 37 + i);
            EXPECT_EQ(levels[i]["step"], 37 + i);
            EXPECT_EQ(levels[i]["code"].get<std::string>().size(), 11u);
        }
        std::vector<float> ends;
        for (const Json& j : TraceFileLines(trace))
            if (j.value("event", "") == "levelEnd") ends.push_back(j["safeZ"].get<float>());
        ASSERT_EQ(ends.size(), 4u);
        for (size_t i = 1; i < ends.size(); ++i) EXPECT_GT(ends[i], ends[i - 1]) << "level " << 38 + i;
        const Json stored = StoreOf(store);
        EXPECT_EQ(stored["EndlessIndex"], 41);
        EXPECT_EQ(stored["LevelIndex"], 5);  // the campaign's progress is left alone
        EXPECT_FALSE(stored.contains("PlayMode"));  // --mode is for the run only
    }
}

TEST_F(ModeRuns, AGeneratedRoundReplaysFromItsCodeAndTheCodePlaysTheSameLevel) {
    const fs::path store = dir / "store.json", round = dir / "round.json", played = dir / "played.jsonl",
                   replayed = dir / "replayed.jsonl", coded = dir / "coded.jsonl";
    std::ofstream(store) << R"({"EndlessIndex": 6})";
    ASSERT_EQ(Run("--bot win --mode endless --style LerpRunner --store " + store.string() + " --record " + round.string() +
                  " --trace " + played.string()),
              0);
    const Json file = Json::parse(ReadText(round), nullptr, false);
    const std::vector<Json> levels = Levels(played);
    ASSERT_EQ(levels.size(), 1u);
    const std::string code = levels[0]["code"];
    EXPECT_EQ(file.value("code", ""), code);
    // Replayed on a store of its own, the round is the same round, line for line.
    ASSERT_EQ(Run("--replay " + round.string() + " --trace " + replayed.string()), 0);
    const std::vector<Json> again = Levels(replayed);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["template"], levels[0]["template"]);
    EXPECT_EQ(again[0]["code"], code);
    // The code alone plays the same level (its seed and step) with the bot.
    ASSERT_EQ(Run("--bot win --style LerpRunner --code " + code + " --store " + (dir / "other.json").string() + " --trace " +
                  coded.string()),
              0);
    const std::vector<Json> byCode = Levels(coded);
    ASSERT_EQ(byCode.size(), 1u);
    EXPECT_EQ(byCode[0]["mode"], "code");
    EXPECT_EQ(byCode[0]["template"], levels[0]["template"]);
    EXPECT_EQ(byCode[0]["seed"], levels[0]["seed"]);
    EXPECT_EQ(byCode[0]["step"], 6);
    // A second run of the code gives the same trace: the level does not depend on the run.
    const fs::path coded2 = dir / "coded2.jsonl";
    ASSERT_EQ(Run("--bot win --style LerpRunner --code " + code + " --store " + (dir / "other2.json").string() + " --trace " +
                  coded2.string()),
              0);
    EXPECT_EQ(Comparable(coded), Comparable(coded2));
}

TEST_F(ModeRuns, TheDailyLevelFollowsTheDateAndKeepsOnlyTheDaysBest) {
    const fs::path store = dir / "store.json";
    // A best above any round's loot on the first day; none yet on the second.
    std::ofstream(store) << R"({"DailyDate": 20270104, "DailyBest": 100000})";
    std::string codes[2];
    const char* days[] = {"2027-01-04", "2027-01-05"};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(days[d]);
        const fs::path trace = dir / (std::string(days[d]) + ".jsonl"), out = dir / (std::string(days[d]) + ".txt");
        ASSERT_EQ(Run(std::string("--bot win --mode daily --date ") + days[d] + " --until-round-end --summary --store " +
                          store.string() + " --trace " + trace.string(),
                      out.string()),
                  0);
        const std::vector<Json> levels = Levels(trace);
        ASSERT_EQ(levels.size(), 1u);
        EXPECT_EQ(levels[0]["mode"], "daily");
        codes[d] = levels[0]["code"];
        const std::string text = ReadText(out);
        EXPECT_NE(text.find("summary: daily level 1 won"), std::string::npos) << text;
        EXPECT_NE(text.find("code " + codes[d]), std::string::npos) << text;
        long long value = -1;
        const size_t at = text.find(", value ");
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(std::sscanf(text.c_str() + at, ", value %lld,", &value), 1);
        EXPECT_GT(value, 0);
        const Json stored = StoreOf(store);
        EXPECT_EQ(stored["DailyDate"], d == 0 ? 20270104 : 20270105);
        EXPECT_EQ(stored["DailyBest"], d == 0 ? 100000 : value);
    }
    EXPECT_NE(codes[0], codes[1]);
}

TEST_F(ModeRuns, TheStartScreensChoiceReplacesTheUnplayedRoundAndIsKept) {
    const fs::path store = dir / "store.json";
    const lootline::PlayedRun chosen =
        Play("--frames 600 --store " + store.string(),
             R"({"screen": [540, 960], "events": [{"frame": 420, "click": "EndlessButton"}]})", "chosen");
    ASSERT_EQ(chosen.exit, 0);
    ASSERT_NE(chosen.First("roundReplaced"), nullptr);
    const Json* last = chosen.Last("level");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((*last)["mode"], "endless");
    EXPECT_EQ(StoreOf(store)["PlayMode"], 1);
    // The next start plays the kept choice; --mode campaign plays the catalogue for its run alone.
    const lootline::PlayedRun next = Play("--frames 5 --store " + store.string(), R"({"screen": [540, 960], "events": []})", "next");
    ASSERT_NE(next.First("level"), nullptr);
    EXPECT_EQ((*next.First("level"))["mode"], "endless");
    const lootline::PlayedRun campaign =
        Play("--frames 5 --mode campaign --store " + store.string(), R"({"screen": [540, 960], "events": []})", "campaign");
    ASSERT_NE(campaign.First("level"), nullptr);
    EXPECT_FALSE(campaign.First("level")->contains("mode"));
    EXPECT_EQ(StoreOf(store)["PlayMode"], 1);
}

TEST_F(ModeRuns, ACodeThatCannotBePlayedIsRefusedBeforeAnythingRuns) {
    const fs::path good = dir / "good.jsonl";
    ASSERT_EQ(Run("--frames 2 --mode endless --store " + (dir / "s.json").string() + " --trace " + good.string()), 0);
    std::string code = Levels(good).at(0)["code"];
    code[4] = code[4] == 'A' ? 'B' : 'A';
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"--code " + code, "whose last character checks the others"},
        {"--code ABC", "expected 11 characters (it has 3)"},
        {"--code ABCDEFGH1JK", "(character 9 is '1')"},
        {"--mode weekly", "--mode: expected campaign, endless or daily, not 'weekly'"},
        {"--date 2027-02-29", "--date: expected a day written YYYY-MM-DD"},
        {"--code " + Levels(good).at(0)["code"].get<std::string>() + " --scene flow/main.json", "has no ways to play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path out = dir / "out.txt", trace = dir / "refused.jsonl";
        EXPECT_EQ(Run(c.args + " --frames 2 --store " + (dir / "s.json").string() + " --trace " + trace.string(), out.string()), 2);
        EXPECT_NE(ReadText(out).find(c.says), std::string::npos) << ReadText(out);
        fs::remove(trace);
    }
}

#endif

}  // namespace

namespace sharing {

using namespace lootline;

std::string g_shared;
int g_shares = 0;

// The finish screen of a generated level offers "Share level" only where the platform can share,
// and the button hands the platform the level's code.
TEST(ModeShare, TheFinishScreensShareButtonHandsThePlatformTheLevelsCode) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lootline-share-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const bool canShare : {false, true}) {
        SCOPED_TRACE(canShare ? "a platform that shares" : "one that does not");
        Application& app = Application::Get();
        app.SetSharer(canShare ? +[](const char* text) { g_shared = text, ++g_shares; } : nullptr);
        RunOptions o;
        o.headless = true;
        o.bot = "win";
        o.mode = "endless";
        o.store = (dir / (std::string("store-") + (canShare ? "1" : "0") + ".json")).string();
        o.untilRoundEnd = true;
        Result<std::unique_ptr<Session>> made = SetUpRun(o);
        ASSERT_TRUE(made) << made.Error().Message();
        Session& session = **made;
        Scene& s = *session.scene;
        FrameDriver driver(s, app, nullptr);
        driver.SetBot(session.bot.get());
        const ModeChoice* choice = s.FindFirst<ModeChoice>(true);
        ASSERT_NE(choice, nullptr);
        const SceneObject* share = choice->shareButton.Get();
        ASSERT_NE(share, nullptr);
        const SceneObject* finish = s.FindObject("FinishScreen", true);
        ASSERT_NE(finish, nullptr);
        int64_t f = 1;
        for (; f <= 4000 && !finish->ActiveSelf(); ++f) driver.Run(f, static_cast<float>(o.dt));
        ASSERT_TRUE(finish->ActiveSelf()) << "the round ends with its finish screen";
        EXPECT_EQ(share->ActiveSelf(), canShare);
        const PlayModes* modes = s.FindFirst<PlayModes>(true);
        ASSERT_NE(modes, nullptr);
        ASSERT_EQ(modes->CodeInPlay().size(), kLevelCodeLength);
        const UiText* code = choice->codeText.Get();
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->Text(), "Level code " + modes->CodeInPlay());
        g_shared.clear();
        g_shares = 0;
        s.FindFirst<ModeChoice>(true)->Share();
        EXPECT_EQ(g_shares, canShare ? 1 : 0);
        EXPECT_EQ(g_shared, canShare ? modes->CodeInPlay() : "");
        session.bot.reset();
    }
    Application::Get().SetSharer(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace sharing
