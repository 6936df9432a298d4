/*
 * Turns a seed into two state words and draws numbers from them, so equal seeds and equal call
 * sequences repeat exactly. An empty integer range consumes no draw, while the float Range always
 * takes one.
 */
#include "engine/core/Random.h"

namespace lootline {

Result<uint64_t> ParseSeed(const std::string& text) {
    const Problem bad{"", "", "a whole number from 0 to 18446744073709551615, not '" + text + "'"};
    if (text.empty()) return bad;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return bad;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, which would wrap: after 1844674407370955161 a 5 still fits, a
        // 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return bad;
        value = value * 10 + digit;
    }
    return value;
}

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void Random::Seed(uint64_t seed) {
    // SplitMix advances `seed` by reference, so the two words differ and cannot both be zero, a
    // state the generator would never leave.
    state_[0] = SplitMix(seed);
    state_[1] = SplitMix(seed);
}

uint32_t Random::NextU32() {
    // xorshift128+
    uint64_t s1 = state_[0];
    const uint64_t s0 = state_[1];
    state_[0] = s0;
    s1 ^= s1 << 23;
    state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return static_cast<uint32_t>((state_[1] + s0) >> 32);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened first, since the difference of two ints can overflow an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Scales the draw by its high bits: for Range(5, 10), a draw of 2^31 gives 2.5, cut to 2, so
    // 7.
    return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

}  // namespace lootline
