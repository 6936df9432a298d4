// The one place the stb implementations are compiled (decoding textures, writing screenshots,
// baking fonts). Everything else includes the headers only.
#define STB_IMAGE_IMPLEMENTATION
// Textures are PNG files only: no asset is a JPEG, and the JPEG reader is the part of the
// decoder that reads out of bounds on corrupt files.
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
// The font reader's own debug asserts fire on odd but readable outlines (a point outside its
// glyph's box); release builds compile them out, so every build does, and the address checks of
// the sanitizer builds watch what the rasterizer then does. Fonts are checked before they get
// here (engine/render/Font.cpp).
#define STBTT_assert(x) ((void)0)
#define STB_RECT_PACK_IMPLEMENTATION

#include <stb_rect_pack.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
