// Log lines of the runtime and the game. The caller supplies the log (every scene has one), so
// tests can read what was written. Sinks receive each line; by default warnings and errors go to
// stderr.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/CallbackList.h"

namespace lootline {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    Log();
    void Info(const std::string& text) { Write(LogLevel::Info, text); }
    void Warn(const std::string& text) { Write(LogLevel::Warning, text); }
    void Error(const std::string& text) { Write(LogLevel::Error, text); }
    // A warning written once per key for the life of this log; answers whether it was written.
    bool WarnOnce(const std::string& key, const std::string& text);
    // The same for an error.
    bool ErrorOnce(const std::string& key, const std::string& text);
    void Write(LogLevel level, const std::string& text);

    int AddSink(Sink sink);
    void RemoveSink(int id);
    // Whether info lines are echoed to stdout (warnings and errors always go to stderr).
    void SetEcho(bool infoToStdout, bool problemsToStderr = true);

    // Every line written so far, for tests and summaries (the last 1000).
    const std::vector<std::string>& Recent() const { return recent_; }
    int Warnings() const { return warnings_; }

private:
    CallbackList<LogLevel, const std::string&> sinks_;
    std::set<std::string> once_;
    std::vector<std::string> recent_;
    int warnings_ = 0;
    bool echoInfo_ = false;
    bool echoProblems_ = true;
};

}  // namespace lootline
