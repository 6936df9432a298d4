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
        std::snprintf(text, sizeof text, "summary: level %lld %s, %d jewel%s taken, value %lld, %lld frames in %.0f ms",
                      static_cast<long long>(level_),
                      outcome, jewels_, jewels_ == 1 ? "" : "s", value_, static_cast<long long>(frames), wallSeconds * 1000.0);
    }
    return text;
}

}  // namespace lootline
