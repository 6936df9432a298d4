// Fonts for screen text and 3D text: a TrueType file baked once into a coverage atlas, and the
// layout of a string into glyph quads. CPU only, so text can be measured headless.
//
// Units: layouts are in "em", the font size: a text of size 40 px (or 0.5 world units) multiplies
// every quad by 40 (or 0.5). y points up; a layout's block starts at y = 0 and runs downwards
// one LineHeight() per line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/render/Image.h"
#include "engine/scene/Reflect.h"

namespace lootline {

LOOTLINE_ENUM(TextAlign, Left, Center, Right)

// One glyph of a layout: where it sits (em) and where it is in the atlas (0..1, v down).
struct GlyphQuad {
    Vec2 min, max;
    Vec2 uvMin, uvMax;
};

class Font {
public:
    // The font the game uses unless told otherwise (Debian's fonts-dejavu-core).
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Loads and bakes a TrueType file. A file that is missing or is no font is reported on `log`
    // (once per file on each log), naming the file, and the built-in font is answered instead.
    // Loads of one path are shared.
    static std::shared_ptr<const Font> Load(const std::string& path, Log& log);
    // The font an authored `font` field names: empty for the default font (kDefaultPath), else
    // an asset path under the asset path rule (engine/assets/AssetRoot.h). Faults are reported as
    // Load reports them, once per font on each log.
    static std::shared_ptr<const Font> ForAsset(const std::string& assetPath, Log& log);
    // Bakes TrueType bytes (Load's work after the read); `source` names them in the Problem.
    static Result<std::shared_ptr<Font>> Bake(const std::vector<uint8_t>& ttf, const std::string& source);
    // A blocky ASCII font compiled into the game, always available.
    static std::shared_ptr<const Font> BuiltIn();

    bool IsBuiltIn() const { return builtIn_; }
    const std::string& Source() const { return source_; }
    // Coverage atlas, one channel; the renderer uploads it once.
    const Image& Atlas() const { return atlas_; }
    float LineHeight() const { return lineHeight_; }  // em, baseline to baseline
    float Ascent() const { return ascent_; }          // em, top of the line to its baseline

    // The width of the widest line and the block's height, in em.
    Vec2 Measure(std::string_view utf8) const;
    // Appends the quads of `utf8`; lines split at '\n'. Each line is placed by `align` around
    // x = 0 (left edge, centre or right edge). Characters the font lacks show as '?'.
    void Layout(std::string_view utf8, TextAlign align, std::vector<GlyphQuad>& out) const;

    struct Glyph {
        Vec2 min, max;      // em, relative to the pen on the baseline
        Vec2 uvMin, uvMax;  // atlas
        float advance = 0;  // em
        bool visible = false;
    };
    const Glyph* Find(char32_t c) const;

    Font() = default;  // empty; use Load or BuiltIn

private:
    static std::shared_ptr<Font> MakeBuiltIn();
    float LineWidth(std::string_view line) const;

    std::unordered_map<char32_t, Glyph> glyphs_;
    Image atlas_;
    std::string source_;
    float lineHeight_ = 1.2f;
    float ascent_ = 0.9f;
    bool builtIn_ = false;
};

// Decodes the next UTF-8 code point at `i` and advances `i`; a malformed byte answers U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i);

}  // namespace lootline
