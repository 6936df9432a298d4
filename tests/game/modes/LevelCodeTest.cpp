// Level codes: what goes in comes out, and every kind of bad code is refused with its own reason.
#include "game/modes/LevelCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lootline {
namespace {

// Checks level codes by running EncodeLevelCode and DecodeLevelCode against each other: encoded
// parts must read back unchanged, and damaged text must be refused with a fitting reason. Decoding
// is told which version to accept, so a code is good only against its own version; most tests pass
// kVersion for both.
constexpr int kVersion = 3;

TEST(LevelCode, EachCodeReadsBackAsItsPartsAndLooksLikeACode) {
    // Covers the zero values, the largest 32-bit seed (4294967295) together with the largest step,
    // and versions other than kVersion. Those last two are why the loop decodes with c.version.
    const LevelCode cases[] = {{kVersion, 0, 0},
                               {kVersion, 1, 0},
                               {kVersion, 0, 1},
                               {kVersion, 4294967295u, kLevelCodeMaxStep},
                               {0, 123456, 40},
                               {kLevelCodeMaxVersion, 777, 12}};
    for (const LevelCode& c : cases) {
        const std::string text = EncodeLevelCode(c);
        ASSERT_EQ(text.size(), kLevelCodeLength) << text;
        EXPECT_EQ(text.find_first_not_of(kLevelCodeLetters), std::string::npos) << text;
        const Result<LevelCode> back = DecodeLevelCode(text, c.version);
        ASSERT_TRUE(back) << back.Error().Message();
        EXPECT_EQ(*back, c) << text;
    }
}

TEST(LevelCode, NeighbouringSeedsGiveCodesThatDifferInMoreThanTheLastPlaces) {
    // Unscrambled, seeds 1 and 2 would share all but the last payload character.
    const std::string a = EncodeLevelCode({kVersion, 1, 5}), b = EncodeLevelCode({kVersion, 2, 5});
    // The bound i + 1 leaves out the final check character, so 10 of the 11 places are compared;
    // at most 6 may agree, so at least 4 must differ.
    int same = 0;
    for (size_t i = 0; i + 1 < kLevelCodeLength; ++i) same += a[i] == b[i];
    EXPECT_LT(same, 7) << a << " " << b;
}

TEST(LevelCode, SmallLettersReadAsCapitals) {
    std::string text = EncodeLevelCode({kVersion, 4242, 7});
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Result<LevelCode> back = DecodeLevelCode(text, kVersion);
    ASSERT_TRUE(back) << back.Error().Message();
    EXPECT_EQ(back->seed, 4242u);
}

TEST(LevelCode, ABadCodeIsRefusedNamingWhatIsWrong) {
    const std::string good = EncodeLevelCode({kVersion, 99, 3});
    std::string mistyped = good;
    // Picks a letter that surely differs: 'A' becomes 'B', anything else becomes 'A'.
    mistyped[2] = mistyped[2] == 'A' ? 'B' : 'A';
    // Replacing index 3 is reported as character 4, since messages count from 1. The last case is
    // intact apart from its version, so it gets past the check character.
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"", "11 characters (it has 0)"},
        {good.substr(0, 10), "11 characters (it has 10)"},
        {good + "2", "11 characters (it has 12)"},
        {good.substr(0, 3) + "O" + good.substr(4), "(character 4 is 'O')"},
        {good.substr(0, 3) + "1" + good.substr(4), "(character 4 is '1')"},
        {good.substr(0, 3) + "-" + good.substr(4), "(character 4 is '-')"},
        {good.substr(0, 3) + "\xc3" + good.substr(4), "(character 4 is a byte 195)"},
        {mistyped, "whose last character checks the others (it does not"},
        {EncodeLevelCode({kVersion + 1, 99, 3}), "version 3 (it is of version 4)"},
    };
    for (const auto& c : cases) {
        const Result<LevelCode> r = DecodeLevelCode(c.text, kVersion);
        ASSERT_FALSE(r) << c.text;
        const std::string message = r.Error().Message();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // test.
        EXPECT_EQ(message.rfind("level code '" + c.text + "': expected ", 0), 0u) << message;
    }
}

TEST(LevelCode, TheCheckCatchesEveryChangedCharacterAndSwappedNeighbours) {
    for (const LevelCode& c : {LevelCode{kVersion, 31337, 17}, LevelCode{kVersion, 0, 0}, LevelCode{kVersion, 4294967295u, 4095}}) {
        const std::string good = EncodeLevelCode(c);
        for (size_t i = 0; i < kLevelCodeLength; ++i) {
            for (const char* l = kLevelCodeLetters; *l; ++l) {
                // Putting the same letter back would leave a good code, which decodes.
                if (*l == good[i]) continue;
                std::string bad = good;
                bad[i] = *l;
                EXPECT_FALSE(DecodeLevelCode(bad, kVersion)) << good << " -> " << bad;
            }
            // The last place has no right-hand neighbour, and swapping equal characters changes
            // nothing.
            if (i + 1 == kLevelCodeLength || good[i] == good[i + 1]) continue;
            // A set ignores order, so both "2Z" and "Z2" are skipped, much as decimal Luhn cannot
            // tell 09 from 90.
            const std::set<char> pair{good[i], good[i + 1]};
            if (pair == std::set<char>{'2', 'Z'}) continue;  // the one swap Luhn's check lets through
            std::string swapped = good;
            std::swap(swapped[i], swapped[i + 1]);
            EXPECT_FALSE(DecodeLevelCode(swapped, kVersion)) << good << " -> " << swapped;
        }
    }
}

}  // namespace
}  // namespace lootline
