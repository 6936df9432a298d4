// `lootline validate`: the bot plays every level of the catalogue in every shipped steering style,
// once to win, once to be caught and once without steering (the finger pressed and held still),
// each round a headless run of this program of its own, as many at once as the cores this process
// may use and the memory available allow, each killed and failed when it outlasts the time limit.
// Prints a table, level by style:
//   won in 10.4 s with 5 of 5 jewels; caught in 6.1 s; unsteered: stuck
//   FAILED win: stuck (the hand made no way for 3 s at ...)
//   FAILED unsteered: won in 10.0 s
// and answers 0 only when every level is won in every style, caught in every style wherever it
// has an officer (a level without one is listed as "cannot be lost"), and, from the catalogue's
// second level on, not won by the unsteered round: every level after the first asks for steering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Problem.h"

namespace lootline {

struct ValidateOptions {
    std::vector<std::string> styles;  // --styles: each once, in the order given (default: every style)
    std::vector<int> levels;          // --levels: each once, in the order given; empty: the catalogue's
    std::string assets;               // --assets DIR
    int64_t jobs = 0;                 // --jobs N: rounds at once, within ValidateJobs' cap; 0: one a core
    double timeLimit = 120;           // --time-limit SECONDS: a round still running then is killed and fails
    bool lose = true, unsteered = true;  // off with --win-only
    int64_t generated = 0;            // --generated N: prove N generated levels instead of the catalogue
    uint32_t from = 1;                // --from SEED: the first generated level's seed (level i: SEED + i, step i)
};

// The options after "validate", or the Problem with the first bad one, naming it (the caller
// prints it and exits with 2): "--jobs: expected a whole number of 1 or more, not 'abc'".
Result<ValidateOptions> ParseValidateOptions(int argc, const char* const* argv);
std::string ValidateUsage();

// Memory one round takes at most, in bytes: a round's peak is about 280 MB in the sanitizer build
// and 15 MB in the release build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr uint64_t kRoundMemory = 300ull << 20;
#else
inline constexpr uint64_t kRoundMemory = 32ull << 20;
#endif

// Rounds at once: those asked for (0: one a core), but no more than the cores this process may
// use, nor than the available memory holds at kRoundMemory each (0: not known, no cap); at least one.
unsigned ValidateJobs(int64_t asked, unsigned cores, uint64_t memoryAvailable);
// The cores this process may run on (its affinity mask, as under taskset), at least 1.
unsigned UsableCores();
// MemAvailable of /proc/meminfo in bytes; 0 where it cannot be read.
uint64_t MemoryAvailable();

// One round's outcome as read from its trace.
struct ValidatedRound {
    bool ran = false;         // the run ended with the bot's outcome
    std::string outcome;      // won, caught, noRoute, stuck
    std::string reason;
    double seconds = 0;       // from the first press to the outcome
    int jewels = 0, jewelsOnLevel = 0;
    int officers = 0;
    std::string canGetStuck;  // why, when the hand can stop beside the safe
    bool planned = false;     // the trace has the bot's plan: what it read of the level (its officers)
    bool timedOut = false;    // killed at the time limit: a failure, whatever the trace says
};

// Reads a bot round's trace (JSON lines).
ValidatedRound ReadValidatedRound(const std::string& traceText);

struct ValidatedCell {
    ValidatedRound win, lose;
    bool loseRun = false;  // a round to be caught was asked for
    ValidatedRound unsteered;
    bool unsteeredRun = false;       // a round without steering was asked for
    bool unsteeredMayWin = false;    // the first level: a straight run may win it
    // Won and, where there is an officer, caught; not won without steering unless that may be.
    bool Passes() const;
    std::string Text() const;
};

// The table's text and whether every cell passes.
std::string ValidationTable(const std::vector<std::string>& styles, const std::vector<int>& levels,
                            const std::vector<std::vector<ValidatedCell>>& cells, bool& allPass);

// --generated N: generated level i (from 0) is the level of seed SEED + i at difficulty step i,
// proved in process (game/generate/LevelProof.h) in each style asked for; prints, for each style,
// how many levels were proven and how many seeds of their chains were replaced, with a line for
// each replaced seed, and answers 0 only when every chain found a level that passes.
int RunValidateGenerated(const ValidateOptions& options);

// Runs the command (argv[1] is "validate"); answers the exit code.
int RunValidate(int argc, const char* const* argv);

}  // namespace lootline
