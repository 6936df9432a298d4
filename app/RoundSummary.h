// What a run's last round came to, read from the trace as it is written (--summary, and the demo
// that plays when there is no display): the level's number, the outcome, the jewels taken and the
// loot's value the finish counted up. Rounds are told apart by "GameStart": each one starts the
// count again, so a retried or next round is summed up alone.
//
// The round ends for the summary when its end screen shows (MainUI's FinishEvent after a win,
// GameOverEvent after an arrest); Ended() lets a run stop there.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Json.h"

namespace lootline {

class RoundSummary {
public:
    enum class Outcome { NotStarted, Playing, Won, Lost };

    // One trace line, in the order written.
    void Observe(const Json& line);

    Outcome GetOutcome() const { return outcome_; }
    bool Ended() const { return screenShown_; }
    int64_t Level() const { return level_; }      // the number shown to the player; 0: none yet
    int JewelsTaken() const { return jewels_; }
    long long Value() const { return value_; }    // the finish's count; 0 until it counts
    // A generated level's code and the way to play it came from ("endless", "daily", "code");
    // both empty for a level of the catalogue.
    const std::string& Code() const { return code_; }
    const std::string& Mode() const { return mode_; }

    // "summary: level 1 won, 8 jewels taken, value 150, 2513 frames in 412 ms"; for a generated
    // level "summary: endless level 4 won, 8 jewels taken, value 150, code FQ7K2MXD, 2513 frames in 412 ms"
    std::string Line(int64_t frames, double wallSeconds) const;

private:
    Outcome outcome_ = Outcome::NotStarted;
    bool screenShown_ = false;
    int64_t level_ = 0;  // up to 2^31: the stored index is a 32-bit number, counted from 0
    int jewels_ = 0;
    long long value_ = 0;
    std::string code_, mode_;
};

// --until-round-end, and a replay without a length: the run stops a second after the round's end
// screen shows (frames at 1/120 s; app/Options.h's FramesIn makes them for another frame time).
inline constexpr int64_t kAfterRoundEnd = 120;
inline constexpr double kAfterRoundEndSeconds = 1;
// Headless, without --frames: a round that never ends stops after 90 s.
inline constexpr double kRoundEndCapSeconds = 90;

// Whether the run stops before frame `f`, by the summary of its trace.
struct RoundEndStop {
    bool on = false;
    const RoundSummary* summary = nullptr;
    int64_t endedAt = -1;  // the frame the end screen showed
    int64_t after = kAfterRoundEnd;  // the frames played on after it

    bool Due(int64_t f) {
        if (!on) return false;
        if (endedAt < 0 && summary->Ended()) endedAt = f - 1;
        return endedAt >= 0 && f - endedAt > after;
    }
};

}  // namespace lootline
