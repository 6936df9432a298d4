#include "engine/core/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace lootline {

Result<std::string> ReadWholeFile(const std::string& path) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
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

bool ReadFileBytes(const std::string& path, std::string& text) {
    // Opened without blocking, so that a FIFO without a writer is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    auto fail = [fd](int err) {
        ::close(fd);
        errno = err;
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno);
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
        if (text.size() - start + static_cast<size_t>(n) > kMaxReadFileBytes) {
            text.resize(start);
            return fail(EFBIG);
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

Result<void> WriteWholeFile(const std::string& path, const std::string& bytes, const std::string& what) {
    auto fault = [&](int err) {
        return Problem{path, "", "room to write " + what + " in full (" + std::strerror(err) + ")"};
    };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Problem{path, "", "a file that can be written (" + std::string(std::strerror(errno)) + ")"};
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    const int err = errno;
    if (std::fclose(f) != 0 || !wrote) return fault(wrote ? errno : err);
    return {};
}

bool IsOutputFile(unsigned mode, unsigned long long device) {
    if (S_ISREG(mode)) return true;
    return S_ISCHR(mode) && (device == makedev(1, 3) || device == makedev(1, 7));  // null, full
}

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
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return Problem{path, "", "a file in a folder that can be written ('" + folder + "': " + std::strerror(errno) + ")"};
    return {};
}

}  // namespace lootline
