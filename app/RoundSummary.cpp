/*
 * Folds a run's trace lines, one at a time, into the state of the latest round, and formats that
 * state as one line of text. A level line gives the number, code and mode; the round's start line
 * then clears the counts, and later lines move the outcome on and update the figures. Lines must
 * come in the order written, since the start line decides which round the later ones belong to.
 */
#include "app/RoundSummary.h"

#include <cstdio>

#include "game/round/TraceEvents.h"

namespace lootline {

void RoundSummary::Observe(const Json& line) {
    if (!line.is_object()) return;
    const std::string_view event = TraceEventOf(line);
    if (event == events::level) {
        // Written just before the round's GameStart, with the number the level text shows.
        level_ = line.value("number", int64_t{0});
        // The empty defaults matter: a catalogue level played after a generated one clears the old
        // code and mode.
        code_ = line.value("code", "");
        mode_ = line.value("mode", "");
    } else if (event == events::GameStart) {
        outcome_ = Outcome::Playing;
        screenShown_ = false;
        jewels_ = 0;
        value_ = 0;
    } else if (outcome_ == Outcome::NotStarted) {
        return;
    } else if (event == events::EndRound) {
        outcome_ = Outcome::Won;
    } else if (event == events::GameOver) {
        outcome_ = Outcome::Lost;
    } else if (event == events::jewelCollected) {
        jewels_ = line.value("total", jewels_);
    } else if (event == events::arrowValue) {
        value_ = line.value("value", value_);
    } else if (event == events::MainUI) {
        const std::string invoked = line.value("invoked", "");
        // The end screen counts only when it matches the outcome, so EndRound or GameOver must
        // come first: a FinishEvent while still Playing leaves Ended() false.
        if ((invoked == "FinishEvent" && outcome_ == Outcome::Won) || (invoked == "GameOverEvent" && outcome_ == Outcome::Lost))
            screenShown_ = true;
    }
}

std::string RoundSummary::Line(int64_t frames, double wallSeconds) const {
    const char* outcome = outcome_ == Outcome::Won       ? "won"
                          : outcome_ == Outcome::Lost    ? "lost"
                          : outcome_ == Outcome::Playing ? "still playing"
                                                         : "not started";
    char text[256];
    if (outcome_ == Outcome::NotStarted) {
        std::snprintf(text, sizeof text, "summary: no round started, %lld frames in %.0f ms", static_cast<long long>(frames),
                      wallSeconds * 1000.0);
    } else {
        const std::string mode = mode_.empty() ? "" : mode_ + " ";
        const std::string code = code_.empty() ? "" : "code " + code_ + ", ";
        std::snprintf(text, sizeof text, "summary: %slevel %lld %s, %d jewel%s taken, value %lld, %s%lld frames in %.0f ms",
                      mode.c_str(), static_cast<long long>(level_), outcome, jewels_, jewels_ == 1 ? "" : "s", value_,
                      code.c_str(), static_cast<long long>(frames), wallSeconds * 1000.0);
    }
    return text;
}

}  // namespace lootline
