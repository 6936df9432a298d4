// The proof of a generated level: before a generated level is shown, the bot (game/bot) plays it
// headless in a scene of its own, with no drawing, at the fixed frame time kProofFrameTime, in the
// player's steering style. The level passes when
//   - the bot aiming to win wins it,
//   - where it has officers, the bot aiming to lose is caught,
//   - a round without steering (the finger pressed once and held still) does not win it.
// Each round ends as soon as its outcome is known. Nothing of a proof is seen or heard: its scene
// leaves out the sound cues and the feedback (signs, bump, buzz), which only watch the round, and
// the officers' rings on the floor, which only draw. A level that fails is replaced by the next seed
// of a fixed chain (NextProofSeed), so a (seed, step, style) always yields the same level; the
// chain gives up after kMaxProofSeeds seeds with a Problem (no level of the table has come near).
//
// Codes: a level code names the seed that was laid out (ProvenLevel::level.seed), not the one
// asked for; the code's level then proves again from that seed, so a level that passed once
// passes again and is the same level byte for byte.
//
// In slices (the page runs it between frames, a few milliseconds at a time):
//
//   LevelProof proof(assets, seed, step, InputType::Runner);   // cheap: nothing runs yet
//   ... each frame:  if (proof.Advance(0.004)) { Result<ProvenLevel> p = proof.Take(); ... }
//
// or all at once: Result<ProvenLevel> p = ProveLevel(assets, seed, step, InputType::Runner);
//
// Playing the proven level: it is a level template like a catalogue entry's, so a catalogue of
// one plays it through the manager as the proof's rounds do (before the manager's first frame, or
// before its NextRound):
//
//   LevelDataItem item;
//   item.currentPath = p->baked;                        // "generated/SEED-STEP.json" in the trace
//   manager.levelData = std::make_shared<LevelData>(std::vector<LevelDataItem>{item});
//
// A level longer than the scene's carries a LevelLength; the manager moves the safe for it. The
// proof's navigation bake is shared with the round that plays the level (NavSurface.h), so the
// round after a proof bakes nothing.
//
// Needs every engine and game type registered (RegisterEngineAndGameTypes, as every program does
// at its start). The assets (and the database's cache) must outlive the proof. The proof's scene
// is a scene of its own with its own round: it never touches the player's scene, its store or its
// trace; while a slice runs, its round is the current one (game/round/Round.h), and the next frame
// of the player's scene makes that one current again. Slices stop between frames of the proof's
// rounds; the budget decides only where a slice stops, never the outcome, so slicing differently
// gives the same level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Problem.h"
#include "engine/scene/Template.h"
#include "game/arm/InputType.h"
#include "game/generate/Generator.h"

namespace lootline {

inline constexpr double kProofFrameTime = 1.0 / 120;  // [s] the headless frame time
inline constexpr int kMaxProofSeeds = 64;             // seeds tried before the proof gives up
inline constexpr double kProofRoundLimit = 240;       // [s of game time] a round not decided by then fails

// The seed after `seed` in the chain of replacements (a full-period step over all 2^32 seeds).
uint32_t NextProofSeed(uint32_t seed);

// The scene a steering style plays in (relative to the assets folder): "game/runner.json" ...
const char* StyleScenePath(InputType style);

struct ProvenLevel {
    GeneratedLevel level;                // the first level of the seed chain that passed
    std::shared_ptr<Template> baked;     // that level as a template (BakeLevel), ready to spawn
    uint32_t requestedSeed = 0;
    int replaced = 0;                    // seeds of the chain that failed before it
    std::vector<std::string> failures;   // why each replaced seed failed, one line each
    double winSeconds = 0;               // [s of game time] from the bot's first press to the win
};

// Proves levels of the chain that starts at `seed` until one passes; resumable so the page can
// run it in slices: Advance() works for at most about `budgetSeconds` (one unit of work more: a
// layout, its template, a round's set-up, either half of a round's first frame, or a frame;
// Advance(0) does one) and returns true when done.
class LevelProof {
public:
    LevelProof(AssetDatabase& assets, uint32_t seed, int step, InputType style);
    ~LevelProof();
    LevelProof(const LevelProof&) = delete;
    LevelProof& operator=(const LevelProof&) = delete;

    bool Advance(double budgetSeconds);
    // [s] A guess of what the next unit of work costs, from the recent units of its kind in this
    // thread (0 when none ran, and for a round's frames): a slice that has spent some of its budget need not start a unit
    // that would carry it past (only where a slice stops, never the outcome).
    double NextUnitSeconds() const;
    bool Done() const;
    // After Done(): the proven level, or the Problem (a difficulty table or scene that cannot be
    // read, or a chain with no level that passes). Once: a second call is programmer misuse.
    Result<ProvenLevel> Take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs the proof to the end.
Result<ProvenLevel> ProveLevel(AssetDatabase& assets, uint32_t seed, int step, InputType style);

}  // namespace lootline
