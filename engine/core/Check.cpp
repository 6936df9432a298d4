/*
 * Both reporters write the place, message and condition text to stderr; the stop then aborts,
 * while the check aborts or answers false depending on the build.
 */
#include "engine/core/Check.h"

#include <cstdio>
#include <cstdlib>

namespace lootline {

bool CheckFailed(const char* file, int line, const char* condition, const char* message,
                 std::atomic<bool>& reported) {
#if defined(LOOTLINE_SANITIZE)
    (void)reported;
    std::fprintf(stderr, "lootline: %s:%d: check failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
#else
    // exchange returns the old flag, so when several threads fail here together one prints.
    if (!reported.exchange(true))
        std::fprintf(stderr, "lootline: %s:%d: check failed: %s (%s)\n", file, line, message, condition);
    return false;
#endif
}

void StopFailed(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "lootline: %s:%d: stopped: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace lootline
