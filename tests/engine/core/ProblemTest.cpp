#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Check.h"
#include "engine/core/Problem.h"

using namespace lootline;

namespace {

TEST(Problem, MessageNamesWhereAndWhatWasExpectedLeavingOutEmptyParts) {
    struct Case {
        Problem p;
        const char* message;
    };
    const Case cases[] = {
        {{"levels/one.json", "/components/0/speed", "a number"}, "levels/one.json: /components/0/speed: expected a number"},
        {{"my.json", "line 3, column 9", "a value"}, "my.json: line 3, column 9: expected a value"},
        {{"out.jsonl", "", "a file that can be written"}, "out.jsonl: expected a file that can be written"},
        {{"", "", "a whole number"}, "expected a whole number"},
        {{"a.json", "/x", ""}, ""},  // no expectation: no problem
    };
    for (const Case& c : cases) EXPECT_EQ(c.p.Message(), c.message);
}

// Returns a plain int or a Problem and lets either convert to the Result: 8 gives 4, while 7 gives
// the problem.
Result<int> Half(int n) {
    if (n % 2) return Problem{"", "", "an even number (" + std::to_string(n) + " is odd)"};
    return n / 2;
}

TEST(Result, HoldsTheValueOrTheProblem) {
    const Result<int> good = Half(8);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 4);
    const Result<int> bad = Half(7);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Error().Message(), "expected an even number (7 is odd)");

    // A shared value is reached through the result as through the pointer.
    struct Named {
        std::string name;
    };
    const Result<std::shared_ptr<Named>> shared(std::make_shared<Named>(Named{"door"}));
    EXPECT_EQ(shared->name, "door");
    const Result<Named> plain(Named{"hinge"});
    EXPECT_EQ(plain->name, "hinge");

    // Move-only values come out by move.
    Result<std::unique_ptr<int>> owned(std::make_unique<int>(3));
    // Value is called on an rvalue, so the pointer can be moved out; a copy would not compile.
    std::unique_ptr<int> taken = std::move(owned).Value();
    EXPECT_EQ(*taken, 3);

    const Result<void> done;
    EXPECT_TRUE(done);
    const Result<void> failed(Problem{"shot.png", "", "a complete write (the disk is full)"});
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Error().file, "shot.png");
}

int evaluations = 0;
bool CountedFalse() {
    ++evaluations;
    return false;
}

// A stop has no safe way out for its caller: it aborts in the release build as well.
TEST(CheckDeathTest, AFailedStopAbortsInEveryBuild) {
    EXPECT_DEATH(LOOTLINE_STOP(1 + 1 == 3, "no way out"), "stopped: no way out");
    int runs = 0;
    LOOTLINE_STOP(++runs == 1, "arithmetic");
    EXPECT_EQ(runs, 1);  // a passing stop runs its condition once and goes on
    // Reading past a failed result would reach std::get and throw: it stops first.
    EXPECT_DEATH((void)Half(7).Value(), "stopped: the value of a failed Result");
    EXPECT_DEATH((void)*Half(7), "stopped: the value of a failed Result");
    EXPECT_DEATH((void)Half(8).Error(), "stopped: the problem of a good Result");
}

#if defined(LOOTLINE_SANITIZE)
TEST(CheckDeathTest, AFailedCheckAbortsInTheSanitizerBuild) {
    EXPECT_DEATH((void)LOOTLINE_CHECK(CountedFalse(), "index out of range"), "check failed: index out of range");
    EXPECT_TRUE(LOOTLINE_CHECK(1 + 1 == 2, "arithmetic"));
}
#else
TEST(Check, AFailedCheckLogsOnceAndAnswersFalse) {
    testing::internal::CaptureStderr();
    int failures = 0;
    for (int i = 0; i < 3; ++i)
        if (!LOOTLINE_CHECK(CountedFalse(), "index out of range")) ++failures;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(evaluations, 3);  // the condition runs once per check
    EXPECT_NE(err.find("check failed: index out of range"), std::string::npos) << err;
    EXPECT_EQ(err.find("check failed", err.find("check failed") + 1), std::string::npos) << "written more than once:\n" << err;
    EXPECT_TRUE(LOOTLINE_CHECK(1 + 1 == 2, "arithmetic"));
}
#endif

}  // namespace
