// A level code: the few letters and digits that name one generated level, so that a player can
// pass a level on ("play FQ7K2MXDA4P") and a round file can name the level it played.
//
// A code packs the generator's version, the level's seed and its difficulty step into ten
// characters, then adds a check character. The letters are the 32 that cannot be taken for one
// another, read aloud or written by hand: the digits 2 to 9 and the capitals without I and O
// (no 0/O or 1/I). Reading takes small letters as capitals and nothing else: a code with another
// character, of another length, from another generator version or whose check fails is refused
// with one Problem naming which of these it is. The payload is scrambled before it is written, so
// that neighbouring seeds do not give neighbouring codes.
//
// Limits: version 0 to 63, step 0 to 4095, every 32-bit seed (the seed the level was laid out
// from, which the proof's chain of replacements may have taken anywhere). The modes keep their
// steps within it (game/modes/PlayModes.h); Encode stops on a value outside it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Problem.h"

namespace lootline {

struct LevelCode {
    int version = 0;    // the generator's version the level was made with
    uint32_t seed = 0;  // the seed the level was laid out from
    int step = 0;       // the difficulty step

    bool operator==(const LevelCode&) const = default;
};

inline constexpr int kLevelCodeMaxVersion = 63;
inline constexpr int kLevelCodeMaxStep = 4095;
inline constexpr size_t kLevelCodeLength = 11;  // ten of payload and the check character
inline constexpr const char* kLevelCodeLetters = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// The code's eleven characters. The parts must lie within the limits above.
std::string EncodeLevelCode(const LevelCode& code);

// The parts of `text`, made by a generator of `currentVersion`; otherwise the Problem, with
// `text` as given in its file part: "level code 'FQ7K2MXDA4Q': expected ... (its check character
// does not match)".
Result<LevelCode> DecodeLevelCode(const std::string& text, int currentVersion);

}  // namespace lootline
