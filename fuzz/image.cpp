// Encoded images decoded as a texture file is (PNG; a JPEG is refused).
#include "engine/render/Image.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)lootline::DecodeImage(data, size, "fuzz.png");
    return 0;
}
