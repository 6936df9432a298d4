/*
 * Holds an authored safeZ to between 10 and 1000 units.
 */
#include "game/flow/LevelLength.h"

namespace lootline {

void LevelLength::Describe(TypeBuilder<LevelLength>& t) {
    t.Field("safeZ", &LevelLength::safeZ).AtLeast(10).AtMost(1000).Unit("units");
}

}  // namespace lootline
