// The level generator: from a seed and a difficulty step, a level template document of the same
// shape as assets/game/levels/levelNN.json (floor, side walls, obstacle rows, look, decoration,
// officers with sight and speed, jewels), loaded through the same loader and components as a
// shipped level. Nothing here plays the level: game/generate/LevelProof.h proves it.
//
//   AssetDatabase& assets = ...;                        // the game's, or a fresh one on the folder
//   Result<GeneratedLevel> made = GenerateLevel(assets, seed, step);
//   if (!made) return made.Error();                     // a bad difficulty table, named as any asset
//   Result<std::shared_ptr<Template>> level = BakeLevel(assets, *made);   // spawnable, as a level file
//
// The same (seed, step) gives the same document, byte for byte in its dump, on every build and
// platform: the layout draws only on the engine's Random seeded with `seed`, and iterates nothing
// unordered. A change to the rules that changes any level raises kGeneratorVersion, so that an
// old level code is refused instead of giving another level.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Json.h"
#include "engine/core/Problem.h"
#include "engine/core/Random.h"
#include "engine/scene/Template.h"
#include "game/generate/DifficultyCurve.h"

namespace lootline {

inline constexpr int kGeneratorVersion = 1;

// The largest difficulty step GenerateLevel takes; the difficulty table's last row holds from its
// own step on, so steps beyond it are as hard as it, not harder.
inline constexpr int kMaxGeneratedStep = 1000000;

struct GeneratedLevel {
    Json level;          // a level template document, the same shape as assets/game/levels/levelNN.json
    uint32_t seed = 0;   // the seed this level was laid out from
    int step = 0;        // the difficulty step (endless index counted from 0)
};

// ---- the rules, shared with the authoring tool (tools/lootline-author) ----

// The campaign's corridor, as the game's scenes lay it out (game/base.json).
inline constexpr float kHandStartZ = -11.5f;  // [units] where the hand starts
inline constexpr float kRowsStartZ = -8.0f;   // [units] row slot k stands at kRowsStartZ + k * kRowSpacing
inline constexpr float kRowSpacing = 4.2f;    // [units]
inline constexpr float kSceneSafeZ = 40.0f;   // [units] the scene's safe; its trigger starts 1.2 before it
inline constexpr float kCampaignLength = kSceneSafeZ - kHandStartZ;  // 51.5 units: about 10 s for the bot
inline constexpr int kCampaignRowSlots = 10;

struct LaidRow {
    int slot = 0;  // 1..: the slot's number along the corridor
    int lane = 0;  // 0 left, 1 middle, 2 right: the lane the row blocks
};

// The row rule: a lane drawn for each of `slots` slots in order (rng.Range(0, 3)), then `keep` of
// them kept, spread evenly over the slots (all of them when keep >= slots).
std::vector<LaidRow> LayRows(Random& rng, int slots, int keep);

struct OfficerRecipe {
    float sight = 3;   // [units]
    float speed = 5.5f;  // [units/s]
};

// Everything a level is made from besides chance; GenerateLevel reads it off the difficulty table,
// the authoring tool off its command line.
struct LevelRecipe {
    std::string name = "Level";
    float length = kCampaignLength;   // [units] from the hand's start to the safe
    int rows = 4;                     // kept of the slots the length holds
    float laneWidth = 2.1f;           // [units]
    std::vector<OfficerRecipe> officers;  // placed where a route past them is left, fewer if none is
    float officerGap = 5;             // [units] the least distance along z between two officers
    int jewels = 4;
    int jewelsOffRoute = 0;           // of the jewels
    LevelLook look;
    bool blockMiddle = true;          // one of the first three rows blocks the middle lane, so a straight run is stuck early
};

// The row slots a corridor of `length` holds (10 for the campaign's).
int RowSlots(float length);

// The level document of a recipe, laid out from `seed` (rows, decoration, officers and jewels each
// draw from a stream of their own).
Json ComposeLevel(const LevelRecipe& recipe, uint32_t seed);

// The recipe of (seed, step) from the difficulty table (the look is drawn from its looks).
LevelRecipe RecipeFor(const DifficultyCurve& curve, uint32_t seed, int step);

// Lays out the level of (seed, step) from the difficulty table kDifficultyCurvePath. `step` is
// clamped to [0, kMaxGeneratedStep]. A Problem only for a difficulty table that cannot be read;
// the assets' cache keeps what was loaded.
Result<GeneratedLevel> GenerateLevel(AssetDatabase& assets, uint32_t seed, int step);

// The name a generated level's template goes by (its AssetPath, in trace lines and messages):
// "generated/SEED-STEP.json". No file of that name exists or is read.
std::string GeneratedLevelName(uint32_t seed, int step);

// The level as a template, as a level file would load (its prefabs from the assets folder); not
// cached by the database, so each call makes a fresh one. A Problem names GeneratedLevelName.
Result<std::shared_ptr<Template>> BakeLevel(AssetDatabase& assets, const GeneratedLevel& level);

}  // namespace lootline
