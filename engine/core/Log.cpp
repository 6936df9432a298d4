/*
 * Lines of all levels go through Write, which counts, records, echoes and finally hands them to
 * the sinks. WarnOnce and ErrorOnce share one key set, so a key spent on a warning also silences
 * an error.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace lootline {

Log::Log() = default;

bool Log::WarnOnce(const std::string& key, const std::string& text) {
    if (!once_.insert(key).second) return false;
    Warn(text);
    return true;
}

bool Log::ErrorOnce(const std::string& key, const std::string& text) {
    if (!once_.insert(key).second) return false;
    Error(text);
    return true;
}

void Log::Write(LogLevel level, const std::string& text) {
    // Errors count here as well as warnings.
    if (level != LogLevel::Info) ++warnings_;
    // Dropping 500 at once keeps the costly shift rare; just after a trim only 501 lines remain.
    if (recent_.size() >= 1000) recent_.erase(recent_.begin(), recent_.begin() + 500);
    recent_.push_back(text);
    if (level == LogLevel::Info ? echoInfo_ : echoProblems_) {
        std::FILE* out = level == LogLevel::Info ? stdout : stderr;
        const char* tag = level == LogLevel::Info ? "" : (level == LogLevel::Warning ? "warning: " : "error: ");
        std::fprintf(out, "%s%s\n", tag, text.c_str());
    }
    sinks_.Call(level, text);
}

int Log::AddSink(Sink sink) { return sinks_.Add(std::move(sink)); }

void Log::RemoveSink(int id) { sinks_.Remove(id); }

void Log::SetEcho(bool infoToStdout, bool problemsToStderr) {
    echoInfo_ = infoToStdout;
    echoProblems_ = problemsToStderr;
}

}  // namespace lootline
