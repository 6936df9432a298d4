// The store file's text (the player's progress).
#include "engine/platform/KeyValueStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)lootline::ParseStore(lootline::fuzz::Bytes(data, size));
    return 0;
}
