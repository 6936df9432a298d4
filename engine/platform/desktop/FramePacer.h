// Frame pacing without burning a core: frames start one period apart on a steady clock; the wait
// sleeps all but the last fraction of a millisecond (sleep overshoots by ~0.1 ms here, now and
// then by a millisecond) and yields the rest. A frame that runs late starts at once and the
// schedule catches up; one that runs more than a period late starts a fresh schedule instead of
// rushing out a burst of frames.
#pragma once

namespace lootline {

class FramePacer {
public:
    // How long before the due time sleeping stops and yielding takes over, in seconds.
    static constexpr double kSpinSeconds = 0.0004;

    // Seconds on the steady clock.
    static double Now();
    // When the next frame may start, given the time now and the period in seconds; advances the
    // schedule. A period of 0 or less answers `now` and forgets the schedule.
    double Schedule(double now, double period);
    // Waits until the steady clock reaches `due` (seconds).
    static void WaitUntil(double due);
    // One frame's wait at this many frames per second (0 or less: no wait).
    void Wait(int framesPerSecond);

private:
    double next_ = 0;
    bool running_ = false;
};

}  // namespace lootline
