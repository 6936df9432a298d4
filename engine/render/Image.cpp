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

// The decoder's JPEG reader takes a Huffman table of more than 256 codes and writes past its
// arrays; every table of every DHT segment is checked first, the segments found as the decoder
// finds them. Answers false for such a table; anything else is left to the decoder to judge.
bool JpegHuffmanTablesFit(const uint8_t* d, size_t size) {
    // The start marker, after any number of fill bytes, as the decoder takes it.
    size_t at = 0;
    while (at < size && d[at] == 0xFF) ++at;
    if (at == 0 || at >= size || d[at] != 0xD8) return true;
    ++at;
    while (at + 1 < size) {
        if (d[at] != 0xFF) {  // padding between segments: the decoder scans on for a marker
            ++at;
            continue;
        }
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || at + 3 >= size) return true;
        const size_t length = (size_t{d[at + 2]} << 8) | d[at + 3];
        if (length < 2) return true;
        const size_t end = at + 2 + length;
        if (marker == 0xC4) {
            // A segment cut short is read all the same, the missing bytes as zeros.
            for (size_t t = at + 4; t < end && t < size;) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16 && t + i < size; ++i) codes += d[t + i];
                if (codes > 256) return false;
                t += 17 + codes;
            }
        }
        if (end > size) return true;
        at = end;
        if (marker == 0xDA) {  // entropy-coded data up to the next marker that is not a restart
            while (at + 1 < size && !(d[at] == 0xFF && d[at + 1] != 0 && (d[at + 1] < 0xD0 || d[at + 1] > 0xD7))) ++at;
        }
    }
    return true;
}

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
    std::vector<uint8_t> cleaned;
    if (WithoutEmptyPngData(data, size, cleaned)) {
        data = cleaned.data();
        size = cleaned.size();
    }
    const int length = static_cast<int>(size);
    if (!JpegHuffmanTablesFit(data, size)) return Problem{name, "", "a JPEG whose Huffman tables have at most 256 codes"};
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
