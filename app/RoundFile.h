// A round as a file: what it takes to play a round again exactly, on the desktop or on the web.
//
//   {"level": 4, "style": "Rotater", "seed": 1, "frameTime": 0.008333333333333333, "frames": 2210,
//    "input": {"screen": [540, 960], "events": [{"frame": 301, "pointer": "down", "x": 270, "y": 300}, ...]}}
//
// `level` is the level number the run started at (1 = the first), `style` the steering style
// (the game's scene of that style; a round of another scene names it in `scene` instead), `seed`
// the random source's seed, `frameTime` the fixed seconds of every frame, `frames` how many frames
// were played (absent: until a second after the round's end screen shows, at most 90 s), and
// `input` the pointer and key events, an input script (app/InputScript.h). A round of a generated
// level names its level code in `code` (game/modes/LevelCode.h), and is played from that code;
// `mode` ("endless" or "daily") is the way to play the levels after it, with `level` the endless
// level's number and `date` (YYYYMMDD) the daily level's day, so that "Next level" replays too. `lootline --replay`
// plays it; `--record` and the web page's "save round" write it.
#pragma once

#include <cstdint>
#include <string>

#include "app/InputScript.h"
#include "engine/core/Problem.h"

namespace lootline {

struct RoundFile {
    int64_t level = 1;
    std::string style;  // a steering style's name, or empty with `scene`
    std::string scene;  // the scene file when it is not a style's (relative to the assets folder)
    uint64_t seed = 1;
    double frameTime = 1.0 / 120.0;
    int64_t frames = -1;  // -1: until the round's end
    std::string code;     // the generated level's code; empty: the catalogue's level `level`
    std::string mode;     // "endless" or "daily" for a generated round of those; empty otherwise
    int32_t date = 0;     // the daily level's day, YYYYMMDD; 0: none
    InputScript input;
};

// The round, or the Problem with its first fault (`name` heads the message, as for scripts).
Result<RoundFile> ParseRoundFile(const std::string& text, const std::string& name);
// The round as text that ParseRoundFile reads back as the same round (the frame time to the last
// bit: a double written as the shortest text that reads back as itself).
std::string RoundFileText(const RoundFile& round);

// The game's scene of a steering style ("" for a name that is none), and the style whose scene
// `scene` is ("" for another scene).
std::string StyleScene(const std::string& style);
std::string SceneStyle(const std::string& scene);

}  // namespace lootline
