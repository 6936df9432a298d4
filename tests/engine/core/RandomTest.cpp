#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/Random.h"

using namespace lootline;

namespace {

// The one reading of --seed, for the game and the authoring tool alike.
TEST(ParseSeed, TakesDecimalDigitsUpToTheLargestSeedAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t seed;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"007", true, 7},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},  // one past the largest
        {"99999999999999999999", false, 0},  // what strtoull silently turns into the largest
        {"-1", false, 0},                    // what strtoull silently turns into the largest
        {"", false, 0},                      // what strtoull silently turns into 0
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5x", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        const Result<uint64_t> r = ParseSeed(c.text);
        ASSERT_EQ(r.Ok(), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(*r, c.seed) << c.text;
        } else {
            EXPECT_EQ(r.Error().expected, "a whole number from 0 to 18446744073709551615, not '" + std::string(c.text) + "'");
        }
    }
}

}  // namespace
