// The ways to play: the campaign (the catalogue, as it always was), endless (generated levels, one
// difficulty step further each win) and the daily level (one generated level a day, the same for
// every player), and a level code played once before the way chosen. PlayModes is the round's
// level source (game/flow/LevelSource.h): the manager asks it for every level, and plays the
// catalogue whenever it answers Campaign().
//
// It sits on an object of the game's base scene; the program configures it after spawning the
// scene and before the first frame (Configure): without that (a test's scene, the proof's own
// scenes) there is no generator and it always answers the campaign.
//
// The store, beside "LevelIndex" (each a whole number, written by the store's atomic save):
//   "PlayMode"      the way chosen on the start screen: 0 campaign, 1 endless, 2 daily; absent: campaign
//   "EndlessIndex"  the endless level to play, counted from 0 (its difficulty step)
//   "DailyBest"     the best loot on the daily level of the day "DailyDate" (YYYYMMDD); the best is
//   "DailyDate"     written first, so a save cut between the two never shows one day's best on another
//
// Levels: endless level i is the generator's (EndlessSeed(i), min(i, kLevelCodeMaxStep)); the daily
// level of day d (YYYYMMDD, UTC) is (DailySeed(d), kDailyStep). Each is proven by the bot before it
// is shown (game/generate/LevelProof.h) in the hand's steering style: all at once when it is asked
// for, or, with a proof slice (the page), ahead of time during the previous round's finish, a
// slice between frames (AdvanceProof), so that "Next level" never waits.
//
// Trace lines: "level" for a generated level with "mode", "levelIndex", "number", "code", "seed",
// "requestedSeed", "step", "replaced" and "template" (and the daily level's "date"); "store" for each saved write of its keys;
// "levelCodeRefused" with the message for a code that cannot be played.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Component.h"
#include "game/arm/InputType.h"
#include "game/flow/LevelSource.h"
#include "game/generate/LevelProof.h"
#include "game/modes/LevelCode.h"

namespace lootline {

enum class PlayMode : int { Campaign = 0, Endless = 1, Daily = 2 };

inline constexpr const char* kModeKey = "PlayMode";
inline constexpr const char* kEndlessKey = "EndlessIndex";
inline constexpr const char* kDailyDateKey = "DailyDate";
inline constexpr const char* kDailyBestKey = "DailyBest";
// The daily level's difficulty: a level of the middle of the endless curve.
inline constexpr int kDailyStep = 12;

const char* ModeName(PlayMode mode);  // "campaign", "endless", "daily"
std::optional<PlayMode> ModeNamed(const std::string& name);

// The fixed rules from an endless index or a day to a seed (a mix of the bits, so that
// neighbouring indices and days give unrelated levels).
uint32_t EndlessSeed(int32_t index);
uint32_t DailySeed(int32_t day);
int EndlessStep(int32_t index);
// Today by the clock, in UTC, as YYYYMMDD.
int32_t TodayUtc();
// "2027-01-04" and "Jan 4" for 20270104.
std::string DayText(int32_t day);
std::string ShortDay(int32_t day);

struct ModeSetup {
    AssetDatabase* assets = nullptr;  // the generator's; must outlive the scene
    std::string mode;                 // this run's way to play, not stored; empty: the stored one
    std::string code;                 // a level code to play first; empty: none
    int32_t day = 0;                  // the daily level's day (YYYYMMDD); 0: today by the clock
    double proofSlice = 0;            // [s] a proof's slice between frames; 0: each proof whole, when asked for
    // A replayed round of endless or the daily level names its first level's code: the code is
    // read (a code of another generator version is refused) but the level comes from `mode`, so
    // that the levels after it follow as they did.
    bool codeOfMode = false;
};

class PlayModes : public Component, public LevelSource {
    LOOTLINE_TYPE(PlayModes)

public:
    void OnCreate() override;
    void OnDestroy() override;

    // Takes the program's settings. A code that cannot be played is the Problem; the rest of the
    // settings are taken all the same (the page plays on and shows Refusal()).
    Result<void> Configure(const ModeSetup& setup);
    bool Available() const { return assets_ != nullptr; }

    PlayMode Mode();          // this run's, else the stored one
    void Choose(PlayMode mode);  // the start screen's choice: stored, and this run's from now on
    void DropCode() { code_.reset(); }  // the round of a code is replaced by the way chosen
    const std::string& Refusal() const { return refusal_; }
    // The generated level in play: its code and way ("endless", "daily", "code"); empty in the campaign.
    const std::string& CodeInPlay() const { return codeInPlay_; }
    const std::string& ModeInPlay() const { return modeInPlay_; }
    int32_t Day() const { return day_; }
    // The daily level's best loot of the day; -1 when none is stored for it.
    int DailyBest();
    // A won round's loot, at its finish screen: the daily level keeps the day's best.
    void RecordLoot(long long value);

    // The page, between frames: a slice of the proof of the next level, if one is due.
    void AdvanceProof();
    double WorstSliceSeconds() const { return worstSlice_; }
    int Slices() const { return slices_; }
    // Whether the level the next round would ask for is proven already.
    bool NextReady() { return !Campaign() && provenFor_ && *provenFor_ == Next(); }
    // [s] Every slice so far, in order.
    const std::vector<double>& SliceSeconds() const { return sliceSeconds_; }
    // Proofs run whole when their level was asked for (the first level; with slices, any other is
    // a level that made "Next level" wait).
    int ProofsAtNeed() const { return atNeed_; }

    // ---- LevelSource ----
    bool Campaign() override;
    SourcedLevel CurrentLevel() override;
    void RoundWon() override;

private:
    struct Wanted {
        std::string mode;  // "endless", "daily", "code"
        int32_t index = 0;
        uint32_t seed = 0;
        int step = 0;
        InputType style = InputType::Runner;
        bool operator==(const Wanted& o) const { return seed == o.seed && step == o.step && style == o.style; }
    };
    Wanted Next();
    InputType Style();
    void Prepare(const Wanted& w);
    void Store(const char* key, int value);
    int32_t StoredEndlessIndex();

    AssetDatabase* assets_ = nullptr;
    std::optional<PlayMode> runMode_;
    std::optional<LevelCode> code_;
    std::string expectedCode_;  // codeOfMode: the first level's code, as the round file names it
    std::string refusal_;
    int32_t day_ = 0;
    double slice_ = 0;
    // The proof under way ahead of time, and the last level proven (a retried or a daily level
    // again needs no new proof).
    std::optional<Wanted> preparing_;
    std::unique_ptr<LevelProof> proof_;
    std::optional<Wanted> provenFor_;
    std::optional<ProvenLevel> proven_;
    std::string provenProblem_;
    std::string codeInPlay_, modeInPlay_;
    double worstSlice_ = 0;
    int slices_ = 0;
    int atNeed_ = 0;
    std::vector<double> sliceSeconds_;
};

}  // namespace lootline
