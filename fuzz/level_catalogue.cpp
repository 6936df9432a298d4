// The level catalogue (LevelData): its checking loader, and the lookups the game makes on it.
#include "fuzz/FuzzSupport.h"
#include "game/flow/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    Result<std::shared_ptr<LevelData>> levels = fuzz::Assets().FromText<LevelData>(fuzz::Bytes(data, size), "game/fuzz-levels.json");
    if (levels) {
        for (int32_t i : {0, 1, 7, 1 << 30}) {
            (void)(*levels)->GetCurrentPath(i);
            (void)(*levels)->PositionOf(i);
        }
    }
    return 0;
}
