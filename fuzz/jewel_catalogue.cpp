// The jewel catalogue (JewelData).
#include "fuzz/FuzzSupport.h"
#include "game/loot/JewelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    (void)fuzz::Assets().FromText<JewelData>(fuzz::Bytes(data, size), "game/fuzz-jewels.json");
    // Refused text also returns 0, so libFuzzer may still add it to the corpus.
    return 0;
}
