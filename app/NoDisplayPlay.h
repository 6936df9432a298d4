// What plays when the game was to open a window, there is no display, and the command line chose
// nothing else to play (no --input, --scene, --style or --frames): the game's first level, won by
// the input script shipped for it, on a store of its own in a new temporary folder (the player's
// progress is untouched), until its end screen; then the round's summary, and a screenshot in that
// folder unless --screenshot names one. This is the one place that chooses what plays then.
#pragma once

#include <string>

#include "app/Options.h"
#include "engine/core/Problem.h"

namespace lootline {

// The script that plays, relative to the assets folder.
inline constexpr const char* kNoDisplayRoute = "game/routes/level01.json";

struct NoDisplayPlay {
    std::string folder;      // the temporary folder
    std::string store;       // in it, removed at the end
    std::string screenshot;  // in it; empty when the command line named its own
};

// Whether the command line left the choice of what plays to the program.
bool LeavesPlayToProgram(const RunOptions& o);

// Makes the folder and sets the options up for the play: headless, the route, the store, the
// round's end, the summary, the screenshot. A Problem when the folder cannot be made.
Result<NoDisplayPlay> PrepareNoDisplayPlay(RunOptions& o, const std::string& assetsFolder);

// Removes the store (and the folder, when no screenshot was left in it).
void EndNoDisplayPlay(const NoDisplayPlay& play, bool screenshotWritten);

}  // namespace lootline
