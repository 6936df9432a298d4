// The difficulty of endless levels over the endless index, as a table a designer reads and
// changes: assets/game/endless.json, an authored data asset. Each row holds at its `step`; a step
// between two rows takes each number on the straight line between them (counts rounded to the
// nearest whole number), and the last row holds for every step after it. docs/levels.md shows the
// table and what each column does.
//
// The loader refuses a table without rows or looks, a first row whose step is not 0, steps that
// do not rise, more jewels off the route than jewels, and a value out of its range (below),
// naming the file, the row and the field. A look whose materials are missing is refused when a
// level of it is baked, naming the material file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace lootline {

struct DifficultyStep {
    LOOTLINE_TYPE(DifficultyStep)

    int32_t step = 0;            // the endless index (from 0) this row is for
    float length = 51.5f;        // [units] from the hand's start to the safe; 30..400 (the campaign: 51.5, about 10 s)
    float rowsPer10 = 1.4f;      // obstacle rows per 10 units of corridor; 0..2.4 (a row every 4.2 units at most)
    float laneWidth = 2.1f;      // [units] a third of the corridor between the side walls; 1.5..3
    float officers = 0;          // how many; 0..20 (fewer where no route past them is left)
    float sight = 3.0f;          // [units] an officer's sight range; 1..8
    float officerSpeed = 5.5f;   // [units/s] an officer's run (the hand runs at 5); 1..20
    float officerGap = 5.0f;     // [units] the least distance along the corridor between two officers; 1..50
    float jewels = 4;            // jewels in the corridor; 0..40
    float jewelsOffRoute = 0;    // of those, how many lie off the safe route (a detour to take); 0..40
};

struct LevelLook {
    LOOTLINE_TYPE(LevelLook)

    std::string name;   // the material set game/materials/NAME-*.json
    Vec3 skyColor{0.7f, 0.74f, 0.86f};
    Vec3 equatorColor{0.48f, 0.47f, 0.52f};
    Vec3 groundColor{0.26f, 0.24f, 0.22f};
    Vec3 shadowColor{0.4f, 0.46f, 0.62f};
};

class DifficultyCurve {
    LOOTLINE_TYPE(DifficultyCurve)

    std::vector<DifficultyStep> steps;  // by rising step, the first at 0
    std::vector<LevelLook> looks;       // a level's look is drawn from these

    // The row for `step` (interpolated as above); the first row below step 0.
    DifficultyStep At(int32_t step) const;

    // Registers the checking loader with the asset database.
    static void RegisterLoader();
};

inline constexpr const char* kDifficultyCurvePath = "game/endless.json";

}  // namespace lootline
