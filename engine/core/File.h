// Whole-file reads and writes whose every failure is reported: a write is complete only when
// every byte went out and the file closed cleanly (a full disk often shows only at the close).
#pragma once

#include <string>

#include "engine/core/Problem.h"

namespace lootline {

// Every whole-file read takes only a regular file of at most this many bytes (64 MiB; the
// largest asset is a few dozen KB): a FIFO would block the start forever, a device such as
// /dev/zero would never end, and a huge file would only exhaust memory.
inline constexpr size_t kMaxReadFileBytes = size_t{64} << 20;

// The file's bytes, or a Problem naming `path`: missing or unreadable, a folder, not a regular
// file (a FIFO, a device, a socket), or larger than kMaxReadFileBytes.
Result<std::string> ReadWholeFile(const std::string& path);

// Appends the file's bytes to `text`; false with errno set when it cannot be opened or read, as
// ReadWholeFile refuses it: EISDIR for a folder, ENODEV for another file that is not regular,
// EFBIG for one above kMaxReadFileBytes.
bool ReadFileBytes(const std::string& path, std::string& text);

// Why ReadFileBytes failed with `err`, as a message's end: "it is a folder", "No such file ...".
std::string ReadFaultText(int err);

// Creates or replaces `path` with `bytes`; `what` names the contents in the message ("the PNG").
Result<void> WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& what);

// Whether output may go to an existing file of this kind (stat's st_mode and st_rdev): a regular
// file, or /dev/null or /dev/full, which never block (/dev/full stands in for a full disk). A FIFO
// would hold the run until something reads it; other devices are no place for a trace.
bool IsOutputFile(unsigned mode, unsigned long long device);

// Whether a file can be created or replaced at `path` before anything is made for it: its folder
// exists and can be written, and the path is not a folder or a file IsOutputFile refuses (or a
// file that cannot be written).
Result<void> CheckWritablePath(const std::string& path);

}  // namespace lootline
