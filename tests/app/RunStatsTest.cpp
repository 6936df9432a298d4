// Frame statistics: the figures --stats and the web page print, from a histogram of fixed size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/RunStats.h"

namespace lootline {
namespace {

struct Figures {
    double frames = 0, median = 0, p99 = 0, worst = 0, over = 0;
};

Figures Read(const RunStats& stats, double budget) {
    Figures f;
    const std::vector<std::string> lines = stats.Lines(budget);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return f;
    EXPECT_EQ(std::sscanf(lines[0].c_str(), "stats: %lf frames, frame time median %lf ms, 99th percentile %lf ms, worst %lf ms",
                          &f.frames, &f.median, &f.p99, &f.worst),
              4)
        << lines[0];
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "stats: %lf frames over", &f.over), 1) << lines[1];
    return f;
}

TEST(RunStats, MedianPercentileWorstAndFramesOverBudgetFollowTheTimes) {
    struct Case {
        const char* what;
        std::vector<double> ms;  // frame times
        Figures expected;        // in ms; over: frames over 8.33 ms
    };
    std::vector<double> ramp;  // 0.1 ms to 100 ms in steps of 0.1
    for (int i = 1; i <= 1000; ++i) ramp.push_back(i * 0.1);
    const std::vector<Case> cases = {
        {"a ramp", ramp, {1000, 50.05, 99.0, 100.0, 917}},
        {"one frame", {5.0}, {1, 5.0, 5.0, 5.0, 0}},
        {"two frames: the median between them", {2.0, 4.0}, {2, 3.0, 4.0, 4.0, 0}},
        {"one long frame among short ones", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1000000}, {10, 1, 1000000, 1000000, 1}},
        {"nothing and less than nothing", {0, -3, 0}, {3, 0.000001, 0.000001, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunStats stats;
        for (double ms : c.ms) stats.Add(ms / 1000, -1);
        const Figures f = Read(stats, 1.0 / 120);
        EXPECT_EQ(f.frames, c.expected.frames);
        // A bucket's middle is within a quarter of a per cent of every time in it; the printout
        // rounds to a microsecond.
        for (auto [got, want] : {std::pair{f.median, c.expected.median}, std::pair{f.p99, c.expected.p99}})
            EXPECT_NEAR(got, want, want * 0.0026 + 0.0011);
        EXPECT_NEAR(f.worst, c.expected.worst, 0.0006);
        EXPECT_EQ(f.over, c.expected.over);
    }
}

// A frame whose time is not a number still counts, and moves no figure.
TEST(RunStats, ANotANumberTimeIsCountedWithoutSpoilingTheFigures) {
    RunStats stats;
    stats.Add(0.004, 3);
    stats.Add(std::numeric_limits<double>::quiet_NaN(), 3);
    stats.Add(0.004, 3);
    const Figures f = Read(stats, 1.0 / 120);
    EXPECT_EQ(f.frames, 3);
    EXPECT_NEAR(f.worst, 4, 0.001);
    EXPECT_EQ(f.over, 0);
    EXPECT_EQ(RunStats().Lines(1.0 / 120).front(), "stats: no frames");
}

}  // namespace
}  // namespace lootline
