#include "game/modes/LevelCode.h"

#include <cstring>

namespace lootline {

namespace {

constexpr int kBase = 32;
constexpr int kPayloadChars = 10;
constexpr int kPayloadBits = 5 * kPayloadChars;  // 50: version 6, step 12, seed 32
constexpr uint64_t kMask = (uint64_t{1} << kPayloadBits) - 1;
// An odd multiplier is a bijection modulo 2^50; the shift of 25 (half the width) makes the
// xor-shift its own inverse.
constexpr uint64_t kMultiplier = 0x2F6B4C3A5E9D7ull | 1;
constexpr int kShift = 25;

uint64_t InverseOf(uint64_t odd) {
    // Newton's step doubles the correct low bits each time: 5 steps give 3 * 2^5 > 50 bits.
    uint64_t x = odd;
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x & kMask;
}

uint64_t Scramble(uint64_t v) {
    v = (v * kMultiplier) & kMask;
    return v ^ (v >> kShift);
}

uint64_t Unscramble(uint64_t v) {
    v ^= v >> kShift;
    return (v * InverseOf(kMultiplier)) & kMask;
}

int ValueOf(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char* at = c ? std::strchr(kLevelCodeLetters, c) : nullptr;
    return at ? static_cast<int>(at - kLevelCodeLetters) : -1;
}

// Luhn's check over base 32: every single changed character is caught, and a swap of two
// neighbours unless the two are the first and the last letter of the alphabet ("2" and "Z").
int CheckOf(const int* values, int count) {
    int sum = 0;
    bool twice = true;  // the place right of the last payload character is the check's
    for (int i = count - 1; i >= 0; --i) {
        int v = values[i];
        if (twice) {
            v *= 2;
            v = v / kBase + v % kBase;
        }
        sum += v;
        twice = !twice;
    }
    return (kBase - sum % kBase) % kBase;
}

Problem Refused(const std::string& text, std::string expected) {
    return Problem{"level code '" + text + "'", "", std::move(expected)};
}

}  // namespace

std::string EncodeLevelCode(const LevelCode& c) {
    LOOTLINE_CHECK(c.version >= 0 && c.version <= kLevelCodeMaxVersion, "level code version out of range");
    LOOTLINE_CHECK(c.step >= 0 && c.step <= kLevelCodeMaxStep, "level code step out of range");
    const uint64_t packed = (uint64_t(c.version) << 44) | (uint64_t(c.step) << 32) | c.seed;
    uint64_t v = Scramble(packed);
    int values[kPayloadChars];
    for (int i = kPayloadChars - 1; i >= 0; --i) {
        values[i] = static_cast<int>(v % kBase);
        v /= kBase;
    }
    std::string out;
    for (int value : values) out += kLevelCodeLetters[value];
    out += kLevelCodeLetters[CheckOf(values, kPayloadChars)];
    return out;
}

Result<LevelCode> DecodeLevelCode(const std::string& text, int currentVersion) {
    const std::string letters = "the digits 2 to 9 and the letters A to Z without I and O";
    if (text.size() != kLevelCodeLength)
        return Refused(text, std::to_string(kLevelCodeLength) + " characters (it has " + std::to_string(text.size()) + "): " + letters);
    int values[kLevelCodeLength];
    for (size_t i = 0; i < kLevelCodeLength; ++i) {
        values[i] = ValueOf(text[i]);
        if (values[i] < 0) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Appended rather than "..." + std::string: GCC 12 warns (-Wrestrict) at the latter.
            std::string shown = c >= 0x20 && c < 0x7f ? std::string(1, '\'') : std::string("a byte ");
            if (c >= 0x20 && c < 0x7f) shown.append(1, text[i]).append(1, '\'');
            else shown.append(std::to_string(c));
            return Refused(text, letters + " (character " + std::to_string(i + 1) + " is " + shown + ")");
        }
    }
    if (CheckOf(values, kPayloadChars) != values[kPayloadChars])
        return Refused(text, "a code whose last character checks the others (it does not: a character is mistyped)");
    uint64_t v = 0;
    for (int i = 0; i < kPayloadChars; ++i) v = v * kBase + static_cast<uint64_t>(values[i]);
    const uint64_t packed = Unscramble(v);
    LevelCode c;
    c.version = static_cast<int>(packed >> 44);
    c.step = static_cast<int>((packed >> 32) & 0xFFF);
    c.seed = static_cast<uint32_t>(packed & 0xFFFFFFFFu);
    if (c.version != currentVersion)
        return Refused(text, "a code of this game's level generator, version " + std::to_string(currentVersion) +
                                 " (it is of version " + std::to_string(c.version) + ")");
    return c;
}

}  // namespace lootline
