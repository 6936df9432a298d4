// The frame loop of the lootline program: sets up the application, loads the scene, runs frames
// (headless with a fixed frame time, or in a window) and writes the trace.
#pragma once

#include "app/Options.h"

namespace lootline {

// Registers every component and asset type of the engine and the game (once).
void RegisterAllTypes();

// Every registered type with its fields (name, type, unit, range, default) and operations, for
// authoring tools.
std::string DescribeTypes();

// Runs the program; answers the process exit code (2 for bad options or files).
int RunGame(const RunOptions& options);

}  // namespace lootline
