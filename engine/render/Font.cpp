#include "engine/render/Font.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <stb_easy_font.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"

namespace lootline {

namespace {

constexpr float kBakePixels = 48;  // glyph height baked into the atlas; text is scaled from it
constexpr int kAtlasSize = 1024;
constexpr char32_t kReplacement = 0xFFFD;

struct Range {
    int first, count;
};
// Latin-1, Latin Extended-A, Cyrillic and common punctuation: enough for level names,
// numbers and translated screen text.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {256, 128}, {0x400, 96}, {0x2010, 24}, {0x20AC, 1}};

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// stb_truetype trusts its input: every offset it follows is taken as it stands, and a compound
// glyph that names itself recurses for ever. So every table, glyph and character map it reads is
// checked against the file first; a font that fails is refused, never handed to it. Only
// TrueType outlines (glyf) are taken: the game's fonts are TrueType, and the CFF reader asserts
// on bad data.
struct FontCheck {
    const std::vector<uint8_t>& d;
    struct Table {
        size_t offset = 0, length = 0;
        bool found = false;
    };
    Table head, hhea, hmtx, maxp, cmap, loca, glyf;
    size_t glyphs = 0;
    bool longLoca = false;
    std::vector<uint8_t> state;     // per glyph: 0 unseen, 1 being checked, 2 sound
    std::vector<uint64_t> points;   // per sound glyph: its points, components expanded

    static constexpr uint64_t kMaxGlyphPoints = 1 << 16;  // real glyphs have a few hundred
    static constexpr int kMaxComponentDepth = 8;

    bool Directory() {
        if (d.size() < 12) return false;
        const uint32_t tag = ReadU32(d.data());
        if (tag != 0x00010000u && tag != 0x74727565u /* true */) return false;
        const size_t tables = ReadU16(d.data() + 4);
        if (tables == 0 || 12 + tables * 16 > d.size()) return false;
        for (size_t i = 0; i < tables; ++i) {
            const uint8_t* entry = d.data() + 12 + i * 16;
            const uint64_t offset = ReadU32(entry + 8), length = ReadU32(entry + 12);
            if (offset + length > d.size()) return false;
            const std::string name(reinterpret_cast<const char*>(entry), 4);
            Table* t = name == "head" ? &head : name == "hhea" ? &hhea : name == "hmtx" ? &hmtx : name == "maxp" ? &maxp
                     : name == "cmap" ? &cmap : name == "loca" ? &loca : name == "glyf" ? &glyf : nullptr;
            // The first of a tag is the one stb reads.
            if (t && !t->found) *t = {static_cast<size_t>(offset), static_cast<size_t>(length), true};
        }
        return head.found && hhea.found && hmtx.found && maxp.found && cmap.found && loca.found && glyf.found;
    }

    bool Metrics() {
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6) return false;
        const uint16_t format = ReadU16(d.data() + head.offset + 50);
        if (format > 1) return false;
        longLoca = format == 1;
        glyphs = ReadU16(d.data() + maxp.offset + 4);
        const size_t longMetrics = ReadU16(d.data() + hhea.offset + 34);
        // The baker scales by the line's height: none would make it infinite.
        const auto ascent = static_cast<int16_t>(ReadU16(d.data() + hhea.offset + 4));
        const auto descent = static_cast<int16_t>(ReadU16(d.data() + hhea.offset + 6));
        if (glyphs == 0 || longMetrics == 0 || ascent <= descent) return false;
        const size_t shortMetrics = glyphs > longMetrics ? glyphs - longMetrics : 0;
        if (hmtx.length < 4 * longMetrics + 2 * shortMetrics) return false;
        return loca.length >= (glyphs + 1) * (longLoca ? 4 : 2);
    }

    // Where glyph g lies inside glyf (empty when it has no outline); false when outside.
    bool Extent(size_t g, size_t& begin, size_t& end) const {
        const uint8_t* l = d.data() + loca.offset;
        begin = longLoca ? ReadU32(l + 4 * g) : size_t{ReadU16(l + 2 * g)} * 2;
        end = longLoca ? ReadU32(l + 4 * g + 4) : size_t{ReadU16(l + 2 * g + 2)} * 2;
        return begin <= end && end <= glyf.length;
    }

    bool Glyph(size_t g, int depth) {
        if (state[g] == 2) return true;
        if (state[g] == 1 || depth > kMaxComponentDepth) return false;  // a loop, or too deep
        state[g] = 1;
        size_t begin = 0, end = 0;
        if (!Extent(g, begin, end)) return false;
        uint64_t count = 0;
        if (end > begin) {
            if (end - begin < 10) return false;
            const uint8_t* p = d.data() + glyf.offset + begin;
            const uint8_t* stop = d.data() + glyf.offset + end;
            const auto contours = static_cast<int16_t>(ReadU16(p));
            // The packer is sized from this box; an inverted one gives a negative size it walks past.
            const auto xMin = static_cast<int16_t>(ReadU16(p + 2)), yMin = static_cast<int16_t>(ReadU16(p + 4));
            const auto xMax = static_cast<int16_t>(ReadU16(p + 6)), yMax = static_cast<int16_t>(ReadU16(p + 8));
            if (xMin > xMax || yMin > yMax) return false;
            p += 10;
            if (contours > 0) {
                if (stop - p < 2 * contours + 2) return false;
                const uint8_t* ends = p;
                count = uint64_t{ReadU16(ends + 2 * (contours - 1))} + 1;
                p += 2 * contours;
                const size_t instructions = ReadU16(p);
                p += 2;
                if (static_cast<size_t>(stop - p) < instructions) return false;
                p += instructions;
                // Flags (with repeats), then the x and y coordinates they size.
                size_t xBytes = 0, yBytes = 0;
                uint8_t flags = 0;
                size_t repeat = 0;
                for (uint64_t i = 0; i < count; ++i) {
                    if (repeat == 0) {
                        if (p >= stop) return false;
                        flags = *p++;
                        if (flags & 8) {
                            if (p >= stop) return false;
                            repeat = *p++;
                        }
                    } else {
                        --repeat;
                    }
                    xBytes += (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
                    yBytes += (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
                }
                if (static_cast<size_t>(stop - p) < xBytes + yBytes) return false;
                // A contour of one off-curve point at the very end: stb reads the point after it.
                if (!(flags & 1)) {
                    bool lastAlone = count == 1;
                    for (int c = 0; c < contours && !lastAlone; ++c) lastAlone = uint64_t{ReadU16(ends + 2 * c)} + 2 == count;
                    if (lastAlone) return false;
                }
            } else if (contours < 0) {
                // Components: flags, glyph, two arguments, an optional transform; more while 0x20.
                bool more = true;
                while (more) {
                    if (stop - p < 4) return false;
                    const uint16_t flags = ReadU16(p);
                    if (!(flags & 2)) return false;  // placed by matching points: stb asserts
                    const size_t part = ReadU16(p + 2);
                    size_t bytes = 4 + ((flags & 1) ? 4 : 2);
                    bytes += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
                    if (static_cast<size_t>(stop - p) < bytes) return false;
                    p += bytes;
                    more = (flags & 0x20) != 0;
                    if (part >= glyphs) continue;  // stb draws nothing for it
                    if (!Glyph(part, depth + 1)) return false;
                    count += points[part];
                    if (count > kMaxGlyphPoints) return false;
                }
            }
        }
        if (count > kMaxGlyphPoints) return false;
        points[g] = count;
        state[g] = 2;
        return true;
    }

    bool Glyphs() {
        state.assign(glyphs, 0);
        points.assign(glyphs, 0);
        for (size_t g = 0; g < glyphs; ++g)
            if (!Glyph(g, 0)) return false;
        return true;
    }

    // The character map stb picks (Unicode, or Microsoft's Unicode encodings), in its formats.
    bool CharacterMap() const {
        if (cmap.length < 4) return false;
        const uint8_t* base = d.data() + cmap.offset;
        const size_t subtables = ReadU16(base + 2);
        if (4 + 8 * subtables > cmap.length) return false;
        for (size_t i = 0; i < subtables; ++i) {
            const uint8_t* record = base + 4 + 8 * i;
            const uint16_t platform = ReadU16(record), encoding = ReadU16(record + 2);
            const bool used = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            if (!used) continue;
            const size_t at = ReadU32(record + 4);
            if (at + 2 > cmap.length) return false;
            if (!Subtable(base + at, cmap.length - at)) return false;
        }
        return true;
    }

    static bool Subtable(const uint8_t* m, size_t room) {
        const uint16_t format = ReadU16(m);
        if (format == 0) return room >= 6 && ReadU16(m + 2) <= room;
        if (format == 6) return room >= 10 && 10 + 2 * size_t{ReadU16(m + 8)} <= room;
        if (format == 12 || format == 13) return room >= 16 && 16 + 12 * uint64_t{ReadU32(m + 12)} <= room;
        if (format != 4) return false;  // stb asserts on every other format
        if (room < 14) return false;
        const size_t segments = ReadU16(m + 6) / 2;
        if (segments == 0 || 16 + 8 * segments > room) return false;
        // stb's binary search trusts these three; they must be what the format defines.
        size_t range = 1;
        int selector = 0;
        while (range * 2 <= segments) {
            range *= 2;
            ++selector;
        }
        if (ReadU16(m + 8) != 2 * range || ReadU16(m + 10) != selector || ReadU16(m + 12) != 2 * segments - 2 * range)
            return false;
        // A range offset leads into the glyph array at the end of the subtable.
        for (size_t s = 0; s < segments; ++s) {
            const size_t endCode = ReadU16(m + 14 + 2 * s), startCode = ReadU16(m + 16 + 2 * segments + 2 * s);
            const size_t offsetAt = 16 + 6 * segments + 2 * s;
            const size_t offset = ReadU16(m + offsetAt);
            if (offset == 0 || startCode > endCode) continue;
            if (offsetAt + offset + 2 * (endCode - startCode) + 2 > room) return false;
        }
        return true;
    }
};

bool LooksLikeTrueType(const std::vector<uint8_t>& d) {
    FontCheck check{d, {}, {}, {}, {}, {}, {}, {}, 0, false, {}, {}};
    return check.Directory() && check.Metrics() && check.CharacterMap() && check.Glyphs();
}

// The whole font file, or why not ("it is a folder", "No such file or directory").
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        why = ReadFaultText(errno);
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
    }
    return c;
}

std::shared_ptr<const Font> Font::Load(const std::string& path, Log& log) {
    // Baking costs a few milliseconds and a megabyte: every text with this font shares one.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const Font>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) {
        if (auto font = it->second.lock()) return font;
    }
    std::vector<uint8_t> data;
    std::string why;
    Result<std::shared_ptr<Font>> font =
        ReadFile(path, data, why) ? Bake(data, path)
                                  : Result<std::shared_ptr<Font>>(Problem{path, "", "a font file that opens (" + why + ")"});
    if (!font) {
        log.ErrorOnce("font:" + path, "font " + font.Error().Message() + "; using the built-in font");
        return BuiltIn();
    }
    loaded[path] = *font;
    return *font;
}

std::shared_ptr<const Font> Font::ForAsset(const std::string& assetPath, Log& log) {
    if (assetPath.empty()) return Load(kDefaultPath, log);
    Result<std::string> file = AssetFile(assetPath);
    if (!file) {
        log.ErrorOnce("font:" + assetPath,
                      "font " + assetPath + ": expected " + file.Error().expected + "; using the built-in font");
        return BuiltIn();
    }
    return Load(*file, log);
}

Result<std::shared_ptr<Font>> Font::Bake(const std::vector<uint8_t>& ttf, const std::string& source) {
    if (!LooksLikeTrueType(ttf)) {
        return Problem{source, "", "a sound TrueType font (tables, glyphs and character map inside the file)"};
    }
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, ttf.data(), 0) == 0) {
        return Problem{source, "", "a font with complete tables"};
    }
    // stb reads the metrics of whatever glyph the map names, so each one baked must exist.
    for (const Range& r : kRanges)
        for (int c = r.first; c < r.first + r.count; ++c)
            if (const int g = stbtt_FindGlyphIndex(&info, c); g < 0 || g >= info.numGlyphs)
                return Problem{source, "", "a font whose character map names only glyphs it has"};
    auto font = std::make_shared<Font>();
    font->source_ = source;
    font->atlas_.width = font->atlas_.height = kAtlasSize;
    font->atlas_.channels = 1;
    font->atlas_.pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);

    std::vector<std::vector<stbtt_packedchar>> packed;
    std::vector<stbtt_pack_range> ranges;
    for (const Range& r : kRanges) packed.emplace_back(static_cast<size_t>(r.count));
    for (size_t k = 0; k < std::size(kRanges); ++k) {
        stbtt_pack_range pr{};
        pr.font_size = kBakePixels;
        pr.first_unicode_codepoint_in_range = kRanges[k].first;
        pr.num_chars = kRanges[k].count;
        pr.chardata_for_range = packed[k].data();
        ranges.push_back(pr);
    }
    stbtt_pack_context pc;
    if (stbtt_PackBegin(&pc, font->atlas_.pixels.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr) ==
        0) {
        return Problem{source, "", "a font the glyph baker takes"};
    }
    // Glyphs the font lacks pack as empty boxes; a partial pack still gives a usable font. They
    // are skipped, not drawn as the font's missing glyph: stb copies that one's place by its index
    // in the wrong range, past the end of a short one.
    stbtt_PackSetSkipMissingCodepoints(&pc, 1);
    stbtt_PackFontRanges(&pc, ttf.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
    stbtt_PackEnd(&pc);

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels) / kBakePixels;
    font->ascent_ = static_cast<float>(ascent) * scale;
    font->lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;

    for (size_t k = 0; k < std::size(kRanges); ++k) {
        for (int i = 0; i < kRanges[k].count; ++i) {
            const auto c = static_cast<char32_t>(kRanges[k].first + i);
            if (c != ' ' && stbtt_FindGlyphIndex(&info, static_cast<int>(c)) == 0) continue;
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(packed[k].data(), kAtlasSize, kAtlasSize, i, &x, &y, &q, 0);
            Glyph g;
            g.min = Vec2{q.x0, -q.y1} / kBakePixels;
            g.max = Vec2{q.x1, -q.y0} / kBakePixels;
            g.uvMin = {q.s0, q.t0};
            g.uvMax = {q.s1, q.t1};
            g.advance = x / kBakePixels;
            g.visible = q.x1 > q.x0 && q.y1 > q.y0;
            font->glyphs_[c] = g;
        }
    }
    if (font->glyphs_.find('?') == font->glyphs_.end()) {
        return Problem{source, "", "a font with the basic Latin glyphs"};
    }
    return font;
}

std::shared_ptr<const Font> Font::BuiltIn() {
    static const std::shared_ptr<const Font> font = MakeBuiltIn();
    return font;
}

// Rasterises the quads of stb's tiny vector font into an atlas, so the built-in font draws
// exactly like a baked one. Its glyphs are 7 units to the baseline with 2 below; 1 em = 10 units.
std::shared_ptr<Font> Font::MakeBuiltIn() {
    constexpr int kPixelsPerUnit = 4, kCellW = 12 * kPixelsPerUnit, kCellH = 12 * kPixelsPerUnit;
    constexpr int kColumns = 16, kRows = 6;
    constexpr float kUnitsPerEm = 10, kBaseline = 7, kTop = -1;
    auto font = std::make_shared<Font>();
    font->builtIn_ = true;
    font->source_ = "built-in";
    font->ascent_ = (kBaseline - kTop) / kUnitsPerEm;
    font->lineHeight_ = 12 / kUnitsPerEm;
    Image& atlas = font->atlas_;
    atlas.width = kColumns * kCellW;
    atlas.height = kRows * kCellH;
    atlas.channels = 1;
    atlas.pixels.assign(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), 0);

    static char vertices[16 * 4 * 64];
    for (int c = 32; c < 127; ++c) {
        const int cell = c - 32;
        const int ox = (cell % kColumns) * kCellW + kPixelsPerUnit;  // one unit of padding
        const int oy = (cell / kColumns) * kCellH + kPixelsPerUnit;
        char text[2] = {static_cast<char>(c), 0};
        const int quads = stb_easy_font_print(0, 0, text, nullptr, vertices, sizeof vertices);
        for (int q = 0; q < quads; ++q) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (int v = 0; v < 4; ++v) {
                float xy[2];
                std::memcpy(xy, vertices + (q * 4 + v) * 16, sizeof xy);
                x0 = std::min(x0, xy[0]);
                x1 = std::max(x1, xy[0]);
                y0 = std::min(y0, xy[1]);
                y1 = std::max(y1, xy[1]);
            }
            for (int py = static_cast<int>(y0 * kPixelsPerUnit); py < static_cast<int>(y1 * kPixelsPerUnit); ++py) {
                for (int px = static_cast<int>(x0 * kPixelsPerUnit); px < static_cast<int>(x1 * kPixelsPerUnit); ++px) {
                    const int ax = ox + px, ay = oy + py + kPixelsPerUnit;  // cell row 0 is y = -1
                    if (ax >= 0 && ay >= 0 && ax < atlas.width && ay < atlas.height) {
                        atlas.pixels[static_cast<size_t>(ay) * static_cast<size_t>(atlas.width) +
                                     static_cast<size_t>(ax)] = 255;
                    }
                }
            }
        }
        Glyph g;
        const float width = static_cast<float>(stb_easy_font_width(text));
        g.advance = width / kUnitsPerEm;
        g.visible = quads > 0;
        // The cell spans x 0..10 units and y -1..11 units around the pen.
        g.min = Vec2{0, -(11 - kBaseline)} / kUnitsPerEm;
        g.max = Vec2{10, kBaseline - kTop} / kUnitsPerEm;
        const float u0 = static_cast<float>(ox) / static_cast<float>(atlas.width);
        const float v0 = static_cast<float>(oy) / static_cast<float>(atlas.height);
        g.uvMin = {u0, v0};
        g.uvMax = {u0 + 10.f * kPixelsPerUnit / static_cast<float>(atlas.width),
                   v0 + 12.f * kPixelsPerUnit / static_cast<float>(atlas.height)};
        font->glyphs_[static_cast<char32_t>(c)] = g;
    }
    return font;
}

const Font::Glyph* Font::Find(char32_t c) const {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return &it->second;
    if (auto it = glyphs_.find('?'); it != glyphs_.end()) return &it->second;
    return nullptr;
}

float Font::LineWidth(std::string_view line) const {
    float w = 0;
    for (size_t i = 0; i < line.size();) {
        if (const Glyph* g = Find(NextCodePoint(line, i))) w += g->advance;
    }
    return w;
}

Vec2 Font::Measure(std::string_view utf8) const {
    float widest = 0;
    int lines = 1;
    size_t start = 0;
    for (size_t nl; (nl = utf8.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        widest = std::max(widest, LineWidth(utf8.substr(start, nl - start)));
        ++lines;
    }
    widest = std::max(widest, LineWidth(utf8.substr(start)));
    return {widest, static_cast<float>(lines) * lineHeight_};
}

void Font::Layout(std::string_view utf8, TextAlign align, std::vector<GlyphQuad>& out) const {
    float baseline = -ascent_;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        const std::string_view line = utf8.substr(start, end - start);
        const float width = LineWidth(line);
        float pen = align == TextAlign::Left ? 0 : align == TextAlign::Center ? -width / 2 : -width;
        for (size_t i = 0; i < line.size();) {
            const char32_t c = NextCodePoint(line, i);
            const Glyph* g = Find(c);
            if (g == nullptr) continue;
            if (g->visible) {
                out.push_back({Vec2{pen, baseline} + g->min, Vec2{pen, baseline} + g->max, g->uvMin,
                               g->uvMax});
            }
            pen += g->advance;
        }
        baseline -= lineHeight_;
        start = end + 1;
    }
}

}  // namespace lootline
