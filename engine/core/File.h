// Whole-file reads and writes whose every failure is reported: a write is complete only when
// every byte went out and the file closed cleanly (a full disk often shows only at the close).
#pragma once

#include <string>

#include "engine/core/Problem.h"

namespace lootline {

// The file's bytes, or a Problem naming `path` (missing, unreadable, a folder).
Result<std::string> ReadWholeFile(const std::string& path);

// Appends the file's bytes to `text`; false with errno set when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& text);

// Creates or replaces `path` with `bytes`; `what` names the contents in the message ("the PNG").
Result<void> WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& what);

// Whether a file can be created or replaced at `path` before anything is made for it: its folder
// exists and can be written, and the path is not a folder (or a file that cannot be written).
Result<void> CheckWritablePath(const std::string& path);

}  // namespace lootline
