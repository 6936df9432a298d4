/*
 * Wait reads the clock, asks Schedule for the due time and blocks in WaitUntil only when that time
 * lies ahead; next_ carries the following frame's planned start between calls.
 */
#include "engine/platform/desktop/FramePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lootline {

double FramePacer::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double FramePacer::Schedule(double now, double period) {
    if (period <= 0) {
        running_ = false;
        return now;
    }
    if (!running_ || now > next_ + period) {
        running_ = true;
        next_ = now;
    }
    const double due = std::max(next_, now);
    // Advances from the planned time, not from now: with a 10 ms period, a frame 3 ms late leaves
    // the next one due in 7 ms.
    next_ += period;
    return due;
}

void FramePacer::WaitUntil(double due) {
    const double sleepUntil = due - kSpinSeconds;
    if (Now() < sleepUntil) std::this_thread::sleep_for(std::chrono::duration<double>(sleepUntil - Now()));
    while (Now() < due) std::this_thread::yield();
}

void FramePacer::Wait(int framesPerSecond) {
    const double period = framesPerSecond > 0 ? 1.0 / framesPerSecond : 0.0;
    const double now = Now();
    const double due = Schedule(now, period);
    if (due > now) WaitUntil(due);
}

}  // namespace lootline
