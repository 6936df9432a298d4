// The bot through the program: on a level with an officer it wins in every style and is caught
// in every style, with its plan and gestures in the trace and the store written only by the win;
// a round it plays, recorded with --record as a round file and played again with --replay, gives
// the same trace but for the bot's own lines, byte for byte the same on every replay; a series of
// rounds is played through in every style; the validator's exit code follows its table, a round
// past its time limit fails it, and its command line is read strictly.
#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Validate.h"
#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;

#ifdef LOOTLINE_BINARY_DIR

using lootline::ReadText;
using lootline::TraceFileLines;

class BotRuns : public lootline::ProgramRuns {
protected:
    int Run(const std::string& args, const std::string& out = "/dev/null") const {
        return ProgramRuns::Run(args + " --assets " + assets.string(), out);
    }
    static const Json* First(const std::vector<Json>& trace, const std::string& event) {
        for (const Json& j : trace)
            if (j.value("event", "") == event) return &j;
        return nullptr;
    }
};

TEST_F(BotRuns, WinsAndIsCaughtInEveryStyleAndOnlyTheWinWritesTheStore) {
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        for (const char* aim : {"win", "lose"}) {
            SCOPED_TRACE(std::string(style) + " " + aim);
            const fs::path trace = dir / (std::string(style) + aim + ".jsonl");
            const fs::path store = dir / (std::string(style) + aim + "-store.json");
            ASSERT_EQ(Run(std::string("--headless --bot ") + aim + " --style " + style + " --level 3 --store " + store.string() +
                          " --trace " + trace.string()),
                      0);
            const std::vector<Json> t = TraceFileLines(trace);
            const Json* plan = First(t, "botPlan");
            ASSERT_NE(plan, nullptr);
            EXPECT_TRUE((*plan)["found"].get<bool>());
            EXPECT_EQ((*plan)["style"], style);
            EXPECT_EQ((*plan)["officers"], 1);
            EXPECT_GE((*plan)["waypoints"].size(), 2u);
            ASSERT_NE(First(t, "botGesture"), nullptr);
            const Json* level = First(t, "level");
            ASSERT_NE(level, nullptr);
            EXPECT_EQ((*level)["position"], 2);
            const Json* end = First(t, "botEnd");
            ASSERT_NE(end, nullptr);
            const bool win = std::string(aim) == "win";
            EXPECT_EQ((*end)["outcome"], win ? "won" : "caught");
            EXPECT_EQ(First(t, "EndRound") != nullptr, win);
            EXPECT_EQ(First(t, "handArrested") != nullptr, !win);
            // The chosen level is the player's stored one only once it is won.
            const std::string stored = ReadText(store);
            EXPECT_EQ(stored.find("\"LevelIndex\": 3") != std::string::npos, win) << stored;
        }
    }
}

// A series in one process: each round after "Next level" starts at once, the start screen shown
// only before the first, and the bot plays every round of it in every style.
TEST_F(BotRuns, PlaysEveryRoundOfASeriesInEveryStyle) {
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        SCOPED_TRACE(style);
        const fs::path trace = dir / (std::string(style) + "-series.jsonl"), out = dir / (std::string(style) + "-series.txt");
        ASSERT_EQ(Run(std::string("--headless --bot win --rounds 3 --style ") + style + " --store " +
                          (dir / (std::string(style) + "-series.json")).string() + " --trace " + trace.string(),
                      out.string()),
                  0);
        EXPECT_NE(ReadText(out).find("3 of 3 rounds played, 3 won"), std::string::npos) << ReadText(out);
        int starts = 0, shows = 0;
        for (const Json& j : TraceFileLines(trace)) {
            starts += j.value("event", "") == "GameStart";
            shows += j.value("event", "") == "MainUI" && j.value("invoked", "") == "StartShowEvent";
        }
        EXPECT_EQ(starts, 3);
        EXPECT_EQ(shows, 1);
    }
}

// The swipes are timed by the hand's way in one frame of the round: at a frame of 1/30 s the
// Rotater bot plays level 4 as at 1/120 s, not twice as long with turns ill-timed.
TEST_F(BotRuns, TheRotaterBotTimesItsSwipesByTheRoundsFrameTime) {
    double seconds[2] = {};
    int turns[2] = {};
    const char* const frameTimes[] = {"0.008333333333333333", "0.03333333333333333"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(frameTimes[k]);
        const fs::path trace = dir / ("rotater-" + std::to_string(k) + ".jsonl");
        ASSERT_EQ(Run(std::string("--headless --bot win --style Rotater --level 4 --dt ") + frameTimes[k] + " --store " +
                      (dir / ("s" + std::to_string(k) + ".json")).string() + " --trace " + trace.string()),
                  0);
        const std::vector<Json> t = TraceFileLines(trace);
        const Json* end = First(t, "botEnd");
        ASSERT_NE(end, nullptr);
        EXPECT_EQ((*end)["outcome"], "won");
        seconds[k] = (*end)["t"].get<double>();
        for (const Json& j : t) turns[k] += j.value("event", "") == "botGesture" && j.value("kind", "") == "turn";
    }
    EXPECT_EQ(turns[1], turns[0]);
    EXPECT_NEAR(seconds[1], seconds[0], 1.0);
}

TEST_F(BotRuns, ARecordedRoundReplaysToTheSameTraceEveryTime) {
    const fs::path round = dir / "round.json", first = dir / "bot.jsonl", again = dir / "again.jsonl", third = dir / "third.jsonl";
    ASSERT_EQ(Run("--headless --bot win --style Rotater --level 4 --seed 9 --store " + (dir / "a.json").string() + " --trace " +
                  first.string() + " --record " + round.string()),
              0);
    // The round file says the round's level, style, seed, frame time and length.
    const Json file = Json::parse(ReadText(round), nullptr, false);
    ASSERT_TRUE(file.is_object()) << ReadText(round);
    EXPECT_EQ(file["level"], 4);
    EXPECT_EQ(file["style"], "Rotater");
    EXPECT_EQ(file["seed"], 9);
    EXPECT_EQ(file["frameTime"].get<double>(), 1.0 / 120.0);
    const std::vector<Json> played = TraceFileLines(first);
    const Json* quit = First(played, "quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(file["frames"], (*quit)["frames"]);
    EXPECT_GT(file["input"]["events"].size(), 10u);

    // Twice, on a store of its own each time (none given: the player's is left alone).
    ASSERT_EQ(Run("--headless --replay " + round.string() + " --trace " + again.string()), 0);
    ASSERT_EQ(Run("--headless --replay " + round.string() + " --trace " + third.string()), 0);
    EXPECT_EQ(ReadText(again), ReadText(third));
    std::vector<Json> kept;
    for (const Json& j : played)
        if (j.value("event", "").rfind("bot", 0) != 0) kept.push_back(j);
    const std::vector<Json> replayed = TraceFileLines(again);
    ASSERT_EQ(kept.size(), replayed.size());
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], replayed[i]) << "line " << i;
    EXPECT_NE(First(replayed, "EndRound"), nullptr);
    // A round the file says nothing of is refused before the first frame.
    std::ofstream(dir / "bad.json") << R"({"level": 1, "style": "Runner"})";
    EXPECT_EQ(Run("--headless --replay " + (dir / "bad.json").string()), 2);
}

TEST_F(BotRuns, TheValidatorPassesTheFirstLevelsAndItsExitFollowsTheTable) {
    const fs::path out = dir / "out.txt";
    EXPECT_EQ(Run("validate --styles Runner,Rotater --levels 1,3", out.string()), 0) << ReadText(out);
    const std::string table = ReadText(out);
    EXPECT_NE(table.find("| 1 | won in "), std::string::npos) << table;
    EXPECT_NE(table.find("cannot be lost"), std::string::npos) << table;
    EXPECT_NE(table.find("caught in "), std::string::npos) << table;
    EXPECT_EQ(Run("validate --styles Nobody", out.string()), 2);
    EXPECT_EQ(Run("validate --jobs abc", out.string()), 2);
    EXPECT_NE(ReadText(out).find("--jobs: expected a whole number"), std::string::npos) << ReadText(out);
    // A round past its time limit is killed and fails its cell and the run.
    EXPECT_EQ(Run("validate --styles Runner --levels 2 --win-only --time-limit 0.001", out.string()), 1) << ReadText(out);
    EXPECT_NE(ReadText(out).find("| 2 | FAILED win: timed out (killed after 0.001 s) |"), std::string::npos) << ReadText(out);
}

#endif

// The table from rounds' traces: a cell passes when won, caught where there is an officer, and not
// won without steering (but on the first level).
TEST(ValidationTable, FailsOnAnyCellThatIsNotWonNotCaughtOrWonWithoutSteering) {
    using lootline::ReadValidatedRound;
    const auto round = [](const std::string& outcome, int officers, const std::string& reason = "") {
        std::string t = "{\"event\":\"botGesture\",\"kind\":\"press\",\"t\":2.0}\n"
                        "{\"event\":\"botPlan\",\"found\":true,\"officers\":" + std::to_string(officers) + ",\"jewelsOnLevel\":3}\n"
                        "{\"event\":\"jewelCollected\",\"total\":2}\n";
        t += "{\"event\":\"botEnd\",\"outcome\":\"" + outcome + "\",\"t\":12.5" + (reason.empty() ? "" : ",\"reason\":\"" + reason + "\"") + "}\n";
        return ReadValidatedRound(t);
    };
    struct Case {
        const char* name;
        lootline::ValidatedCell cell;
        bool passes;
        const char* says;
    };
    const lootline::ValidatedRound none{};
    // Won, caught, and (unless said otherwise) stuck without steering.
    const auto cell = [&](lootline::ValidatedRound win, lootline::ValidatedRound lose, lootline::ValidatedRound unsteered,
                          bool mayWinUnsteered = false) {
        return lootline::ValidatedCell{win, lose, true, unsteered, true, mayWinUnsteered};
    };
    const auto stuck = round("stuck", 1, "the hand made no way");
    const auto timedOut = [](lootline::ValidatedRound r) {
        r.timedOut = true;
        r.reason = "killed after 120 s";
        return r;
    };
    const Case cases[] = {
        {"won and caught", cell(round("won", 1), round("caught", 1), stuck), true,
         "won in 10.5 s with 2 of 3 jewels; caught in 10.5 s; unsteered: stuck"},
        {"no officer", cell(round("won", 0), round("noRoute", 0, "no officer on the level"), stuck), true, "cannot be lost"},
        {"stuck", cell(stuck, round("caught", 1), stuck), false, "FAILED win: stuck (the hand made no way)"},
        {"not caught", cell(round("won", 1), round("won", 1), stuck), false, "FAILED lose: won"},
        {"no outcome", cell(none, round("caught", 1), stuck), false, "without an outcome"},
        {"caught unsteered", cell(round("won", 1), round("caught", 1), round("caught", 1)), true, "unsteered: caught"},
        {"won unsteered", cell(round("won", 1), round("caught", 1), round("won", 1)), false, "FAILED unsteered: won in 10.5 s"},
        {"the first level won unsteered", cell(round("won", 0), round("noRoute", 0), round("won", 0), true), true,
         "; unsteered: won in 10.5 s"},
        {"unsteered without an outcome", cell(round("won", 1), round("caught", 1), none), false,
         "FAILED unsteered: the run ended without an outcome"},
        // No plan, so no count of officers: nothing says the level cannot be lost.
        {"lose without a plan", cell(round("won", 1), none, stuck), false, "FAILED lose: the run ended without an outcome"},
        {"win timed out after its outcome", cell(timedOut(round("won", 1)), round("caught", 1), stuck), false,
         "FAILED win: timed out (killed after 120 s)"},
        {"lose timed out on a level without an officer", cell(round("won", 0), timedOut(round("noRoute", 0)), stuck), false,
         "FAILED lose: timed out"},
        {"the first level's unsteered round timed out", cell(round("won", 0), round("noRoute", 0), timedOut(none), true), false,
         "FAILED unsteered: timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cell.Passes(), c.passes);
        EXPECT_NE(c.cell.Text().find(c.says), std::string::npos) << c.cell.Text();
        EXPECT_EQ(c.cell.Text().find("FAILED") == std::string::npos, c.passes) << c.cell.Text();
        bool all = true;
        const std::string table = lootline::ValidationTable({"Runner"}, {1}, {{c.cell}}, all);
        EXPECT_EQ(all, c.passes);
        EXPECT_NE(table.find("| 1 | "), std::string::npos);
    }
}

// The validator's command line: a list that plays nothing is refused, repeats are dropped, numbers
// are read whole (no atoi wrap-around, no silent single job), each refusal naming its option.
TEST(ValidateOptions, RefusesWhatWouldPlayNothingOrNotWhatWasAskedAndDropsRepeats) {
    struct Case {
        std::vector<const char*> args;
        const char* problem;  // null: accepted
        std::vector<std::string> styles = {"Standart", "Runner", "LerpRunner", "Rotater"};
        std::vector<int> levels = {};
        int64_t jobs = 0;
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"--styles", ""}, "--styles: expected all or styles from Standart, Runner, LerpRunner, Rotater, not ''"},
        {{"--styles", ","}, "--styles: expected all or styles from Standart, Runner, LerpRunner, Rotater, not ','"},
        {{"--styles", "Runner,Nobody"}, "--styles: expected all or styles from Standart, Runner, LerpRunner, Rotater, not 'Nobody'"},
        {{"--styles", "Rotater,Runner,Rotater"}, nullptr, {"Rotater", "Runner"}},
        {{"--styles", "Runner", "--styles", "all"}, nullptr},
        {{"--levels", "1,1,1"}, nullptr, {"Standart", "Runner", "LerpRunner", "Rotater"}, {1}},
        {{"--levels", "3,1,03"}, nullptr, {"Standart", "Runner", "LerpRunner", "Rotater"}, {3, 1}},
        {{"--levels", ","}, "--levels: expected all or level numbers from 1 to 1000000, not ','"},
        {{"--levels", "4294967297"}, "--levels: expected all or level numbers from 1 to 1000000, not '4294967297'"},
        {{"--levels", "2,0"}, "--levels: expected all or level numbers from 1 to 1000000, not '0'"},
        {{"--levels", "1.5"}, "--levels: expected all or level numbers from 1 to 1000000, not '1.5'"},
        {{"--jobs", "abc"}, "--jobs: expected a whole number of 1 or more, not 'abc'"},
        {{"--jobs", "-1"}, "--jobs: expected a whole number of 1 or more, not '-1'"},
        {{"--jobs", "0"}, "--jobs: expected a whole number of 1 or more, not '0'"},
        {{"--jobs", "4x"}, "--jobs: expected a whole number of 1 or more, not '4x'"},
        {{"--jobs", "99999999999999999999"}, "--jobs: expected a whole number of 1 or more, not '99999999999999999999'"},
        {{"--jobs", "100000"}, nullptr, {"Standart", "Runner", "LerpRunner", "Rotater"}, {}, 100000},
        {{"--time-limit", "0"}, "--time-limit: expected seconds above 0 and at most 86400, not '0'"},
        {{"--time-limit", "nan"}, "--time-limit: expected seconds above 0 and at most 86400, not 'nan'"},
        {{"--time-limit", ""}, "--time-limit: expected seconds above 0 and at most 86400, not ''"},
        {{"--jobs"}, "--jobs: expected a value"},
        {{"--frames", "5"}, "--frames: expected one of the options below (it is not one)"},
        {{"--generated", "200", "--from", "4294967295"}, nullptr},
        {{"--generated", "0"}, "--generated: expected a number of levels from 1 to 1000000, not '0'"},
        {{"--generated", "2x"}, "--generated: expected a number of levels from 1 to 1000000, not '2x'"},
        {{"--generated", "5", "--from", "4294967296"}, "--from: expected a seed from 0 to 4294967295, not '4294967296'"},
        {{"--generated", "5", "--from", "-1"}, "--from: expected a seed from 0 to 4294967295, not '-1'"},
        {{"--from", "7"}, "--from: expected --generated N beside it"},
        {{"--generated", "5", "--levels", "2"}, "--levels: expected no --levels beside --generated"},
        {{"--win-only", "--generated", "5"}, "--win-only: expected no --win-only beside --generated (a proof plays every round)"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"lootline", "validate"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::string line = c.args.empty() ? "(none)" : std::string(c.args[0]) + (c.args.size() > 1 ? std::string(" '") + c.args[1] + "'" : "");
        SCOPED_TRACE(line);
        const lootline::Result<lootline::ValidateOptions> o = lootline::ParseValidateOptions(static_cast<int>(argv.size()), argv.data());
        if (c.problem) {
            ASSERT_FALSE(o);
            EXPECT_EQ(o.Error().Message(), c.problem);
            continue;
        }
        ASSERT_TRUE(o) << o.Error().Message();
        EXPECT_EQ(o->styles, c.styles);
        EXPECT_EQ(o->levels, c.levels);
        EXPECT_EQ(o->jobs, c.jobs);
        if (c.args.size() == 4 && std::string(c.args[0]) == "--generated") {
            EXPECT_EQ(o->generated, 200);
            EXPECT_EQ(o->from, 4294967295u);
        }
    }
}

// Rounds at once: no more than the cores the process may use, nor than the memory holds, also when
// --jobs asks for more; never none.
TEST(ValidateJobs, AreCappedByTheUsableCoresAndTheMemoryAvailable) {
    constexpr uint64_t kGb = 1ull << 30;
    constexpr uint64_t kRound = lootline::kRoundMemory;
    struct Case {
        const char* name;
        int64_t asked;
        unsigned cores;
        uint64_t memory;
        unsigned jobs;
    } const cases[] = {
        {"one a core by default", 0, 3, 64 * kGb, 3},
        {"fewer asked", 2, 15, 64 * kGb, 2},
        {"many asked, few cores", 100000, 15, 64 * kGb, 15},
        {"many asked, memory for three", 100000, 15, 4 * kRound - 1, 3},
        {"the memory unknown", 100000, 15, 0, 15},
        {"less memory than a round", 0, 15, kRound / 2, 1},
        {"no core counted", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lootline::ValidateJobs(c.asked, c.cores, c.memory), c.jobs);
    }
}

// The cores are those of the affinity mask (as under taskset), not all of the machine's.
TEST(ValidateJobs, UsableCoresFollowTheAffinityMask) {
    EXPECT_GT(lootline::MemoryAvailable(), 0u);
    unsigned pinned = 0;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        pinned = lootline::UsableCores();
    }).join();
    EXPECT_EQ(pinned, 1u);
}

}  // namespace
