// Encoded images (PNG, JPEG) decoded as a texture file is.
#include "engine/render/Image.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)lootline::DecodeImage(data, size, "fuzz.png");
    return 0;
}
