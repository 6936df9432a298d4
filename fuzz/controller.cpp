// Animator controllers (states, their clips by path or inline, transitions).
#include "engine/anim/AnimatorController.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    (void)fuzz::Assets().FromText<AnimatorController>(fuzz::Bytes(data, size), "game/anim/fuzz-controller.json");
    return 0;
}
