// The one seedable source of random numbers, so that a run can be repeated exactly.
#pragma once

#include <cstdint>

namespace lootline {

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
