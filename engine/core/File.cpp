#include "engine/core/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lootline {

Result<std::string> ReadWholeFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Problem{path, "", "a file (it is a folder)"};
    std::string text;
    if (!ReadFileBytes(path, text)) {
        const int err = errno;
        return Problem{path, "", "a readable file (" + std::string(std::strerror(err)) + ")"};
    }
    return text;
}

bool ReadFileBytes(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    errno = err;
    return !failed;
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

Result<void> CheckWritablePath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Problem{path, "", "a file name (it is a folder)"};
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
