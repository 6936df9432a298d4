#include "engine/platform/RenderScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace lootline {
namespace {

constexpr double kBudget = 1.0 / 48;

void Feed(RenderScale& s, int frames, double seconds) {
    for (int i = 0; i < frames; ++i) s.AddFrame(seconds);
}

// A device whose frame time follows the ratio: each frame takes `cost(ratio)`.
struct Simulated {
    RenderScale scale;
    std::function<double(double)> cost;
    int changes = 0;
    // Plays `seconds` of frames; answers the changes of the ratio in that time.
    int Play(double seconds) {
        int changed = 0;
        for (double t = 0; t < seconds;) {
            const double before = scale.Ratio();
            const double dt = cost(before);
            scale.AddFrame(dt);
            t += dt;
            if (scale.Ratio() != before) ++changed;
        }
        changes += changed;
        return changed;
    }
};

TEST(RenderScale, HoldsTheDeviceRatioBetweenItsBounds) {
    struct Case { double device, first, lowest; };
    for (const Case& c : {Case{3, 2, 0.5}, Case{2, 2, 0.5}, Case{1.5, 1.5, 0.5}, Case{1, 1, 0.5}, Case{0.4, 0.4, 0.4}}) {
        SCOPED_TRACE(c.device);
        RenderScale s;
        s.SetDeviceRatio(c.device);
        EXPECT_DOUBLE_EQ(s.Ratio(), c.first);
        EXPECT_DOUBLE_EQ(s.HeldRatio(), c.first);
        Feed(s, 1000, 0.4);  // far too slow for any ratio
        EXPECT_DOUBLE_EQ(s.Ratio(), c.lowest);
        Feed(s, 5000, 1.0 / 120);  // and then fast for long: back up, never past the held ratio
        EXPECT_DOUBLE_EQ(s.Ratio(), c.first);
    }
}

TEST(RenderScale, StepsDownByTheSquareRootOfTheOverrunWithinItsSteps) {
    struct Case { double frame, ratio; };
    // At 1.5 budgets: 2 * sqrt(1 / 1.5) * 0.95; far over: the largest step (0.6); a little over:
    // the smallest (0.92).
    for (const Case& c : {Case{1.5 * kBudget, 2 * std::sqrt(1 / 1.5) * 0.95}, Case{10 * kBudget, 1.2},
                          Case{1.01 * kBudget, 1.84}}) {
        SCOPED_TRACE(c.frame);
        RenderScale s;
        s.SetDeviceRatio(3);
        Feed(s, 9, c.frame);
        EXPECT_DOUBLE_EQ(s.Ratio(), 2) << "a window of frames first";
        Feed(s, 1, c.frame);
        EXPECT_NEAR(s.Ratio(), c.ratio, 1e-9);
        Feed(s, 9, c.frame);
        EXPECT_NEAR(s.Ratio(), c.ratio, 1e-9) << "the window starts afresh after a step";
    }
}

TEST(RenderScale, AMinorityOfSlowFramesAndTheBandBetweenTheThresholdsMoveNothing) {
    RenderScale s;
    s.SetDeviceRatio(2);
    for (int i = 0; i < 300; ++i) s.AddFrame(i % 3 == 0 ? 0.3 : 1.0 / 60);  // a third of them slow
    EXPECT_DOUBLE_EQ(s.Ratio(), 2);
    Feed(s, 10, 1.0 / 60);  // the slow ones leave the window
    Feed(s, 10, 0.05);
    const double lowered = s.Ratio();
    EXPECT_NEAR(lowered, 2 * std::sqrt(kBudget / 0.05) * 0.95, 1e-9);
    ASSERT_LT(lowered, 2);
    Feed(s, 2000, 0.92 * kBudget);  // under the budget but not well under: held
    EXPECT_DOUBLE_EQ(s.Ratio(), lowered);
    // Fast, but broken by one in-band stretch before the wait is over: the wait starts again.
    Feed(s, 10 + 60, 1.0 / 60);  // the window, then one second
    Feed(s, 10, 0.92 * kBudget);
    Feed(s, 60, 1.0 / 60);
    EXPECT_DOUBLE_EQ(s.Ratio(), lowered);
    Feed(s, 70, 1.0 / 60);  // two seconds in a row
    EXPECT_NEAR(s.Ratio(), lowered * 1.12, 1e-9);
}

TEST(RenderScale, SettlesOnADeviceWhoseCostGrowsWithThePixels) {
    // 4 ms a frame plus 12 ms per square pixel ratio, never faster than a 60 Hz display: 52 ms at
    // a ratio of 2; the budget is met up to a ratio of about 1.23.
    Simulated d{RenderScale{}, [](double r) { return std::max(1.0 / 60, 0.004 + 0.012 * r * r); }};
    d.scale.SetDeviceRatio(3);
    d.Play(3);
    EXPECT_LE(d.cost(d.scale.Ratio()), kBudget) << "within three seconds, at ratio " << d.scale.Ratio();
    d.Play(60);
    const double settled = d.scale.Ratio();
    EXPECT_EQ(d.Play(120), 0) << "holds once settled";
    EXPECT_LE(d.cost(settled), kBudget);
    EXPECT_GT(settled, 1.0) << "and does not give away more than it must";
}

TEST(RenderScale, ARaiseThatOverrunsIsUndoneAndTheNextWaitsTwiceAsLong) {
    // A cliff: fast up to a ratio of 1, twice the budget above it.
    Simulated d{RenderScale{}, [](double r) { return r <= 1.0 ? 1.0 / 60 : 2 * kBudget; }};
    d.scale.SetDeviceRatio(2);
    d.Play(10);
    EXPECT_LE(d.scale.Ratio(), 1.0);
    d.Play(190);
    const int raises = d.scale.Raisings();
    EXPECT_GE(raises, 3) << "it tries now and then";
    // Without backing off it would try every two seconds; the waits double up to 32 s.
    d.Play(65);
    EXPECT_LE(d.scale.Raisings() - raises, 2);
    EXPECT_EQ(d.scale.Lowerings() - 2, d.scale.Raisings()) << "each try undone (after two steps down from 2)";
    EXPECT_LE(d.scale.Ratio(), 1.0);
}

TEST(RenderScale, IgnoresTimesThatAreNotFrameTimesAndRatiosThatAreNotRatios) {
    RenderScale s;
    s.SetDeviceRatio(3);
    Feed(s, 100, -1);
    Feed(s, 100, 0.6);  // a hidden tab or a stall, not drawing
    s.AddFrame(std::numeric_limits<double>::quiet_NaN());
    s.AddFrame(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(s.Ratio(), 2);
    for (double r : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) s.SetDeviceRatio(r);
    EXPECT_DOUBLE_EQ(s.HeldRatio(), 2);
}

TEST(RenderScale, AnotherDeviceRatioKeepsTheLoweredPlace) {
    RenderScale s;
    s.SetDeviceRatio(2);
    Feed(s, 10, 10 * kBudget);
    ASSERT_DOUBLE_EQ(s.Ratio(), 1.2);
    s.SetDeviceRatio(1);  // the window moved to a screen of ratio 1
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.6);
    s.SetDeviceRatio(1.5);
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.9);
}

}  // namespace
}  // namespace lootline
