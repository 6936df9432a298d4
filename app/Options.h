// Command line of the lootline program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lootline {

struct RunOptions {
    bool headless = false;       // --headless: no window even when a display is there
    std::string scene;           // --scene FILE, relative to the assets folder
    std::string assets;          // --assets DIR (default: ./assets, then the source tree's)
    int64_t frames = -1;         // --frames N; -1: until quit (windowed) or the demo's length
    double dt = 1.0 / 120.0;     // --dt SECONDS: fixed frame time of headless runs
    uint64_t seed = 1;           // --seed N
    std::string input;           // --input SCRIPT.json
    std::string trace;           // --trace OUT.jsonl
    std::string store;           // --store PATH (default: the user's data folder)
    std::string screenshot;      // --screenshot OUT.png, written after the last frame
    bool help = false;
    bool listTypes = false;      // --list-types: print every component and record type as JSON
};

// Answers the options, or nothing with `error` set (the caller prints it and exits with 2).
std::optional<RunOptions> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string UsageText();

}  // namespace lootline
