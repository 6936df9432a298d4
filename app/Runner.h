// The lootline program: sets the run up (app/Setup.h), runs its frames through one frame driver
// (app/FrameDriver.h), in a window when there is a display and it is not --headless, else
// headless with a fixed frame time, and ends it: OnQuit, the "quit" trace line, the summary, the
// scene's end and the trace file closed.
//
// Exit codes: 0 when all went well; 2 for a bad option, file or output path (found before the
// first frame); 1 when output the run was asked for (the trace, the screenshot) could not be
// written in full.
#pragma once

#include "app/Options.h"
#include "app/Setup.h"

namespace lootline {

// Runs the program; answers the process exit code.
int RunGame(const RunOptions& options);

}  // namespace lootline
