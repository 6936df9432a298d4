// Command line of the lootline program. Each option is one row of the table in Options.cpp (its
// name, its value, its help line and how it is read), so adding an option is adding a field here
// and a row there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/InputScript.h"
#include "engine/core/Problem.h"
#include "game/arm/SteeringStyle.h"

namespace lootline {

struct RunOptions {
    bool headless = false;       // --headless: no window even when a display is there
    std::string scene;           // --scene FILE, relative to the assets folder (default: the game)
    std::string style;           // --style NAME: the game's scene of that steering style
    std::string assets;          // --assets DIR (default: ./assets, then the source tree's)
    int64_t frames = -1;         // --frames N; -1: until quit (windowed) or the demo's length
    double dt = 1.0 / 120.0;     // --dt SECONDS: fixed frame time of headless runs (kMinFrameTime to kMaxFrameTime)
    uint64_t seed = 1;           // --seed N
    std::string input;           // --input SCRIPT.json
    std::string record;          // --record ROUND.json: the round as a round file (app/RoundFile.h), for --replay
    std::string replay;          // --replay ROUND.json: play a round file again (level, style, seed, frame time, input)
    std::string bot;             // --bot win|lose|still|mixed: the bot plays (game/bot)
    int64_t rounds = 0;          // --rounds N: the bot plays N rounds in a row (app/BotSeries.h); 0: one
    int64_t level = -1;          // --level N: the level number to start at (1 to kMaxLevel); -1: the stored one
    std::string mode;            // --mode campaign|endless|daily: this run's way to play; empty: the stored one
    std::string code;            // --code CODE: play the generated level of a level code first
    int32_t date = 0;            // --date YYYY-MM-DD as YYYYMMDD: the daily level's day; 0: today (UTC)
    std::string trace;           // --trace OUT.jsonl
    int64_t traceEvery = 0;      // --trace-every N: periodic trace lines every N frames; 0: none
    std::string store;           // --store PATH (default: the user's data folder)
    std::string screenshot;      // --screenshot OUT.png, written after the last frame
    bool gizmos = false;         // --gizmos: draw the authoring markers
    int64_t fps = -1;            // --fps N: frames a second in the window; 0: uncapped; -1: the game's
    int64_t samples = 1;         // --samples N: the window's samples a pixel (multisampled edges); 1: none
    int edgeFilter = -1;         // --edge-filter on|off: the 3D picture's edges filtered; -1: on in a window only
    bool stats = false;          // --stats: print frame times, draws and peak memory at the end
    bool draw = false;           // --draw: a headless run draws every frame (to measure drawing)
    bool overdraw = false;       // --overdraw: the picture shows how often each pixel was shaded
    bool summary = false;        // --summary: print the last round's level, outcome and loot at the end
    bool untilRoundEnd = false;  // --until-round-end: stop a second after a round's end screen shows
    bool audio = false;          // --audio: sound also headless (a window always has it)
    bool help = false;
    bool version = false;        // --version: print the version and the commit built from
    // The input script of --replay's round file, once ApplyReplay (app/Setup.h) has read it
    // (shared, not copied: a long round's events are most of its memory).
    std::shared_ptr<const InputScript> replayInput;
    bool listTypes = false;      // --list-types: print every component and record type as JSON
};

// The scene played when neither --scene nor --style is given: the default style's (each style's
// scene is in its row, game/arm/SteeringStyle.cpp).
inline const char* GameScene() { return StyleOf(kDefaultStyle).scene; }

// The fixed frame time's range, for --dt and a round file's "frameTime" (seconds). Below a tenth
// of a millisecond a bot's 90 s would be a billion frames: a hang, not a run.
inline constexpr double kMinFrameTime = 1e-4;
inline constexpr double kMaxFrameTime = 1;
// The largest level number: the store's level index is a 32-bit whole number, counted from 0.
inline constexpr int64_t kMaxLevel = int64_t{2147483647} + 1;

// A day written YYYY-MM-DD (a real one, from the year 2000 to 9999) as the whole number YYYYMMDD;
// 0 for anything else.
int32_t ParseDay(const std::string& text);

// The whole frames in `seconds` (0 to 10^9) of game time at `frameTime` (rounded down, a hair
// below a whole number counting as it: 1 s at 1/120 is 120 frames), for a frame time in the range
// above, so at most 10^13, far from overflowing. Anything else answers -1, never a number out of
// range.
int64_t FramesIn(double seconds, double frameTime);

// The options, or the Problem with the first bad one (the caller prints it and exits with 2):
// "--frames: expected a whole number of 0 or more, not 'x'".
Result<RunOptions> ParseOptions(int argc, const char* const* argv);
std::string UsageText();

// Whether the files a run reads and writes are all different files: the store (`storePath`, the
// one the run uses; empty for none), --trace, --screenshot, --record, --replay, --input and the
// scene in `assetsFolder`. Two that name one file (the same device and inode, or for a file not
// there yet the same path once made absolute and normal) would have one output destroy another
// file before it is read, or after it is written: the Problem names both options. Checked before
// anything is opened; devices such as /dev/null never count.
Result<void> CheckFilesApart(const RunOptions& options, const std::string& assetsFolder, const std::string& storePath);

// A whole number in decimal that is all of `s` and fits (nothing after it, no wrap-around): how
// every numeric option is read, here and by `lootline validate`.
bool ParseInt(const std::string& s, int64_t& out);

}  // namespace lootline
