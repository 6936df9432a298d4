// The one seedable source of random numbers, so that a run can be repeated exactly.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Problem.h"

namespace lootline {

// A seed as the command lines take it: decimal digits only, from 0 to 2^64 - 1. A sign, spaces,
// an empty text or a number out of range is refused (the problem's `expected` only).
Result<uint64_t> ParseSeed(const std::string& text);

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    // A whole number in [min, maxExclusive); answers min when the range is empty.
    int Range(int min, int maxExclusive);
    // A float in the closed range [min, max].
    float Range(float min, float max);
    // A float in [0, 1].
    float Value();
    uint32_t NextU32();

private:
    uint64_t state_[2] = {};
};

}  // namespace lootline
