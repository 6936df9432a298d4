#include "engine/platform/RenderScale.h"

#include <gtest/gtest.h>

#include <limits>

namespace lootline {
namespace {

void Feed(RenderScale& s, int frames, double seconds) {
    for (int i = 0; i < frames; ++i) s.AddFrame(seconds);
}

TEST(RenderScale, HoldsTheDeviceRatioToTheMostAndNeverRaisesIt) {
    const RenderScale s;
    EXPECT_DOUBLE_EQ(s.Ratio(3), 2);
    EXPECT_DOUBLE_EQ(s.Ratio(1.5), 1.5);
    EXPECT_DOUBLE_EQ(s.Ratio(0.75), 0.75);
}

TEST(RenderScale, StepsDownWhileFramesRunLongAndStopsAtOne) {
    RenderScale s;
    Feed(s, 19, 0.1);
    EXPECT_DOUBLE_EQ(s.Ratio(3), 2) << "a window of frames first";
    Feed(s, 1, 0.1);
    EXPECT_DOUBLE_EQ(s.Ratio(3), 1.75);
    Feed(s, 19, 0.1);
    EXPECT_DOUBLE_EQ(s.Ratio(3), 1.75) << "a window of frames between two steps";
    Feed(s, 200, 0.1);
    EXPECT_DOUBLE_EQ(s.Ratio(3), 1);
    EXPECT_DOUBLE_EQ(s.Ratio(1.5), 1);
}

TEST(RenderScale, SlowFramesUnderTheMedianMoveNothingAndFastFramesStepBackUp) {
    RenderScale s;
    for (int i = 0; i < 100; ++i) s.AddFrame(i % 3 == 0 ? 0.5 : 1.0 / 60);  // a third of them slow
    EXPECT_DOUBLE_EQ(s.Ratio(3), 2);
    Feed(s, 40, 0.1);
    Feed(s, 20, 0.025);  // the slow frames leave the window
    const double lowered = s.Ratio(3);
    EXPECT_LT(lowered, 2);
    EXPECT_GT(lowered, 1);
    Feed(s, 100, 0.025);  // under the budget but not well under: held
    EXPECT_DOUBLE_EQ(s.Ratio(3), lowered);
    Feed(s, 200, 1.0 / 120);
    EXPECT_DOUBLE_EQ(s.Ratio(3), 2);
}

TEST(RenderScale, IgnoresTimesThatAreNotTimes) {
    RenderScale s;
    Feed(s, 100, -1);
    s.AddFrame(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(s.Ratio(3), 2);
}

}  // namespace
}  // namespace lootline
