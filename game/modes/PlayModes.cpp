/*
 * Decides which generated level a round plays, has it proven and keeps the player's progress in
 * the store. Next turns the code, the way chosen and the hand's style into a Wanted; Prepare
 * starts its proof, AdvanceProof works on it, and CurrentLevel hands the result over, finishing or
 * running the proof itself if needed. The last result stays cached under its Wanted, so asking for
 * the same level again costs no proof. RoundWon first moves the progress on and then, with slices,
 * prepares what follows.
 */
#include "game/modes/PlayModes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"
#include "game/settings/PlayerSettings.h"

namespace lootline {

namespace {

// Indexed by the value of PlayMode, so the order must match the enum; ModeNamed turns a position
// back into the mode.
constexpr const char* kModeNames[] = {"campaign", "endless", "daily"};

// A 32-bit mix (every input bit reaches every output bit), so that index 4 and index 5 are
// unrelated levels. `salt` keeps endless and daily seeds apart.
uint32_t Mix(uint32_t x, uint32_t salt) {
    // Each step can be undone (an xor with a shifted copy, a multiplication by an odd number
    // modulo 2^32), so under one salt two different inputs never share a seed. Changing a constant
    // changes the level behind every index and day.
    x ^= salt;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

const char* ModeName(PlayMode mode) { return kModeNames[static_cast<int>(mode)]; }

std::optional<PlayMode> ModeNamed(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kModeNames[i]) return static_cast<PlayMode>(i);
    return std::nullopt;
}

uint32_t EndlessSeed(int32_t index) { return Mix(static_cast<uint32_t>(index), 0x454e444cu); }
uint32_t DailySeed(int32_t day) { return Mix(static_cast<uint32_t>(day), 0x4441494cu); }
// The cap keeps the step within what EncodeLevelCode accepts. Index 5000 gets step 4095, but its
// seed still comes from 5000, so levels go on changing past the cap.
int EndlessStep(int32_t index) { return std::clamp(index, 0, kLevelCodeMaxStep); }

int32_t TodayUtc() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0: 4 January 2027 is 127, 0 and 4, which gives
    // 20270000 + 100 + 4 = 20270104.
    return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

std::string DayText(int32_t day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day / 10000, day / 100 % 100, day % 100);
    return text;
}

std::string ShortDay(int32_t day) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The day may come from the setup unchecked; the clamp keeps the index inside the table, so a
    // month of 0 reads as Jan.
    const int month = std::clamp(day / 100 % 100, 1, 12);
    return std::string(kMonths[month - 1]) + " " + std::to_string(day % 100);
}

void PlayModes::Describe(TypeBuilder<PlayModes>&) {}

// The first of a scene is its round's level source; a second stays unused.
void PlayModes::OnCreate() { (void)Round::Of(*this).Register<LevelSource>(*this); }

void PlayModes::OnDestroy() {
    if (HasScene()) Round::Of(*this).Unregister<LevelSource>(*this);
}

Result<void> PlayModes::Configure(const ModeSetup& setup) {
    // These settings are taken before the code is looked at, so a refused code still leaves the
    // chosen way playable.
    assets_ = setup.assets;
    runMode_ = ModeNamed(setup.mode);
    day_ = setup.day > 0 ? setup.day : TodayUtc();
    slice_ = setup.proofSlice;
    code_.reset();
    expectedCode_.clear();
    refusal_.clear();
    if (setup.code.empty()) return {};
    Result<LevelCode> code = DecodeLevelCode(setup.code, kGeneratorVersion);
    if (!code) {
        refusal_ = code.Error().Message();
        GetScene().GetTrace().Write(events::levelCodeRefused, Json{{"text", refusal_}});
        return code.Error();
    }
    // For a replayed endless or daily round the code is only kept for CurrentLevel to compare.
    // Encoding it again gives the capitals that codeInPlay_ will have, whatever case was given. In
    // any other setup the code itself is played.
    if (setup.codeOfMode && runMode_ && *runMode_ != PlayMode::Campaign) expectedCode_ = EncodeLevelCode(*code);
    else code_ = *code;
    return {};
}

PlayMode PlayModes::Mode() {
    if (runMode_) return *runMode_;
    KeyValueStore& store = GetScene().Store();
    if (!store.HasKey(kModeKey)) return PlayMode::Campaign;
    const int v = store.GetInt(kModeKey, 0);
    // Checked before the cast, since ModeName would index its table with the value.
    if (v >= 0 && v <= 2) return static_cast<PlayMode>(v);
    GetScene().GetLog().WarnOnce("modes:stored", "the stored \"PlayMode\" is " + std::to_string(v) +
                                                     ", not 0, 1 or 2: the campaign (the store keeps it until a mode is chosen)");
    return PlayMode::Campaign;
}

void PlayModes::Choose(PlayMode mode) {
    runMode_ = mode;
    Store(kModeKey, static_cast<int>(mode));
}

void PlayModes::Store(const char* key, int value) {
    // Traced only when the store reports the write as done.
    if (GetScene().Store().SetInt(key, value)) GetScene().GetTrace().Write(events::store, Json{{"key", key}, {"value", value}});
}

int32_t PlayModes::StoredEndlessIndex() {
    KeyValueStore& store = GetScene().Store();
    const int v = store.GetInt(kEndlessKey, 0);
    if (v >= 0) return v;
    GetScene().GetLog().WarnOnce("modes:endless", "the stored \"EndlessIndex\" is " + std::to_string(v) +
                                                      ", below 0: playing endless level 1; the store keeps it until the next win");
    return 0;
}

// A waiting code makes this false even with the campaign chosen, so the code's level is played
// first; without assets it is true whatever else is set.
bool PlayModes::Campaign() { return !assets_ || (!code_ && Mode() == PlayMode::Campaign); }

InputType PlayModes::Style() {
    if (const HandController* hand = Round::Of(*this).HostHand()) return hand->inputType;
    return PlayerSettings::Style(GetScene()).value_or(InputType::Runner);
}

// There is no branch for the campaign: with no code and the campaign chosen this would name the
// daily level, so it is meant to be asked only while Campaign() is false. The style is part of the
// result because a level proven for one style has to be proven again for another.
PlayModes::Wanted PlayModes::Next() {
    Wanted w;
    w.style = Style();
    if (code_) {
        w.mode = "code";
        w.seed = code_->seed;
        w.step = code_->step;
    } else if (Mode() == PlayMode::Endless) {
        w.mode = "endless";
        w.index = StoredEndlessIndex();
        w.seed = EndlessSeed(w.index);
        w.step = EndlessStep(w.index);
    } else {
        w.mode = "daily";
        w.seed = DailySeed(day_);
        w.step = kDailyStep;
    }
    return w;
}

void PlayModes::Prepare(const Wanted& w) {
    // A level already proven or under way is left as it is; any other replaces the proof under
    // way, whose work is lost. preparing_ and proof_ are set and cleared together.
    if ((provenFor_ && *provenFor_ == w) || (preparing_ && *preparing_ == w)) return;
    preparing_ = w;
    proof_ = std::make_unique<LevelProof>(*assets_, w.seed, w.step, w.style);
}

void PlayModes::AdvanceProof() {
    if (!proof_ || !preparing_) return;
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    bool done = false;
    if (slice_ > 0) {
        // One unit of the proof at a time (Advance(0) does one), and no further unit once the last
        // one's cost, or the guess of the next one's, would carry the slice past its budget.
        double unit = 0;
        // At least one unit runs per call, however small the budget. With a slice of 0.004 s, a
        // unit that took 0.003 s ends it, as 0.003 + 0.003 is over.
        do {
            const auto at = Clock::now();
            done = proof_->Advance(0);
            unit = since(at);
        } while (!done && since(began) + std::max(unit, proof_->NextUnitSeconds()) <= slice_);
    } else {
        while (!proof_->Advance(1e9)) {
        }
        done = true;
    }
    const double took = since(began);
    if (slice_ > 0) {
        worstSlice_ = std::max(worstSlice_, took);
        ++slices_;
        sliceSeconds_.push_back(took);
    }
    // The proof's scene made its round the current one; the player's is again.
    Round::Of(*this).MakeCurrent();
    if (!done) return;
    Result<ProvenLevel> taken = proof_->Take();
    proof_.reset();
    // Set for a failed proof too: the same level is then not tried again, and CurrentLevel reports
    // the kept provenProblem_. The copy has to be made before preparing_ is reset.
    provenFor_ = *preparing_;
    preparing_.reset();
    proven_.reset();
    provenProblem_.clear();
    if (taken) proven_ = std::move(*taken);
    else provenProblem_ = taken.Error().Message();
}

SourcedLevel PlayModes::CurrentLevel() {
    SourcedLevel out;
    // Cleared first, so that after a failed proof no code or mode of an earlier level remains.
    codeInPlay_.clear();
    modeInPlay_.clear();
    const Wanted w = Next();
    if (!(provenFor_ && *provenFor_ == w)) {
        // Not proven ahead (the first level, or a desktop run): the whole proof now.
        if (!(preparing_ && *preparing_ == w)) {
            preparing_ = w;
            proof_ = std::make_unique<LevelProof>(*assets_, w.seed, w.step, w.style);
        }
        ++atNeed_;
        const double slice = slice_;
        // A slice of 0 makes AdvanceProof run to the end, also for a proof that slices had begun;
        // the real budget is put back afterwards.
        slice_ = 0;
        AdvanceProof();
        slice_ = slice;
    }
    if (!proven_) {
        GetScene().GetLog().Error("no generated level: " + provenProblem_);
        return out;
    }
    const ProvenLevel& p = *proven_;
    // Taken from the proven level, not from `w`: a replacement may have changed the seed, and the
    // code must name the level actually played.
    codeInPlay_ = EncodeLevelCode(LevelCode{kGeneratorVersion, p.level.seed, p.level.step});
    // Taken from `w`, not from provenFor_: Wanted compares only seed, step and style, so a proof
    // made for a code can also serve an endless level.
    modeInPlay_ = w.mode;
    if (!expectedCode_.empty() && expectedCode_ != codeInPlay_)
        GetScene().GetLog().Warn("the round names the level code " + expectedCode_ + ", but its first level is " + codeInPlay_);
    // Only the first level is compared; the ones after it have codes of their own.
    expectedCode_.clear();
    out.level = p.baked;
    out.index = w.index;
    // Widened before adding, since the highest index, 2147483647, plus 1 does not fit in 32 bits.
    const int64_t number = static_cast<int64_t>(w.index) + 1;
    // Short enough for the level badge; the finish screen shows the code itself.
    out.text = w.mode == "endless" ? "Endless: " + std::to_string(number) : w.mode == "daily" ? "Daily: " + ShortDay(day_) : "Shared level";
    out.trace = Json{{"mode", w.mode},
                     {"levelIndex", w.index},
                     {"number", number},
                     {"code", codeInPlay_},
                     {"seed", p.level.seed},
                     {"requestedSeed", p.requestedSeed},
                     {"step", p.level.step},
                     {"replaced", p.replaced},
                     {"template", GeneratedLevelName(p.level.seed, p.level.step)}};
    if (w.mode == "daily") out.trace["date"] = day_;
    return out;
}

void PlayModes::RoundWon() {
    if (code_) {
        // A code is played once; the way chosen goes on after it.
        code_.reset();
    } else if (Mode() == PlayMode::Endless) {
        const int32_t index = StoredEndlessIndex();
        // At the highest index the player stays on that level instead of overflowing. A daily win
        // changes nothing, so the same level follows.
        if (index < std::numeric_limits<int32_t>::max()) Store(kEndlessKey, index + 1);
    }
    // The next level is known now: with slices, its proof runs during this round's finish.
    if (slice_ > 0 && !Campaign()) Prepare(Next());
}

int PlayModes::DailyBest() {
    KeyValueStore& store = GetScene().Store();
    // A best counts only if its stored date is day_. The -1 differs from a real best of 0, so a
    // first result of 0 is still recorded.
    if (!store.HasKey(kDailyDateKey) || store.GetInt(kDailyDateKey, 0) != day_ || !store.HasKey(kDailyBestKey)) return -1;
    return std::max(0, store.GetInt(kDailyBestKey, 0));
}

void PlayModes::RecordLoot(long long value) {
    // Asks for the way of the level in play, not Mode(), which a choice made during the round may
    // already have changed.
    if (modeInPlay_ != "daily") return;
    // Limited to what the store's whole number can hold; a negative value counts as 0.
    const int loot = static_cast<int>(std::clamp<long long>(value, 0, std::numeric_limits<int32_t>::max()));
    if (loot <= DailyBest()) return;
    // The best before its day: a save cut between the two leaves the old day with no new best.
    Store(kDailyBestKey, loot);
    Store(kDailyDateKey, day_);
}

}  // namespace lootline
