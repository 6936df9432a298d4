// The trace: JSON Lines, one object per line with at least "frame", "t" and "event", so that a run
// can be checked from outside. Writes are cheap no-ops while no file is open and nothing listens.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/CallbackList.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/Problem.h"

namespace lootline {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Starts writing lines to `path`; a Problem when the file cannot be created.
    Result<void> Open(const std::string& path);
    // Ends the file. A Problem when any line was not written in full or the close failed (a full
    // disk): the run's output is lost, and the caller says so.
    Result<void> Close();
    void SetClock(const FrameClock* clock) { clock_ = clock; }

    // Keeps every written line in memory too (tests).
    void Capture(bool on) { capture_ = on; }
    const std::vector<Json>& Captured() const { return captured_; }
    std::vector<std::string> CapturedEvents() const;

    bool Enabled() const { return file_ != nullptr || capture_ || !listeners_.Empty(); }
    // `fields` is an object; "frame", "t" and "event" are added in front.
    void Write(const std::string& event, const Json& fields = Json::object());

    // Periodic lines (positions and the like) are written every `frames` frames; 0, the default,
    // writes none. PeriodicDue() answers whether this frame is one of them.
    void SetPeriod(int frames) { period_ = frames > 0 ? frames : 0; }
    int Period() const { return period_; }
    bool PeriodicDue() const { return period_ > 0 && Enabled() && clock_ && clock_->frame % period_ == 0; }

    using Listener = std::function<void(const Json&)>;
    int AddListener(Listener l);
    void RemoveListener(int id);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int writeError_ = 0;  // errno of the first failed write of the open file
    const FrameClock* clock_ = nullptr;
    bool capture_ = false;
    int period_ = 0;
    std::vector<Json> captured_;
    CallbackList<const Json&> listeners_;
};

}  // namespace lootline
