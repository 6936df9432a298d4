// Frame statistics of a run (--stats, and the web page's lootline.stats()): each frame's time and
// draw calls, summed up at the end as a few lines of text.
//
// A frame's time is its work: input, the step, drawing and presenting, without the wait that
// paces frames (that wait only fills the budget). The budget is one period of the frame rate the
// run holds (120 a second when uncapped, the game's rate). Draws are averaged over drawn frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lootline {

class RunStats {
public:
    // keepTimes: every frame's time is kept for the median and percentiles (8 bytes a frame, so a
    // run of hours or a long series of rounds grows by it); without, frames are only counted.
    explicit RunStats(bool keepTimes = true) : keepTimes_(keepTimes) {}

    // One frame of `seconds`; drawCalls < 0: nothing was drawn. The renderer's state changes and
    // pixels shaded per screen pixel, where counted (< 0: not).
    void Add(double seconds, int drawCalls, int stateChanges = -1, double overdraw = -1);

    size_t Frames() const { return frames_; }
    // "stats: ..." lines: frame time (median, 99th percentile, worst), frames over the budget (a
    // frame longer than budgetSeconds), draws per frame, peak memory.
    std::vector<std::string> Lines(double budgetSeconds) const;
    // The budget for a frame rate: one period (120 a second for 0 or less).
    static double BudgetFor(int framesPerSecond) { return 1.0 / (framesPerSecond > 0 ? framesPerSecond : 120); }

    // The process's peak memory in bytes (max RSS; on the web the heap, which only grows); 0 when
    // unknown.
    static int64_t PeakMemoryBytes();

private:
    bool keepTimes_;
    size_t frames_ = 0;
    std::vector<double> times_;
    int64_t draws_ = 0;
    int64_t drawnFrames_ = 0;
    int64_t stateChanges_ = 0, changeFrames_ = 0;
    double overdraw_ = 0;
    int64_t overdrawFrames_ = 0;
};

}  // namespace lootline
