// A short soak: the program (this build, so under the sanitizers) lets the bot play a series of
// rounds in one process, wins and arrests mixed, with retries, next levels and the catalogue
// coming round, and must end with no sanitizer report (leaks included: the run exits normally),
// every round played, and its memory flat over the second half of the series.
//
// LOOTLINE_SOAK_ROUNDS sets the number of rounds (default 500); the long soak is a command of its
// own (docs/reliability.md).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

namespace {

using namespace lootline;

#ifdef LOOTLINE_BINARY_DIR

using Soak = ProgramRuns;

TEST_F(Soak, TheBotPlaysARoundSeriesWithoutASanitizerReportAndWithFlatMemory) {
    long rounds = 500;
    if (const char* env = std::getenv("LOOTLINE_SOAK_ROUNDS"); env && std::atol(env) > 0) rounds = std::atol(env);
    // A small quarantine of freed blocks: the sanitizer's own memory then levels off within a few
    // rounds, so that what grows after is the game's.
    const std::string cmd = "ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1 " + exe +
                            " --headless --bot mixed --seed 7 --rounds " + std::to_string(rounds) + " --store " +
                            (dir / "store.json").string() + " --trace " + (dir / "trace.jsonl").string() + " --assets " +
                            assets.string() + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    const std::string out = ReadText(dir / "out.txt"), err = ReadText(dir / "err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err.substr(0, 4000);
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err.substr(0, 4000);
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err.substr(0, 4000);

    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"((\d+) of (\d+) rounds played, (\d+) won \((\d+) finishes hurried\), (\d+) lost)")))
        << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_EQ(std::stol(m[1]), rounds);
    const long won = std::stol(m[3]), hurried = std::stol(m[4]), lost = std::stol(m[5]);
    EXPECT_GT(lost, 0);
    EXPECT_GT(hurried, 0);
    EXPECT_LT(hurried, won);

    // Next levels past the end of the catalogue, and retries of a lost level.
    int levels = 0, starts = 0, wrapped = 0;
    for (const Json& j : TraceFileLines(dir / "trace.jsonl")) {
        const std::string event = j.value("event", "");
        if (event == "GameStart") ++starts;
        if (event == "level") {
            ++levels;
            if (j.value("position", -1) != j.value("levelIndex", -1)) ++wrapped;
        }
    }
    // The first level, then one per win but the last round's (no button is tapped after it).
    EXPECT_GE(levels, won);
    EXPECT_LE(levels, won + 1);
    // Every round starts once: a retry starts the same level again.
    EXPECT_EQ(starts, rounds);
    EXPECT_GE(starts - levels, lost - 1);
    if (won >= 12) {
        EXPECT_GT(wrapped, 0);
    }

    // The peak memory at each tenth of the series: the last within 5 % of the one at half-way.
    std::vector<double> peaks;
    const std::regex sample(R"(lootline: \d+ rounds: peak memory ([0-9.]+) MB)");
    for (std::sregex_iterator it(out.begin(), out.end(), sample), end; it != end; ++it) peaks.push_back(std::stod((*it)[1]));
    ASSERT_GE(peaks.size(), 10u) << out.substr(0, 2000);
    const double half = peaks[peaks.size() / 2 - 1], last = peaks.back();
    EXPECT_LE(last, half * 1.05) << "peak memory " << half << " MB at half-way, " << last << " MB at the end";
}

#endif

}  // namespace
