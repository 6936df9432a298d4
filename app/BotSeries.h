// The bot playing many rounds in a row in one process (--bot ... --rounds N), as a player who
// keeps going: each round is played by a fresh Bot (game/bot/Bot.h); when it is over the series
// taps the end screen's button ("NextButton" after a win, "RetryButton" after an arrest), waits
// for the next round's GameStart and hands the new round to a new Bot. Wins, next levels,
// arrests, retries and the catalogue's wrap all come round, as they would for a person.
//
// What each round aims at: every round a win (BotChoice::Win), every round an arrest (Lose), or a
// seeded mix (Mixed: one round in four aims to be caught). A level without an officer cannot be
// lost: a round meant to be lost there is won instead. After half the wins, drawn from the same
// seeded source, the series taps the screen during the finish, which hurries it to its end
// (FinishSkip); the other half watch it to the end.
//
// The series stops early, and says why (Failure()), when a round cannot be won or lost as aimed
// (no route, a stuck hand), when a round has not ended after 90 s of game time, or when its end
// screen or the next round's start does not come within 30 s.
//
// Memory: every `sampleEvery` rounds it notes the process's peak and current resident memory
// (RunStats), so that a long series shows whether anything piles up round after round.
//
// The random source is the series' own, seeded from the run's seed: the scene's stream, and so
// every round's play, is the same as that of a single run of the same round.
//
// Trace: "botRound" at each round's start (round, from 1; aim; skip when the finish is hurried).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "game/bot/Bot.h"

namespace lootline {

enum class BotChoice { Win, Lose, Mixed };

struct MemorySample {
    int64_t rounds = 0;    // rounds played when it was taken
    int64_t peakBytes = 0;  // the process's peak resident memory so far
    int64_t nowBytes = 0;   // its resident memory now (0 where it cannot be read)
};

class BotSeries {
public:
    // `onSample` (may be empty) hears each memory sample as it is taken.
    BotSeries(Scene& scene, BotChoice choice, int64_t rounds, uint64_t seed, int64_t sampleEvery,
              std::function<void(const MemorySample&)> onSample = {});
    ~BotSeries();
    BotSeries(const BotSeries&) = delete;
    BotSeries& operator=(const BotSeries&) = delete;

    // Puts this frame's pointer events into the scene's input; call before the step.
    void Frame(float dt);

    // Every round played and the last one watched to its end, or stopped early.
    bool Finished() const;
    // Why the series stopped early; empty when it has not.
    const std::string& Failure() const { return failure_; }

    int64_t Played() const { return won_ + lost_; }
    int64_t Won() const { return won_; }
    int64_t Lost() const { return lost_; }
    int64_t Hurried() const { return hurried_; }
    const std::vector<MemorySample>& Samples() const { return samples_; }
    // The current round's bot (null between rounds).
    const Bot* Current() const { return bot_.get(); }

private:
    enum class Phase { Playing, AwaitScreen, AwaitStart, Done };
    void Observe(const Json& line);
    void StartRound();
    void RoundOver(bool won);
    void Tap(Vec2 at);
    void Stop(const std::string& why);

    Scene& scene_;
    BotChoice choice_;
    int64_t rounds_;
    int64_t sampleEvery_;
    std::function<void(const MemorySample&)> onSample_;
    Random random_;
    std::unique_ptr<Bot> bot_;
    BotAim aim_ = BotAim::Win;
    bool hurry_ = false;      // this round's win taps the finish to hurry it
    bool tapped_ = false;     // the hurrying tap is made
    bool lastWon_ = false;
    Phase phase_ = Phase::Playing;
    float phaseFor_ = 0;      // seconds of game time in the current phase
    int releaseIn_ = 0;       // frames until a tap's finger lifts (0: none down)
    // Seen in the trace since the phase began.
    bool screenShown_ = false, gameStarted_ = false;
    int listener_ = -1;
    int64_t won_ = 0, lost_ = 0, hurried_ = 0;
    std::string failure_;
    std::vector<MemorySample> samples_;
};

// The process's resident memory now, in bytes (0 where it cannot be read).
int64_t CurrentMemoryBytes();

}  // namespace lootline
