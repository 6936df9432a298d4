// Pixels on the CPU: decoded textures, baked font atlases, screenshots. Rows run from the top,
// as in PNG files.
#pragma once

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

struct ImageLoad {
    Image image;
    std::string error;  // empty on success; else says which file and why
};

// A PNG or JPEG file as RGBA.
ImageLoad LoadImageFile(const std::string& path);
// An encoded image in memory (`name` only goes into the error text).
ImageLoad DecodeImage(const uint8_t* data, size_t size, const std::string& name);
// Writes RGBA or single-channel pixels as a PNG; answers an error text, empty on success.
std::string WritePng(const std::string& path, const Image& image);

// The missing-texture picture: a magenta and black checker of `size` x `size` pixels in 4 cells.
Image MakeMissingTexture(int size = 8);

}  // namespace lootline
