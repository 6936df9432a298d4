#include "engine/core/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/File.h"

namespace lootline {

Trace::~Trace() { (void)Close(); }

Result<void> Trace::Open(const std::string& path) {
    (void)Close();
    // Opened without blocking and truncated only once it is known to be a regular file: a FIFO
    // would hold the start until something reads it, and a device is no trace.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A FIFO without a reader answers ENXIO.
        if (errno == ENXIO) return Problem{path, "", "a regular file for the trace (it is a FIFO)"};
        return Problem{path, "", "a trace file that can be written (" + std::string(std::strerror(errno)) + ")"};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !IsOutputFile(info.st_mode, info.st_rdev)) {
        ::close(fd);
        return Problem{path, "", S_ISDIR(info.st_mode) ? "a file name for the trace (it is a folder)"
                                                     : "a regular file for the trace (it is a FIFO, a device or a socket)"};
    }
    if ((S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, 0) != 0 ||
        !(file_ = ::fdopen(fd, "w"))) {
        const int err = errno;
        ::close(fd);
        return Problem{path, "", "a trace file that can be written (" + std::string(std::strerror(err)) + ")"};
    }
    path_ = path;
    writeError_ = 0;
    return {};
}

Result<void> Trace::Close() {
    if (!file_) return {};
    if (std::fclose(file_) != 0 && writeError_ == 0) writeError_ = errno;
    file_ = nullptr;
    if (writeError_ == 0) return {};
    return Problem{path_, "", "room to write the whole trace (" + std::string(std::strerror(writeError_)) + ")"};
}

void Trace::Write(const std::string& event, const Json& fields) {
    if (!Enabled()) return;
    Json line = Json::object();
    line["frame"] = clock_ ? clock_->frame : 0;
    line["t"] = clock_ ? clock_->time : 0.0;
    line["event"] = event;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    if (file_) {
        const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        if ((std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) &&
            writeError_ == 0)
            writeError_ = errno != 0 ? errno : EIO;
    }
    if (capture_) captured_.push_back(line);
    listeners_.Call(line);
}

std::vector<std::string> Trace::CapturedEvents() const {
    std::vector<std::string> out;
    for (const Json& j : captured_) out.push_back(j.value("event", std::string()));
    return out;
}

int Trace::AddListener(Listener l) { return listeners_.Add(std::move(l)); }

void Trace::RemoveListener(int id) { listeners_.Remove(id); }

}  // namespace lootline
