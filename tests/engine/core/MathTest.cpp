#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

using namespace lootline;

namespace {

void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Euler, KnownRotationsTurnForwardWhereExpected) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}},     // yaw right: down the corridor becomes +x
        {{0, 270, 0}, {-1, 0, 0}},
        {{0, 180, 0}, {0, 0, -1}},
        {{90, 0, 0}, {0, -1, 0}},    // pitch down
        {{0, 0, 90}, {0, 0, 1}},     // roll keeps forward
        {{30, 90, 0}, {0.866f, -0.5f, 0}},
    };
    for (const Case& c : cases) ExpectVec(QuatFromEuler(c.euler) * kForward, c.forward);
}

TEST(Euler, ZIsAppliedFirstThenXThenY) {
    const Quat q = QuatFromEuler({90, 90, 90});
    const Quat manual = glm::angleAxis(glm::radians(90.0f), kUp) * glm::angleAxis(glm::radians(90.0f), kRight) *
                        glm::angleAxis(glm::radians(90.0f), kForward);
    ExpectVec(q * kRight, manual * kRight);
    ExpectVec(q * kUp, manual * kUp);
}

TEST(Euler, ReadBackGivesTheSameRotationInZeroTo360) {
    const Vec3 cases[] = {{10, 20, 30}, {-10, 200, 5}, {45, 0, 0}, {0, -90, 0}, {80, 359, 1}, {0, 0, -45}};
    for (Vec3 e : cases) {
        const Vec3 back = EulerFromQuat(QuatFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_LT(AngleBetween(QuatFromEuler(back), QuatFromEuler(e)), 0.01f) << e.x << " " << e.y << " " << e.z;
    }
    const Vec3 yaw = EulerFromQuat(QuatFromEuler({0, -90, 0}));
    EXPECT_NEAR(yaw.y, 270, 1e-3);
}

TEST(VectorRules, NormaliseAndEquality) {
    ExpectVec(Normalized({3, 0, 4}), {0.6f, 0, 0.8f});
    EXPECT_EQ(Normalized({1e-7f, 0, 0}), Vec3(0));
    EXPECT_TRUE(PositionsEqual({1, 2, 3}, {1, 2, 3.000001f}));
    EXPECT_FALSE(PositionsEqual({1, 2, 3}, {1, 2, 3.0001f}));
}

TEST(LookRotation, FacesTheDirectionWithUpKept) {
    const Quat q = LookRotation({1, 0, 1});
    ExpectVec(q * kForward, Normalized({1, 0, 1}));
    EXPECT_NEAR((q * kUp).y, 1.0f, 1e-5);
    ExpectVec(LookRotation({0, 1, 0}) * kForward, {0, 1, 0});  // straight up still works
}

// Reading on from the last piece answers what a fresh search does (to float rounding), forwards,
// after a jump back, on a piece of no length, outside the keys and at times that are no number.
TEST(CurveTest, EvaluateFromAgreesWithEvaluate) {
    const Curve bumps({{0, 0, 0, 0}, {0.25f, 1, 2, -1}, {0.5f, -1, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 3, 3}});
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float times[] = {-1, 0, 0.1f, 0.25f, 0.3f, 0.5f, 0.7f, 1, 2, 0.2f, 0.6f, nan, 0.05f, inf, 0.99f, -inf, 0.3f};
    size_t piece = 0;
    for (float t : times) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(bumps.EvaluateFrom(t, piece), bumps.Evaluate(t), 1e-5);
    }
    size_t none = 0;
    EXPECT_EQ(Curve().EvaluateFrom(0.5f, none), 0);
}

// A run of times answers, bit for bit, what EvaluateFrom answers for each: growing runs across
// pieces, a piece of no length, the keys' own times, a wrap, a step back, outside the keys and a
// time that is not a number.
TEST(CurveTest, EvaluateRunAnswersEvaluateFromBitForBit) {
    const Curve bumps({{0, 0, 0, 0}, {0.25f, 1, 2, -1}, {0.5f, -1, 0, 0}, {0.5f, 2, 0, 0}, {1, 0, 3, 3}});
    std::vector<float> times;
    for (int i = 0; i <= 40; ++i) times.push_back(i / 40.0f);  // 0 .. 1, through every key
    const float odd[] = {-1, 0.3f, 0.3f, 0.1f, 2, 0.5f, std::nanf(""), 0.7f, 0.25f, 1};
    times.insert(times.end(), std::begin(odd), std::end(odd));
    for (int i = 0; i <= 20; ++i) times.push_back(0.6f + i / 50.0f);  // grows past the end
    for (const Curve& curve : {bumps, Curve::EaseInOut(-1, 1), Curve::Constant(3), Curve()}) {
        std::vector<float> run(times.size());
        curve.EvaluateRun(times.data(), run.data(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "time " << times[i]);
            size_t piece = 0;
            const float one = curve.Keys().size() == 1 && std::isnan(times[i]) ? curve.Keys()[0].value
                                                                               : curve.EvaluateFrom(times[i], piece);
            if (std::isnan(one)) {
                EXPECT_TRUE(std::isnan(run[i]));
            } else {
                EXPECT_EQ(run[i], one);
            }
        }
    }
}

TEST(CurveTest, HermiteBetweenKeysAndHoldsOutside) {
    const Curve linear = Curve::Linear();
    EXPECT_FLOAT_EQ(linear.Evaluate(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(linear.Evaluate(2), 1);
    const Curve ease = Curve::EaseInOut();
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
    const Curve bump({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
    EXPECT_FLOAT_EQ(bump.Evaluate(0.5f), 1);
    EXPECT_NEAR(bump.Evaluate(0.25f), 0.5f, 1e-6);
    EXPECT_EQ(Curve().Evaluate(0.3f), 0);
    // Times that are no number clamp to an end, never past the last key.
    const Curve ramp({{0, 2, 0, 0}, {1, 5, 0, 0}});
    EXPECT_EQ(ramp.Evaluate(std::numeric_limits<float>::quiet_NaN()), 2);
    EXPECT_EQ(ramp.Evaluate(std::numeric_limits<float>::infinity()), 5);
    EXPECT_EQ(ramp.Evaluate(-std::numeric_limits<float>::infinity()), 2);
}

TEST(RandomTest, SeededRunsRepeatAndRangesHold) {
    Random a(42), b(42);
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        const int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
        sawMin = sawMin || x == 0;
        sawMax = sawMax || x == 2;
        const float f = a.Range(-1.0f, 1.0f);
        EXPECT_EQ(f, b.Range(-1.0f, 1.0f));
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    EXPECT_EQ(a.Range(5, 5), 5);
}

}  // namespace
