// A call that is misuse fails a LOOTLINE_CHECK: in the sanitizer build it must stop the program
// with the check's message (a death test, run in a child process); in other builds it runs here,
// logs once and takes its safe way out. Either way this process is left as it was, so what the
// test asserts after it (nothing changed, the neutral answer) holds in both builds.
//
//   EXPECT_MISUSE(world.Remove(stale), "a body id of another world");
//   EXPECT_EQ(world.Count(), 1u);
//
// A check with no safe way out (a reference that must be there) is tested in the sanitizer build
// only: kMisuseStops says whether this build stops at a failed check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#if defined(LOOTLINE_SANITIZE)
inline constexpr bool kMisuseStops = true;
#define EXPECT_MISUSE(statement, message) EXPECT_DEATH(statement, std::string("check failed: ") + (message))
#else
inline constexpr bool kMisuseStops = false;
#define EXPECT_MISUSE(statement, message) \
    do {                                  \
        statement;                        \
    } while (0)
#endif
