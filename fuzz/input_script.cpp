// Input scripts of headless runs.
#include "app/InputScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)lootline::ParseInputScript(lootline::fuzz::Bytes(data, size), "fuzz-input.json");
    return 0;
}
