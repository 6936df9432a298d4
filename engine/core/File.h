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
// A regular file that could not be written in full is removed.
Result<void> WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& what);

// Whether output may go to an existing file of this kind (stat's st_mode and st_rdev): a regular
// file, or /dev/null or /dev/full, which never block (/dev/full stands in for a full disk). A FIFO
// would hold the run until something reads it; other devices are no place for a trace.
bool IsOutputFile(unsigned mode, unsigned long long device);

// Replaces the file at `path` with `bytes` so that a full disk, a crash or a kill at any moment
// leaves the old contents or the new ones, never a mix or nothing: a temporary file beside it
// (`<name>.tmp-<pid>-<random>`) is written, fsync'ed and renamed over it, then the folder is
// fsync'ed. A symbolic link is written through: its target is replaced and the link stays. The
// file keeps its permission bits; a new one gets `newFileMode` less the umask. A file that is
// read-only (no write permission bit, or not writable by us) or is not a regular file is refused
// and left alone. `what` names the contents in the message ("the level file").
Result<void> ReplaceFileAtomically(const std::string& path, const std::string& bytes, const std::string& what,
                                   unsigned newFileMode = 0666);

// For tests of a full disk, which an unprivileged user cannot make: from now on every file that
// ReplaceFileAtomically writes takes at most `bytes` bytes (0: none), and the write beyond them
// fails with ENOSPC, as on a disk with that much room left. A negative value lifts the limit. It
// holds for the whole process (and its children after a fork).
void SimulateFullDiskAfter(long long bytes);

// Removes the temporaries ReplaceFileAtomically leaves beside `path`'s target when its writer is
// killed between creating and renaming one: those whose writer (the pid in the name) is gone. A
// running writer's temporary is left alone, so a second instance never spoils a save in progress.
void RemoveStaleTemporaries(const std::string& path);

// The file a write through `path` lands in: `path` itself, or the end of its chain of symbolic
// links (which may not exist yet). Empty with errno set on a loop or an unreadable link.
std::string LinkTarget(const std::string& path);

// Whether the existing file at `path` must not be written: no write permission bit is set (a
// file made read-only on purpose, which even root should not overwrite) or we may not write it.
bool IsReadOnlyFile(const std::string& path);

// Whether a file can be created or replaced at `path` before anything is made for it: its folder
// exists and can be written, and the path is not a folder or a file IsOutputFile refuses (or a
// file that cannot be written).
Result<void> CheckWritablePath(const std::string& path);

}  // namespace lootline
