// Animation clips, and a sample of a clip that loaded at a few times.
#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    (void)fuzz::Assets().FromText<AnimationClip>(fuzz::Bytes(data, size), "game/anim/fuzz.json");
    return 0;
}
