// Pixels on the CPU: decoded textures, baked font atlases, screenshots. Rows run from the top,
// as in PNG files.
#pragma once

#include "engine/core/Problem.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace lootline {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 4;  // 4: RGBA; 1: a single coverage channel (font atlases)
    std::vector<uint8_t> pixels;  // width * height * channels bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    // Channel `c` of pixel (x, y), 0 outside the image.
    uint8_t At(int x, int y, int c = 0) const;
    // Mirrors the rows (GL reads framebuffers from the bottom).
    void FlipRows();
};

// The widest and tallest image decoded (pixels a side): 4096 x 4096 RGBA is 64 MB, and phones'
// GL often draws no larger texture. The header is read first, so a small file that claims a huge
// picture is refused before any memory is taken. The renderer lowers the cap to its GL context's
// maximum texture size when that is smaller.
inline constexpr int kMaxImageSide = 4096;

// A PNG file as RGBA (a JPEG is refused), or the Problem naming the file and why (a regular file
// of at most kMaxReadFileBytes, at most `maxSide` pixels a side).
Result<Image> LoadImageFile(const std::string& path, int maxSide = kMaxImageSide);
// An encoded image in memory (`name` only goes into the Problem).
Result<Image> DecodeImage(const uint8_t* data, size_t size, const std::string& name, int maxSide = kMaxImageSide);
// Writes RGBA or single-channel pixels as a PNG; every write and the close are checked.
Result<void> WritePng(const std::string& path, const Image& image);

// The missing-texture picture: a magenta and black checker of `size` x `size` pixels in 4 cells.
Image MakeMissingTexture(int size = 8);

}  // namespace lootline
