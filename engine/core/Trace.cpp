#include "engine/core/Trace.h"

#include <cerrno>
#include <cstring>

namespace lootline {

Trace::~Trace() { (void)Close(); }

Result<void> Trace::Open(const std::string& path) {
    (void)Close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return Problem{path, "", "a trace file that can be written (" + std::string(std::strerror(errno)) + ")"};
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
