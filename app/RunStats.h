// Frame statistics of a run (--stats, and the web page's lootline.stats()): each frame's time and
// draw calls, summed up at the end as a few lines of text.
//
// A frame's time is its work: input, the step, drawing and presenting, without the wait that
// paces frames (that wait only fills the budget). The budget is one period of the frame rate the
// run holds (120 a second when uncapped, the game's rate). Draws are averaged over drawn frames.
//
// Times go into a histogram of fixed size (about 15 KB), so a run of any length costs the same
// memory: buckets 0.5 % wide from 1 us to 100 s. The median and the 99th percentile are the middle
// of their bucket (within 0.25 %), the worst is exact, and a frame counts over the budget when its
// bucket's middle is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lootline {

class RunStats {
public:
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
    static constexpr double kShortest = 1e-6;  // s: the first bucket's lower edge
    static constexpr double kStep = 1.005;     // each bucket's upper edge over its lower
    static constexpr size_t kBuckets = 3694;   // up to 100 s; longer frames go in the last
    static size_t BucketOf(double seconds);
    static double MiddleOf(size_t bucket);
    // The time of the frame at 1-based rank `rank` in time order (a bucket's middle).
    double AtRank(size_t rank) const;

    size_t frames_ = 0;
    std::array<uint32_t, kBuckets> counts_{};
    double worst_ = 0;
    int64_t draws_ = 0;
    int64_t drawnFrames_ = 0;
    int64_t stateChanges_ = 0, changeFrames_ = 0;
    double overdraw_ = 0;
    int64_t overdrawFrames_ = 0;
};

}  // namespace lootline
