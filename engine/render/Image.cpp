#include "engine/render/Image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/File.h"

namespace lootline {

uint8_t Image::At(int x, int y, int c) const {
    if (x < 0 || y < 0 || x >= width || y >= height || c < 0 || c >= channels) return 0;
    return pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                      static_cast<size_t>(channels) +
                  static_cast<size_t>(c)];
}

void Image::FlipRows() {
    if (Empty()) return;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    if (!LOOTLINE_CHECK(pixels.size() >= row * static_cast<size_t>(height), "FlipRows of an image with fewer pixels than its size"))
        return;
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)),
                         pixels.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y + 1)),
                         pixels.begin() +
                             static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    }
}

namespace {

Result<Image> FromStb(stbi_uc* data, int w, int h, const std::string& name) {
    if (data == nullptr) {
        // The decoder names an unknown chunk by its four letters: a file cut short has a chunk of
        // four zero bytes there, and the reason comes out empty.
        const char* why = stbi_failure_reason();
        return Problem{name, "", std::string("an image that decodes (") +
                                     (why && *why ? why : "the data is cut short or corrupt") + ")"};
    }
    Image image;
    image.width = w;
    image.height = h;
    image.channels = 4;
    image.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return image;
}

// The decoder copies an empty IDAT chunk from a null buffer (undefined, if harmless in practice).
// Such chunks add nothing to the picture: a copy of the file without them is decoded instead.
// Answers false when there are none (the file is decoded as it is).
bool WithoutEmptyPngData(const uint8_t* d, size_t size, std::vector<uint8_t>& out) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(d, kSignature, 8) != 0) return false;
    bool found = false;
    size_t at = 8;
    while (at + 8 <= size) {
        const size_t length = (size_t{d[at]} << 24) | (size_t{d[at + 1]} << 16) | (size_t{d[at + 2]} << 8) | d[at + 3];
        const size_t left = size - at;  // at least the length and the type
        if (length == 0 && std::memcmp(d + at + 4, "IDAT", 4) == 0) {
            if (!found) out.assign(d, d + at);
            found = true;
            at += std::min<size_t>(12, left);  // with its check value, or what the file has of it
            continue;
        }
        if (left < 12 || length > left - 12) break;
        if (found) out.insert(out.end(), d + at, d + at + 12 + length);
        at += 12 + length;
    }
    if (found) out.insert(out.end(), d + at, d + size);
    return found;
}

// The decoder takes room for a data chunk at the length the chunk claims before it reads it: a
// 100-byte file claiming 2 GB would take 2 GB. Every chunk up to the end marker must lie within
// the file (one that does not is cut short, and the decoder fails on it anyway).
bool PngChunksFit(const uint8_t* d, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(d, kSignature, 8) != 0) return true;
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = (size_t{d[at]} << 24) | (size_t{d[at + 1]} << 16) | (size_t{d[at + 2]} << 8) | d[at + 3];
        if (length > size - at - 8) return false;
        if (std::memcmp(d + at + 4, "IEND", 4) == 0) break;
        at += 12 + length;
    }
    return true;
}

}  // namespace

Result<Image> LoadImageFile(const std::string& path, int maxSide) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return Problem{path, "", "an image file that opens (" + ReadFaultText(errno) + ")"};
    return DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path, maxSide);
}

Result<Image> DecodeImage(const uint8_t* data, size_t size, const std::string& name, int maxSide) {
    int w = 0, h = 0, n = 0;
    if (data == nullptr || size == 0) return Problem{name, "", "image data (the file is empty)"};
    if (size > 0x7fffffff) return Problem{name, "", "image data of less than 2 GB"};
    // The start-of-image marker: named, rather than left to the decoder's "unknown image type".
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return Problem{name, "", "a PNG image (JPEG files are not read)"};
    std::vector<uint8_t> cleaned;
    if (WithoutEmptyPngData(data, size, cleaned)) {
        data = cleaned.data();
        size = cleaned.size();
    }
    if (!PngChunksFit(data, size)) return Problem{name, "", "a PNG whose chunks lie within the file"};
    const int length = static_cast<int>(size);
    if (!stbi_info_from_memory(data, length, &w, &h, &n)) return FromStb(nullptr, 0, 0, name);
    if (w > maxSide || h > maxSide)
        return Problem{name, "", "an image of at most " + std::to_string(maxSide) + " x " + std::to_string(maxSide) +
                                     " pixels (it is " + std::to_string(w) + " x " + std::to_string(h) + ")"};
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &n, 4);
    return FromStb(pixels, w, h, name);
}

Result<void> WritePng(const std::string& path, const Image& image) {
    if (image.Empty() || (image.channels != 1 && image.channels != 4) ||
        image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                                  static_cast<size_t>(image.channels)) {
        return Problem{path, "", "an image to write (it is empty or malformed)"};
    }
    // Encoded in memory, then written with every write and the close checked (a full disk must
    // not leave a truncated picture behind a success).
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, image.channels, image.pixels.data(),
                               image.width * image.channels) == 0)
        return Problem{path, "", "an image the PNG encoder takes"};
    return WriteWholeFile(path, png, "the PNG");
}

Image MakeMissingTexture(int size) {
    size = std::max(size, 2);
    Image img;
    img.width = img.height = size;
    img.pixels.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool magenta = ((x * 2 / size) + (y * 2 / size)) % 2 == 0;
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * static_cast<size_t>(size) +
                                      static_cast<size_t>(x)) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    }
    return img;
}

}  // namespace lootline
