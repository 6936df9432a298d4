#include "app/BotSeries.h"

#include <cstdio>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

#include "app/RunStats.h"
#include "app/TraceEvents.h"
#include "engine/ui/UiSystem.h"
#include "game/round/TraceEvents.h"

namespace lootline {

namespace {

constexpr float kRoundLimit = 90;    // s of game time: a round not over by then will not end
constexpr float kScreenLimit = 30;   // s: the end screen, or the next round's start, is overdue
constexpr float kHurryAfter = 0.6f;  // s after the outcome: the bot's finger is up by then

const char* AimName(BotAim aim) { return aim == BotAim::Win ? "win" : "lose"; }

}  // namespace

int64_t CurrentMemoryBytes() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
#endif
}

BotSeries::BotSeries(Scene& scene, BotChoice choice, int64_t rounds, uint64_t seed, int64_t sampleEvery,
                     std::function<void(const MemorySample&)> onSample)
    : scene_(scene),
      choice_(choice),
      rounds_(rounds),
      sampleEvery_(sampleEvery > 0 ? sampleEvery : 1),
      onSample_(std::move(onSample)),
      // Apart from the scene's own stream, which plays the rounds.
      random_(seed ^ 0x5e71e5b07ull) {
    listener_ = scene_.GetTrace().AddListener([this](const Json& line) { Observe(line); });
    StartRound();
}

BotSeries::~BotSeries() {
    if (listener_ >= 0) scene_.GetTrace().RemoveListener(listener_);
}

void BotSeries::Observe(const Json& line) {
    const std::string_view event = TraceEventOf(line);
    if (event == events::GameStart) {
        gameStarted_ = true;
    } else if (event == events::MainUI) {
        const std::string invoked = line.value("invoked", "");
        if (invoked == (lastWon_ ? "FinishEvent" : "GameOverEvent")) screenShown_ = true;
    }
}

void BotSeries::StartRound() {
    // Both draws are made for every round, so that one choice does not shift the other's stream.
    const bool lose = random_.Range(0, 4) == 0;
    hurry_ = random_.Range(0, 2) == 0;
    aim_ = choice_ == BotChoice::Lose || (choice_ == BotChoice::Mixed && lose) ? BotAim::Lose : BotAim::Win;
    tapped_ = false;
    bot_ = std::make_unique<Bot>(scene_, aim_);
    phase_ = Phase::Playing;
    phaseFor_ = 0;
    scene_.GetTrace().Write(events::botRound, {{"round", Played() + 1}, {"aim", AimName(aim_)}, {"hurryFinish", hurry_}});
}

void BotSeries::Stop(const std::string& why) {
    failure_ = "round " + std::to_string(Played() + 1) + ": " + why;
    phase_ = Phase::Done;
}

void BotSeries::Tap(Vec2 at) {
    scene_.Input().PointerDown(at);
    releaseIn_ = 1;
}

void BotSeries::RoundOver(bool won) {
    (won ? won_ : lost_) += 1;
    lastWon_ = won;
    if (Played() % sampleEvery_ == 0) {
        samples_.push_back({Played(), RunStats::PeakMemoryBytes(), CurrentMemoryBytes()});
        if (onSample_) onSample_(samples_.back());
    }
    phaseFor_ = 0;
    screenShown_ = false;
    phase_ = Played() >= rounds_ ? Phase::Done : Phase::AwaitScreen;
}

bool BotSeries::Finished() const {
    if (phase_ != Phase::Done) return false;
    return !failure_.empty() || !bot_ || bot_->Finished();
}

void BotSeries::Frame(float dt) {
    phaseFor_ += dt;
    if (releaseIn_ > 0 && --releaseIn_ == 0) scene_.Input().PointerUp();
    switch (phase_) {
        case Phase::Done:
            // The last round is watched to its end, as a single run's is.
            if (bot_ && failure_.empty()) bot_->Frame(dt);
            return;
        case Phase::Playing:
            bot_->Frame(dt);
            switch (bot_->Outcome()) {
                case BotOutcome::Playing:
                    if (phaseFor_ > kRoundLimit) Stop("not over after 90 s of play");
                    return;
                case BotOutcome::Won: RoundOver(true); return;
                case BotOutcome::Caught: RoundOver(false); return;
                case BotOutcome::NoRoute:
                    if (aim_ == BotAim::Lose) {
                        // No officer to be caught by: this round is won instead.
                        aim_ = BotAim::Win;
                        bot_ = std::make_unique<Bot>(scene_, aim_);
                        scene_.GetTrace().Write(events::botRound, {{"round", Played() + 1}, {"aim", AimName(aim_)}, {"hurryFinish", hurry_}});
                        return;
                    }
                    Stop("no route (" + bot_->GetPlan().reason + ")");
                    return;
                case BotOutcome::Stuck: Stop("the hand got stuck"); return;
            }
            return;
        case Phase::AwaitScreen: {
            bot_->Frame(dt);  // it lifts its finger and watches the round's end
            if (lastWon_ && hurry_ && !tapped_ && phaseFor_ >= kHurryAfter) {
                tapped_ = true;
                ++hurried_;
                Tap(Vec2(static_cast<float>(scene_.Input().ScreenWidth()) / 2,
                         static_cast<float>(scene_.Input().ScreenHeight()) / 2));
                return;
            }
            if (!screenShown_) {
                if (phaseFor_ > kScreenLimit) Stop(std::string("the ") + (lastWon_ ? "finish" : "game-over") + " screen did not show");
                return;
            }
            if (releaseIn_ > 0) return;  // the hurrying tap lifts first
            const char* button = lastWon_ ? "NextButton" : "RetryButton";
            Vec2 at;
            if (!FindUiElementCenter(scene_, button, at)) {
                Stop(std::string("no ") + button + " to tap");
                return;
            }
            bot_.reset();
            Tap(at);
            gameStarted_ = false;
            phase_ = Phase::AwaitStart;
            phaseFor_ = 0;
            return;
        }
        case Phase::AwaitStart:
            // The round starts in the step of the tap's release; its level is the scene's from the
            // frame after (the old level object goes at the end of that frame).
            if (gameStarted_ && releaseIn_ == 0) {
                StartRound();
                bot_->Frame(dt);
            } else if (phaseFor_ > kScreenLimit) {
                Stop("the next round did not start");
            }
            return;
    }
}

}  // namespace lootline
