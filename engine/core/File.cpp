/*
 * Reads whole files under a size cap, writes them in place or through a temporary and a rename,
 * and checks an output path before use. Faults come back as a Problem saying what was expected,
 * with the reason taken from errno, so errno is saved before a close or unlink can change it.
 * Replacing a file and clearing stale temporaries both resolve symbolic links first and share one
 * naming pattern, which must change in both places together. The simulated disk limit is
 * process-wide and is applied in the write loop of the atomic replacement.
 */
#include "engine/core/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lootline {

namespace {

// A bare name gives ".", "/a" gives "/" rather than an empty string, and "a/b/c" gives "a/b".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Six letters or digits that differ between calls and between processes; O_EXCL settles clashes.
std::string RandomSuffix() {
    static std::atomic<uint64_t> counter{0};
    // The counter separates calls made within one clock tick; the pid in the upper half separates
    // processes.
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (counter.fetch_add(1) * 0x9e3779b97f4a7c15ull) ^ (static_cast<uint64_t>(getpid()) << 32);
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 29;
    const char* digits = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    // Six base-36 digits give about 2.2 billion suffixes.
    for (int i = 0; i < 6; ++i, x /= 36) out += digits[x % 36];
    return out;
}

// The writer of a temporary named "<name>.tmp-<pid>-<random>" is gone when no process has that
// pid. A name without a pid was left by an older writer that named its temporaries otherwise.
bool WriterIsGone(const std::string& suffix) {
    size_t digits = 0;
    while (digits < suffix.size() && suffix[digits] >= '0' && suffix[digits] <= '9') ++digits;
    // "1234-ab12cd" yields pid 1234, while "ab12cd" has no leading digits and counts as gone. At
    // most nine digits keeps the number within a 32-bit long.
    if (digits == 0 || digits > 9 || digits >= suffix.size() || suffix[digits] != '-') return true;
    const long pid = std::strtol(suffix.substr(0, digits).c_str(), nullptr, 10);
    if (pid <= 0) return true;
    // Another thread of this process may still be writing its temporary.
    if (pid == static_cast<long>(getpid())) return false;
    // EPERM: alive but not ours to signal; anything but "no such process" counts as alive.
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// SimulateFullDiskAfter's room for each replacement file; below 0: no limit.
std::atomic<long long> simulatedRoom{-1};

// Loops because write may take fewer bytes than asked. On false, errno holds the reason and part
// of the bytes may already be in the file.
bool WriteAll(int fd, const std::string& bytes) {
    const long long room = simulatedRoom.load();
    size_t done = 0;
    while (done < bytes.size()) {
        size_t want = bytes.size() - done;
        if (room >= 0) {
            // With room 10 and 25 bytes, the first write asks for 10; once those are done, left is
            // 0 and the call fails as a full disk would.
            const size_t left = done < static_cast<size_t>(room) ? static_cast<size_t>(room) - done : 0;
            if (left == 0) {
                errno = ENOSPC;
                return false;
            }
            want = std::min(want, left);
        }
        const ssize_t n = write(fd, bytes.data() + done, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, yet the caller reports from it.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a finished rename durable; some file systems refuse to fsync a folder, and the rename
// has happened by then anyway, so failures here are not reported.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
        // Saved at once, since building the messages below may change errno.
        const int err = errno;
        if (err == EISDIR) return Problem{path, "", "a file (it is a folder)"};
        if (err == ENODEV || err == EFBIG) return Problem{path, "", "a regular file of at most 64 MB (" + ReadFaultText(err) + ")"};
        return Problem{path, "", "a readable file (" + ReadFaultText(err) + ")"};
    }
    return text;
}

std::string ReadFaultText(int err) {
    switch (err) {
        case EISDIR: return "it is a folder";
        case ENODEV: return "it is not a regular file but a FIFO, a device or a socket";
        case EFBIG: return "it is larger than 64 MB";
        default: return std::strerror(err);
    }
}

// Appends to text instead of replacing it. On false, errno holds the reason, with ENODEV standing
// for anything that is neither a regular file nor a folder.
bool ReadFileBytes(const std::string& path, std::string& text) {
    // Opened without blocking, so that a FIFO without a writer is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The error comes in as an argument and is set after close, which may overwrite errno itself.
    auto fail = [fd](int err) {
        ::close(fd);
        errno = err;
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno);
    // Opening a folder read-only succeeds, so it has to be told apart here.
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) return fail(ENODEV);
    if (static_cast<uint64_t>(info.st_size) > kMaxReadFileBytes) return fail(EFBIG);
    // The size is checked again while reading: a file may grow, and some report no size at all.
    const size_t start = text.size();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) break;
        // Subtracting start counts this file's bytes alone, not what the caller already had in
        // text.
        if (text.size() - start + static_cast<size_t>(n) > kMaxReadFileBytes) {
            text.resize(start);
            return fail(EFBIG);
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes in place: opening with "wb" empties an existing file, so its old content is lost even if
// the write then fails. ReplaceFileAtomically keeps the old content on failure.
Result<void> WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& what) {
    auto fault = [&](int err) {
        return Problem{path, "", "room to write " + what + " in full (" + std::strerror(err) + ")"};
    };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Problem{path, "", "a file that can be written (" + std::string(std::strerror(errno)) + ")"};
    struct stat info {};
    // Decides whether a failed write may unlink the path: a device node such as the full device
    // must stay.
    const bool regular = fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
    // fflush brings out errors that stdio's buffer would otherwise hold back until fclose.
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    int err = errno;
    const bool closed = std::fclose(f) == 0;
    if (wrote && closed) return {};
    // fclose's error counts only if the write itself went well; otherwise the earlier one is the
    // cause.
    if (wrote) err = errno;
    // A file cut short is no file of its kind (half a PNG): it goes.
    if (regular) unlink(path.c_str());
    return fault(err);
}

// Takes the mode and device number from a stat. Other character devices, such as a terminal, are
// refused.
bool IsOutputFile(unsigned mode, unsigned long long device) {
    if (S_ISREG(mode)) return true;
    return S_ISCHR(mode) && (device == makedev(1, 3) || device == makedev(1, 7));  // null, full
}

// Follows links by hand, because a rename onto a link would replace the link and not the file
// behind it. A path that is missing or no link comes back unchanged, so a dangling link yields the
// name to create. Empty means failure, with errno set.
std::string LinkTarget(const std::string& path) {
    std::string current = path;
    // The limit ends a circle such as a to b to a, which then reports ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0) return "";
        // readlink cuts a long target without an error, so a completely filled buffer is treated
        // as too long.
        if (n == 0 || static_cast<size_t>(n) >= buffer.size()) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return "";
        }
        const std::string to(buffer.data(), static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "/a/link" holding "b/file" leads to
        // "/a/b/file".
        current = to[0] == '/' ? to : FolderOf(current) + "/" + to;
    }
    errno = ELOOP;
    return "";
}

bool IsReadOnlyFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    // The mode bits are tested too, because access can grant root writing to a file with no write
    // bit. A missing file is not read-only.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

void SimulateFullDiskAfter(long long bytes) { simulatedRoom.store(bytes < 0 ? -1 : bytes); }

// A reader opening the path finds the old content or the new, never half of it, because the bytes
// go to a temporary that is then renamed over the target. On failure before the rename the old
// file is untouched.
Result<void> ReplaceFileAtomically(const std::string& path, const std::string& bytes, const std::string& what,
                                   unsigned newFileMode) {
    auto failed = [&](const std::string& expected, int err) {
        return Problem{path, "", expected + " (" + ErrnoText(err) + ")"};
    };
    const std::string target = LinkTarget(path);
    if (target.empty()) return failed("a symbolic link that leads to a file", errno);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return failed("a file that can be replaced", errno);
    if (exists && !S_ISREG(info.st_mode)) return Problem{path, "", "a regular file (it is a folder or a device)"};
    // rename needs write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced.
    if (exists && IsReadOnlyFile(target)) return Problem{path, "", "a file that can be written (it is read-only)"};

    const std::string folder = FolderOf(target);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Made beside the target because rename cannot cross file systems. WriterIsGone reads the
        // pid back out of this name.
        temporary = target + ".tmp-" + std::to_string(getpid()) + "-" + RandomSuffix();
        // When replacing, the temporary stays private to its owner until fchmod gives it the old
        // mode. A new file gets newFileMode, less the umask.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : newFileMode);
        // A name clash earns another try; any other error would repeat, and its errno is reported
        // below.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failed("a folder where a temporary file can be made ('" + folder + "')", errno);
    // The old file's mode, whatever the umask says now.
    bool ok = !exists || fchmod(fd, info.st_mode & 07777) == 0;
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return failed("room to write " + what + " in full", err);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        err = errno;
        unlink(temporary.c_str());
        return failed("a file that can be replaced", err);
    }
    SyncFolder(folder);
    return {};
}

// For "save.json" this removes "save.json.tmp-1234-ab12cd" once process 1234 no longer exists.
// Errors are ignored, so a leftover just stays for the next call.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string target = LinkTarget(path);
    if (target.empty()) return;
    const std::string folder = FolderOf(target);
    const std::string prefix = FileNameOf(target) + ".tmp-";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Names are gathered first and unlinked after the scan, so the folder does not change under
    // readdir.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 && WriterIsGone(entry->d_name + prefix.size()))
            stale.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : stale) unlink(name.c_str());
}

// Creates and changes nothing, so the answer holds only for this moment and the later write can
// still fail.
Result<void> CheckWritablePath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Problem{path, "", "a file name (it is a folder)"};
        if (!IsOutputFile(info.st_mode, info.st_rdev))
            return Problem{path, "", "a regular file to write (it is a FIFO, a device or a socket)"};
        if (access(path.c_str(), W_OK) != 0)
            return Problem{path, "", "a file that can be written (" + std::string(std::strerror(errno)) + ")"};
        return {};
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Problem{path, "", "a file in a folder that exists ('" + folder + "' does not)"};
    // Making a file needs both write and search permission on its folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return Problem{path, "", "a file in a folder that can be written ('" + folder + "': " + std::strerror(errno) + ")"};
    return {};
}

}  // namespace lootline
