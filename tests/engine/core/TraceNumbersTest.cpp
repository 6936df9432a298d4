// The trace's numbers read the same in every build and on every platform: "t" is the frame count
// times the fixed frame time, and numbers that are not whole have at most six decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Trace.h"

using namespace lootline;

namespace {

TEST(TraceNumbers, RoundToSixDecimalsAndWriteNoMoreDigitsThanThat) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.6500000953674316, "2.65"},          // a float's 2.65
        {-2.6500000953674316, "-2.65"},
        {12.449999809265137, "12.45"},
        {0.008333333767950535, "0.008333"},
        {1.4901161193847656e-08, "0.0"},       // float noise of a zero: no exponent, no sign
        {-1e-9, "0.0"},
        {0.0000015, "0.000002"},               // half away from zero
        {-0.0000015, "-0.000002"},
        {1.0, "1.0"},                          // still a float to a reader
        {16.138488769531250, "16.138489"},
        {123456789.123456789, "123456789.123457"},
    };
    for (const Case& c : cases) {
        const Json rounded{{"v", TraceRound(c.value)}};
        EXPECT_EQ(TraceLineText(rounded), std::string("{\"v\":") + c.text + "}") << c.value;
    }
    // Large numbers and non-finite ones are left to the library as they are.
    EXPECT_EQ(TraceRound(1e12 + 0.25), 1e12 + 0.25);
    EXPECT_TRUE(std::isnan(TraceRound(std::numeric_limits<double>::quiet_NaN())));
    // Keys in order, whole numbers, strings, arrays and nested objects as JSON has them.
    const Json line{{"z", Json::array({0.5, 3, "a\"b"})}, {"a", Json{{"n", -4}, {"ok", true}, {"none", nullptr}}}};
    EXPECT_EQ(TraceLineText(line), R"({"a":{"n":-4,"none":null,"ok":true},"z":[0.5,3,"a\"b"]})");
}

TEST(TraceNumbers, TimeIsTheFrameCountTimesTheFrameTimeAndFieldsAreRounded) {
    FrameClock clock;
    Trace trace;
    trace.SetClock(&clock);
    trace.Capture(true);
    // The clock's time is a sum of single-precision frame times, which drifts in its last digits.
    clock.frame = 2700;
    clock.time = 22.500001173466444;
    trace.SetFrameTime(1.0 / 120.0);
    trace.Write(TraceEvent{"handPosition"}, Json{{"x", 2.6500000953674316f}, {"p", Json::array({1.4901161193847656e-08, 7})}});
    // A window's frames vary in length: the clock's own time, rounded.
    trace.SetFrameTime(0);
    trace.Write(TraceEvent{"later"});
    ASSERT_EQ(trace.Captured().size(), 2u);
    EXPECT_EQ(TraceLineText(trace.Captured()[0]), R"({"event":"handPosition","frame":2700,"p":[0.0,7],"t":22.5,"x":2.65})");
    EXPECT_EQ(trace.Captured()[1]["t"].get<double>(), 22.500001);
}

}  // namespace
