// The trace: JSON Lines, one object per line with at least "frame", "t" and "event", so that a run
// can be checked from outside. Writes are cheap no-ops while no file is open and nothing listens.
//
// Numbers are written so that two runs of one round compare as text, across builds and platforms:
// "t" is the frame count times the run's fixed frame time, and every number that is not whole is
// rounded to kTraceDecimals decimals (t to the microsecond, positions to the micrometre), written
// without trailing zeros ("x":2.65, not 2.6500000953674316).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/CallbackList.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/Problem.h"
#include "engine/core/TraceEvent.h"

namespace lootline {

inline constexpr int kTraceDecimals = 6;

// `v` rounded to kTraceDecimals decimals (half away from zero); -0 becomes 0. Numbers of a
// billion or more, and infinities and NaN, stay as they are.
double TraceRound(double v);
// A trace line as its text: keys in order, numbers as above, without a line end.
std::string TraceLineText(const Json& line);

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Starts writing lines to `path`; a Problem when the file cannot be created.
    Result<void> Open(const std::string& path);
    // Ends the file. A Problem when any line was not written in full or the close failed (a full
    // disk, a file size limit): the run's output is lost, a regular file cut short is removed,
    // and the caller says so.
    Result<void> Close();
    void SetClock(const FrameClock* clock) { clock_ = clock; }
    // The run's fixed frame time in seconds (headless runs and replays): "t" is the frame count
    // times it. 0, the default, takes "t" from the clock (a window's frames vary in length).
    void SetFrameTime(double seconds) { frameTime_ = seconds > 0 ? seconds : 0; }

    // Keeps every written line in memory too (tests).
    void Capture(bool on) { capture_ = on; }
    const std::vector<Json>& Captured() const { return captured_; }
    std::vector<std::string> CapturedEvents() const;

    bool Enabled() const { return file_ != nullptr || capture_ || !listeners_.Empty(); }
    // `fields` is an object; "frame", "t" and "event" (the event's name) are added in front.
    void Write(TraceEvent event, const Json& fields = Json::object());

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
    bool regular_ = false;  // the open file is a regular one (not /dev/null or /dev/full)
    int writeError_ = 0;  // errno of the first failed write of the open file
    const FrameClock* clock_ = nullptr;
    double frameTime_ = 0;
    bool capture_ = false;
    int period_ = 0;
    std::vector<Json> captured_;
    CallbackList<const Json&> listeners_;
};

}  // namespace lootline
