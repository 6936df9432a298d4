// `lootline validate`: the bot plays every level of the catalogue in every shipped steering style,
// once to win, once to be caught and once without steering (the finger pressed and held still),
// each round a headless run of this program of its own, as many at once as the machine has cores.
// Prints a table, level by style:
//   won in 10.4 s with 5 of 5 jewels; caught in 6.1 s; unsteered: stuck
//   FAILED win: stuck (the hand made no way for 3 s at ...)
//   FAILED unsteered: won in 10.0 s
// and answers 0 only when every level is won in every style, caught in every style wherever it
// has an officer (a level without one is listed as "cannot be lost"), and, from the catalogue's
// second level on, not won by the unsteered round: every level after the first asks for steering.
#pragma once

#include <string>
#include <vector>

namespace lootline {

// One round's outcome as read from its trace.
struct ValidatedRound {
    bool ran = false;         // the run ended with the bot's outcome
    std::string outcome;      // won, caught, noRoute, stuck
    std::string reason;
    double seconds = 0;       // from the first press to the outcome
    int jewels = 0, jewelsOnLevel = 0;
    int officers = 0;
    std::string canGetStuck;  // why, when the hand can stop beside the safe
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

// Runs the command (argv[1] is "validate"); answers the exit code.
int RunValidate(int argc, const char* const* argv);

}  // namespace lootline
