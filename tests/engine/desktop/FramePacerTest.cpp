// The pacing schedule, with time passed in.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/desktop/FramePacer.h"

namespace lootline {
namespace {

TEST(FramePacer, FramesStartOnePeriodApartCatchUpAfterALateOneAndStartAfreshAfterAStall) {
    const double p = 1.0 / 120;
    struct Case {
        const char* name;
        std::vector<double> nows;  // when each frame finished its work and asked to wait
        std::vector<double> dues;  // when each may start
    };
    const std::vector<Case> cases = {
        {"steady work shorter than a period", {0, 0.002, p + 0.003, 2 * p + 0.001}, {0, p, 2 * p, 3 * p}},
        // Late by less than a period: the next frame starts at once, the one after is back on the beat.
        {"one late frame", {0, 0.002, p + 0.012, 0.021}, {0, p, p + 0.012, 3 * p}},
        {"a late frame catches up on the beat", {0, p + 0.004, p + 0.005}, {0, p + 0.004, 2 * p}},
        // A stall of seconds (a breakpoint, a dragged window): no burst of catch-up frames.
        {"a stall", {0, 0.001, 2.0, 2.001}, {0, p, 2.0, 2.0 + p}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer;
        for (size_t i = 0; i < c.nows.size(); ++i) EXPECT_NEAR(pacer.Schedule(c.nows[i], p), c.dues[i], 1e-9) << i;
    }
}

TEST(FramePacer, NoTargetMeansNoWaitAndAFreshScheduleLater) {
    const double p = 0.01;
    FramePacer pacer;
    EXPECT_DOUBLE_EQ(pacer.Schedule(0, p), 0);
    EXPECT_DOUBLE_EQ(pacer.Schedule(0.001, 0), 0.001);
    EXPECT_DOUBLE_EQ(pacer.Schedule(0.002, -1), 0.002);
    // Pacing again starts from the present, not from the old beat.
    EXPECT_DOUBLE_EQ(pacer.Schedule(0.0025, p), 0.0025);
    EXPECT_DOUBLE_EQ(pacer.Schedule(0.003, p), 0.0125);
}

TEST(FramePacer, WaitingEndsNoEarlierThanDue) {
    const double due = FramePacer::Now() + 0.003;
    FramePacer::WaitUntil(due);
    EXPECT_GE(FramePacer::Now(), due);
}

}  // namespace
}  // namespace lootline
