/*
 * Collects per-frame measurements and turns them into text lines. Add sorts each frame time into a
 * histogram and sums the optional counts, each with its own number of frames, so that an average
 * covers only frames where the count was measured. Lines reads the percentiles back out of the
 * histogram through AtRank, which makes them approximate, while the worst time is kept separately
 * and exactly.
 */
#include "app/RunStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/resource.h>
#endif

namespace lootline {

namespace {

// The arguments are doubles, so a format may hold only floating-point conversions, at most four;
// whole counts are printed with %.0f. Arguments the format does not use are ignored.
std::string Printed(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

// The bucket number is the count of 0.5 % steps above 1 us. For 2 ms that is ln(2000) / ln(1.005),
// about 1523.98, so bucket 1523. Negative and zero times go to bucket 0 before the logarithm is
// taken.
size_t RunStats::BucketOf(double seconds) {
    if (!(seconds > kShortest)) return 0;  // NaN too
    const double at = std::log(seconds / kShortest) / std::log(kStep);
    return std::min(static_cast<size_t>(at), kBuckets - 1);
}

double RunStats::MiddleOf(size_t bucket) {
    // Half a step in the exponent gives the geometric middle; for bucket 1523 that is about 1.995
    // ms.
    return kShortest * std::pow(kStep, static_cast<double>(bucket) + 0.5);
}

// Adds up the buckets from the shortest until rank frames are covered. The cap at worst_ keeps a
// middle from exceeding the longest real frame: a single frame of 1 ms has a bucket middle near
// 1.0025 ms, and the answer is 1 ms.
double RunStats::AtRank(size_t rank) const {
    size_t seen = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        seen += counts_[b];
        // The last bucket holds everything longer: the worst stands for it.
        if (seen >= rank) return b + 1 == kBuckets ? worst_ : std::min(MiddleOf(b), worst_);
    }
    // Reached when the buckets hold fewer than rank frames, as can happen once one has stopped at
    // its limit.
    return worst_;
}

void RunStats::Add(double seconds, int drawCalls, int stateChanges, double overdraw) {
    ++frames_;
    uint32_t& count = counts_[BucketOf(seconds)];
    // Stops at the maximum, since wrapping to 0 would make the fullest bucket look empty.
    if (count < UINT32_MAX) ++count;
    if (seconds > worst_) worst_ = seconds;
    // Zero draw calls still count as a drawn frame; only a negative number means none.
    if (drawCalls >= 0) {
        draws_ += drawCalls;
        ++drawnFrames_;
    }
    if (stateChanges >= 0) {
        stateChanges_ += stateChanges;
        ++changeFrames_;
    }
    if (overdraw >= 0) {
        overdraw_ += overdraw;
        ++overdrawFrames_;
    }
}

std::vector<std::string> RunStats::Lines(double budgetSeconds) const {
    std::vector<std::string> lines;
    const double ms = 1000;
    if (frames_ == 0) {
        lines.emplace_back("stats: no frames");
    } else {
        const size_t n = frames_;
        // An odd count has one middle frame (rank 3 of 5); an even one averages two (ranks 2 and 3
        // of 4).
        const double median = n % 2 ? AtRank(n / 2 + 1) : (AtRank(n / 2) + AtRank(n / 2 + 1)) / 2;
        // Nearest rank: the smallest time that at least 99 % of the frames do not exceed.
        const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
        // For 150 frames, 148.5 rounds up to rank 149.
        const double p99 = AtRank(std::max<size_t>(rank, 1));
        lines.push_back(Printed("stats: %.0f frames, frame time median %.3f ms, 99th percentile %.3f ms, worst %.3f ms",
                                static_cast<double>(n), median * ms, p99 * ms, worst_ * ms));
        size_t over = 0;
        // Whole buckets are judged by their middle, so frames very close to the budget may fall on
        // either side.
        for (size_t b = 0; b < kBuckets; ++b) over += MiddleOf(b) > budgetSeconds ? counts_[b] : 0;
        lines.push_back(Printed("stats: %.0f frames over the budget of %.2f ms", static_cast<double>(over), budgetSeconds * ms));
    }
    if (drawnFrames_ > 0) {
        lines.push_back(Printed("stats: %.1f draws per frame (%.0f frames drawn)",
                                static_cast<double>(draws_) / static_cast<double>(drawnFrames_),
                                static_cast<double>(drawnFrames_)));
    } else {
        lines.emplace_back("stats: no frame drawn");
    }
    if (changeFrames_ > 0)
        lines.push_back(Printed("stats: %.1f state changes per frame",
                                static_cast<double>(stateChanges_) / static_cast<double>(changeFrames_)));
    if (overdrawFrames_ > 0)
        lines.push_back(Printed("stats: %.2f pixels shaded per screen pixel", overdraw_ / static_cast<double>(overdrawFrames_)));
    lines.push_back(Printed("stats: peak memory %.1f MB", static_cast<double>(PeakMemoryBytes()) / (1024.0 * 1024.0)));
    return lines;
}

int64_t RunStats::PeakMemoryBytes() {
#ifdef __EMSCRIPTEN__
    return static_cast<int64_t>(emscripten_get_heap_size());
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
#endif
}

}  // namespace lootline
