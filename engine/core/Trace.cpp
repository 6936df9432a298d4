#include "engine/core/Trace.h"

namespace lootline {

Trace::~Trace() { Close(); }

bool Trace::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Trace::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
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
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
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
