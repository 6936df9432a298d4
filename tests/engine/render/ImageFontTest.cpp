#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/Font.h"
#include "engine/render/Image.h"
#include "tests/engine/render/TempDir.h"
#include "tests/support/Misuse.h"

namespace lootline {
namespace {

TEST(Image, PngRoundTripKeepsPixelsAndRowOrder) {
    TempDir dir;
    Image img;
    img.width = 3;
    img.height = 2;
    img.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  // top row
                  9, 9, 9, 255, 50, 60, 70, 128, 1, 2, 3, 4};
    const Result<void> written = WritePng(dir.File("a.png"), img);
    ASSERT_TRUE(written) << written.Error().Message();
    const Result<Image> back = LoadImageFile(dir.File("a.png"));
    ASSERT_TRUE(back) << back.Error().Message();
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, img.pixels);

    // An empty IDAT chunk first (the decoder copied it from a null buffer) changes nothing.
    std::ifstream in(dir.File("a.png"), std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png.insert(png.find("IDAT") - 4, std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));
    const Result<Image> padded = DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), "padded.png");
    ASSERT_TRUE(padded) << padded.Error().Message();
    EXPECT_EQ(padded->pixels, img.pixels);

    img.FlipRows();
    EXPECT_EQ(img.At(0, 0, 0), 9);
    EXPECT_EQ(img.At(0, 1, 0), 255);
    EXPECT_EQ(img.At(5, 0, 0), 0);  // outside
}

// An image whose pixels are fewer than its size says is a caller's fault: flipping it would run
// past its pixels, so it is misuse and the pixels stay as they are.
TEST(Image, FlippingAnImageShortOfPixelsIsMisuse) {
    Image img;
    img.width = 2;
    img.height = 3;
    img.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // two rows of four bytes
    const std::vector<uint8_t> before = img.pixels;
    EXPECT_MISUSE(img.FlipRows(), "FlipRows of an image with fewer pixels than its size");
    EXPECT_EQ(img.pixels, before);
}

TEST(Image, FailuresNameTheFile) {
    TempDir dir;
    // A PNG header claiming 16000 x 16000 pixels: 1 GB decoded from a file of 33 bytes.
    const std::string huge = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x3e\x80\0\0\x3e\x80\x08\x06\0\0\0", 29) +
                             "\0\0\0\0";
    std::filesystem::create_directories(dir.File("folder.png"));
    ASSERT_EQ(::mkfifo(dir.File("fifo.png").c_str(), 0600), 0);
    const std::pair<std::string, const char*> rows[] = {
        {dir.File("nope.png"), "an image file that opens (No such file or directory)"},
        {dir.File("folder.png"), "an image file that opens (it is a folder)"},
        {dir.File("fifo.png"), "an image file that opens (it is not a regular file but a FIFO, a device or a socket)"},
        {dir.Write("empty.png", ""), "image data (the file is empty)"},
        {dir.Write("junk.png", "\x89PNG but not really"), "an image that decodes (unknown image type)"},
        // A header of 8 x 8 pixels and nothing after it: the decoder's own reason.
        {dir.Write("cut.png", std::string(huge).replace(16, 8, std::string("\0\0\0\x08\0\0\0\x08", 8))), "an image that decodes (the data is cut short or corrupt)"},
        {dir.Write("huge.png", huge), "an image of at most 4096 x 4096 pixels (it is 16000 x 16000)"},
        // A data chunk that claims 2 GB in a file of 86 bytes: the decoder took the room before
        // reading (found by the fuzz target: fuzz/corpus/image/chunk-longer-than-the-file.png).
        {dir.Write("long-chunk.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x08\0\0\0\x01\x08\0\0\0\0\xc6\x6b\xb0\x9f", 33) +
                                         std::string("\x7f\xff\xff\xf0IDAT\x78\x9c", 10)),
         "a PNG whose chunks lie within the file"},
        // JPEG files are not read at all (no asset is one; the decoder's JPEG reader read out of
        // bounds on corrupt ones): named as such, or with fill bytes before the start marker, as
        // a file of no known kind.
        {dir.Write("photo.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + std::string(40, '\x01')),
         "a PNG image (JPEG files are not read)"},
        {dir.Write("fill.jpg", std::string("\xff\xff\xd8\xff\xc4\x01\x23\x00", 8) + std::string(16, '\x11')),
         "an image that decodes (unknown image type)"},
    };
    for (const auto& [file, expected] : rows) {
        const Result<Image> r = LoadImageFile(file);
        ASSERT_FALSE(r) << file;
        EXPECT_EQ(r.Error().Message(), file + ": expected " + expected) << r.Error().Message();
    }
    // The renderer's cap, when its GL context draws no larger texture.
    ASSERT_TRUE(WritePng(dir.File("eight.png"), MakeMissingTexture(8)));
    EXPECT_TRUE(LoadImageFile(dir.File("eight.png"), 8));
    const Result<Image> capped = LoadImageFile(dir.File("eight.png"), 4);
    ASSERT_FALSE(capped);
    EXPECT_NE(capped.Error().expected.find("at most 4 x 4 pixels (it is 8 x 8)"), std::string::npos);
    EXPECT_FALSE(WritePng(dir.File("empty.png"), Image{}));
    const Result<void> nowhere = WritePng(dir.File("no-such-dir/x.png"), MakeMissingTexture());
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.Error().Message().find("x.png"), std::string::npos);
    // A full disk is a failed write, not a truncated picture reported as written.
    const Result<void> full = WritePng("/dev/full", MakeMissingTexture());
    ASSERT_FALSE(full);
    EXPECT_NE(full.Error().Message().find("/dev/full: expected room to write the PNG in full"), std::string::npos)
        << full.Error().Message();
}

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        const char* text;
        std::vector<char32_t> expected;
    };
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},               // é
        {"\xE2\x82\xAC!", {0x20AC, '!'}},   // €!
        {"\xF0\x9F\x92\x8E", {0x1F48E}},    // a gem
        {"\xE2\x82", {0xFFFD}},             // cut short
        {"\xFFx", {0xFFFD, 'x'}},           // not a lead byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char32_t> got;
        const std::string_view s(c.text);
        for (size_t i = 0; i < s.size();) got.push_back(NextCodePoint(s, i));
        EXPECT_EQ(got, c.expected);
    }
}

class FontTest : public ::testing::Test {
protected:
    Log log;
};

TEST_F(FontTest, DejaVuLoadsAndLaysOutTextByItsAdvances) {
    auto font = Font::Load(Font::kDefaultPath, log);
    ASSERT_FALSE(font->IsBuiltIn()) << (log.Recent().empty() ? "" : log.Recent().back());
    EXPECT_EQ(log.Warnings(), 0);
    // A proportional font: wide letters are wider.
    EXPECT_GT(font->Measure("WWW").x, 2 * font->Measure("iii").x);
    const float a = font->Find('a')->advance, b = font->Find('b')->advance;
    EXPECT_NEAR(font->Measure("ab").x, a + b, 1e-5f);
    // Lines: the widest counts, each adds one line height.
    EXPECT_NEAR(font->Measure("ab\na").x, a + b, 1e-5f);
    EXPECT_NEAR(font->Measure("a\nb\nc").y, 3 * font->LineHeight(), 1e-5f);
    // Ascent to descent is one em; DejaVu adds no gap.
    EXPECT_NEAR(font->LineHeight(), 1.0f, 1e-3f);
    EXPECT_GT(font->Ascent(), 0.7f);
    EXPECT_LT(font->Ascent(), 0.85f);

    std::vector<GlyphQuad> left, centre, right;
    font->Layout("Level: 12", TextAlign::Left, left);
    font->Layout("Level: 12", TextAlign::Center, centre);
    font->Layout("Level: 12", TextAlign::Right, right);
    ASSERT_EQ(left.size(), 8u);  // the space draws nothing
    const float width = font->Measure("Level: 12").x;
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(centre[i].min.x, left[i].min.x - width / 2, 1e-4f);
        EXPECT_NEAR(right[i].min.x, left[i].min.x - width, 1e-4f);
        // Below the top of the block, around the first baseline.
        EXPECT_LT(left[i].max.y, 0.01f);
        EXPECT_GT(left[i].min.y, -font->LineHeight());
    }
    // A second line sits one line height lower.
    std::vector<GlyphQuad> two;
    font->Layout("L\nL", TextAlign::Left, two);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].min.y - two[1].min.y, font->LineHeight(), 1e-5f);
}

TEST_F(FontTest, CharactersTheFontLacksShowAsQuestionMarks) {
    auto font = Font::Load(Font::kDefaultPath, log);
    std::vector<GlyphQuad> unknown, question;
    font->Layout("\xE4\xB8\x80", TextAlign::Left, unknown);  // a CJK ideograph, not baked
    font->Layout("?", TextAlign::Left, question);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].uvMin, question[0].uvMin);
}

TEST_F(FontTest, LoadsOfOnePathShareOneBake) {
    auto a = Font::Load(Font::kDefaultPath, log);
    auto b = Font::Load(Font::kDefaultPath, log);
    EXPECT_EQ(a.get(), b.get());
}

TEST_F(FontTest, BadFontFilesFallBackToTheBuiltInFontWithAMessage) {
    TempDir dir;
    std::ifstream real(Font::kDefaultPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing", dir.File("missing.ttf")},
        {"not a font", dir.Write("text.ttf", "just some words, not glyphs")},
        {"cut short", dir.Write("cut.ttf", bytes.substr(0, 600))},
        {"empty", dir.Write("empty.ttf", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log caseLog;
        auto font = Font::Load(c.path, caseLog);
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->IsBuiltIn());
        ASSERT_FALSE(caseLog.Recent().empty());
        EXPECT_NE(caseLog.Recent().back().find(c.path), std::string::npos) << caseLog.Recent().back();
        // The fallback still draws text.
        std::vector<GlyphQuad> quads;
        font->Layout("Level: 3", TextAlign::Left, quads);
        EXPECT_EQ(quads.size(), 7u);
    }
}

// The offset of a table in a TrueType file's directory.
size_t TableAt(const std::string& ttf, const char* tag) {
    auto u16 = [&](size_t at) { return (size_t{static_cast<uint8_t>(ttf[at])} << 8) | static_cast<uint8_t>(ttf[at + 1]); };
    for (size_t i = 0; i < u16(4); ++i)
        if (ttf.compare(12 + 16 * i, 4, tag) == 0) return (u16(12 + 16 * i + 8) << 16) | u16(12 + 16 * i + 10);
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// stb_truetype follows every offset of a font as it stands: each of these read past the file or
// recursed for ever before the font was checked. Each is refused with a message naming the file.
TEST(Font, FontsThatLeadTheGlyphReaderOutsideTheFileAreRefused) {
    std::ifstream in(LOOTLINE_SOURCE_DIR "/fuzz/corpus/font/tiny.ttf", std::ios::binary);
    const std::string tiny((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(tiny.size(), 100u);
    const Result<std::shared_ptr<Font>> sound = Font::Bake({tiny.begin(), tiny.end()}, "tiny.ttf");
    ASSERT_TRUE(sound) << sound.Error().Message();
    auto patched = [&](const char* table, size_t offset, std::initializer_list<int> bytes) {
        std::string t = tiny;
        size_t at = TableAt(t, table) + offset;
        for (int b : bytes) t[at++] = static_cast<char>(b);
        return t;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        // loca (short offsets, in words): glyph 1 ends far past the glyf table.
        {"a glyph past the glyph table", patched("loca", 4, {0x7f, 0xff})},
        // Glyph 1 turned compound, naming glyph 1 (itself).
        {"a compound glyph naming itself", patched("glyf", 0, {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 1})},
        // Glyph 1 claims 200 contours in its 34 bytes.
        {"more contours than bytes", patched("glyf", 0, {0, 200})},
        // The cmap group of '1' names glyph 999 of 4 (its hmtx lies past the file).
        {"a character mapped to a missing glyph", patched("cmap", 12 + 16 + 8, {0, 0, 0x03, 0xe7})},
        {"no long horizontal metrics", patched("hhea", 34, {0, 0})},
        // Glyph 1's box from x 500 to x 100: the glyph packer walked off its list.
        {"an inverted glyph box", patched("glyf", 2, {0x01, 0xf4, 0, 0, 0, 100})},
        {"a line of no height (ascent = descent)", patched("hhea", 4, {0xff, 0x38})},
        // Glyph 1 compound, placed by matching points (no ARGS_ARE_XY_VALUES): stb asserts.
        {"a component placed by matching points", patched("glyf", 0, {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 2})},
        // The group of '1' starts at glyph 0xff000002: negative as stb's int, so no "past the
        // glyphs" either, and read from before the loca table.
        {"a character mapped to a negative glyph", patched("cmap", 12 + 16 + 8, {0xff, 0, 0, 2})},
        // The map's subtable in format 2, on which stb asserts.
        {"a character map format stb does not read", patched("cmap", 12, {0, 2})},
        {"a loca format that does not exist", patched("head", 50, {0, 7})},
        {"a cut-off table directory", tiny.substr(0, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<std::shared_ptr<Font>> r = Font::Bake({c.bytes.begin(), c.bytes.end()}, "bad.ttf");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.Error().file, "bad.ttf");
    }
    // The game's own font passes the same checks.
    std::ifstream real(Font::kDefaultPath, std::ios::binary);
    const std::string dejavu((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    const Result<std::shared_ptr<Font>> baked = Font::Bake({dejavu.begin(), dejavu.end()}, Font::kDefaultPath);
    EXPECT_TRUE(baked) << baked.Error().Message();
}

// Each font and image the fuzz targets found faults with (fuzz/corpus/font, fuzz/corpus/image:
// the shipped seeds and the found inputs, named for their fault) loads or is refused with the
// file named, under this build's sanitizers; a JPEG is refused.
TEST(Font, FoundFontsAndImagesLoadOrAreRefusedCleanly) {
    int found = 0;
    for (const char* folder : {"font", "image"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(LOOTLINE_SOURCE_DIR "/fuzz/corpus/") + folder)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string name = entry.path().filename().string();
            if (std::string(folder) == "font") {
                const Result<std::shared_ptr<Font>> r = Font::Bake({bytes.begin(), bytes.end()}, name);
                if (!r) {
                    EXPECT_EQ(r.Error().file, name);
                }
            } else {
                const Result<Image> r = DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
                // JPEG files, the seed and those the decoder's JPEG reader read out of bounds on,
                // are all refused.
                if (entry.path().extension() == ".jpg") {
                    EXPECT_FALSE(r);
                }
                if (!r) {
                    EXPECT_EQ(r.Error().file, name);
                }
            }
            ++found;
        }
    }
    EXPECT_GE(found, 12);
}

TEST_F(FontTest, BuiltInGlyphsHaveInkWhereTheirQuadsPointAndNoneForSpace) {
    auto font = Font::BuiltIn();
    const Image& atlas = font->Atlas();
    ASSERT_EQ(atlas.channels, 1);
    for (char c : std::string("AZaz09?:")) {
        SCOPED_TRACE(c);
        const Font::Glyph* g = font->Find(static_cast<char32_t>(c));
        ASSERT_TRUE(g);
        int ink = 0;
        for (int y = static_cast<int>(g->uvMin.y * atlas.height); y < static_cast<int>(g->uvMax.y * atlas.height); ++y)
            for (int x = static_cast<int>(g->uvMin.x * atlas.width); x < static_cast<int>(g->uvMax.x * atlas.width); ++x)
                ink += atlas.At(x, y) > 0;
        EXPECT_GT(ink, 20);
    }
    EXPECT_FALSE(font->Find(' ')->visible);
    EXPECT_GT(font->Measure("ab").x, 0);
}

}  // namespace
}  // namespace lootline
