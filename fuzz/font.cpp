// TrueType fonts, baked as a font file is.
#include <vector>

#include "engine/render/Font.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    const std::vector<uint8_t> ttf(data, data + size);
    Result<std::shared_ptr<Font>> font = Font::Bake(ttf, "fuzz.ttf");
    // Bytes that do not bake are done here; a baked font then lays out a line break and two-byte
    // UTF-8 characters besides ASCII.
    if (font) {
        std::vector<GlyphQuad> quads;
        (*font)->Layout("Level 1\n?\xc3\xa9\xd0\x96", TextAlign::Center, quads);
    }
    return 0;
}
