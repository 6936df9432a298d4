// What every fuzz target shares: the engine and game types registered once, and one asset
// database over the shipped assets folder, so that a fuzzed file may name real templates, clips
// and meshes. A loader's Result error is an answer, not a finding: only crashes, sanitizer
// reports, hangs and running out of memory count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/Assets.h"

namespace lootline::fuzz {

// The fuzzer's bytes as a string (JSON text, a file's contents).
inline std::string Bytes(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The shipped assets folder (the source tree's assets/).
inline const std::string& AssetsRoot() {
    static const std::string root = LOOTLINE_SOURCE_DIR "/assets";
    return root;
}

// Registers every type and answers the database; the first call does the work.
AssetDatabase& Assets();

}  // namespace lootline::fuzz
