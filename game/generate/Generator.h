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

#include "engine/assets/Assets.h"
#include "engine/core/Json.h"
#include "engine/core/Problem.h"
#include "engine/scene/Template.h"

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

// Lays out the level of (seed, step). `step` is clamped to [0, kMaxGeneratedStep]. A Problem only
// for a difficulty table (and the files it names) that cannot be read; the assets' cache keeps
// what was loaded.
Result<GeneratedLevel> GenerateLevel(AssetDatabase& assets, uint32_t seed, int step);

// The name a generated level's template goes by (its AssetPath, in trace lines and messages):
// "generated/SEED-STEP.json". No file of that name exists or is read.
std::string GeneratedLevelName(uint32_t seed, int step);

// The level as a template, as a level file would load (its prefabs from the assets folder); not
// cached by the database, so each call makes a fresh one. A Problem names GeneratedLevelName.
Result<std::shared_ptr<Template>> BakeLevel(AssetDatabase& assets, const GeneratedLevel& level);

}  // namespace lootline
