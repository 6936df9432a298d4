// Checks for programmer misuse: a condition the calling code must make true, never something a
// file or the player can cause (those are Problems, engine/core/Problem.h).
//
//   if (!LOOTLINE_CHECK(index < size, "collider index out of range")) return nullptr;
//
// A failed check in the sanitizer build (LOOTLINE_SANITIZE) prints where it failed and aborts,
// so tests stop at the fault. In other builds it writes one line to stderr the first time that
// check fails (later failures of the same check are silent) and the expression answers false, so
// the caller takes its safe way out. The condition is evaluated exactly once in every build.
//
// Where no caller has a way out (reaching through an empty reference, the value of a failed
// Result), LOOTLINE_STOP reports the same way and aborts in every build: going on would read
// through a null or throw from deep inside the standard library.
//
//   LOOTLINE_STOP(target != nullptr, "-> on a Ref whose target is gone or none");
#pragma once

#include <atomic>

namespace lootline {

// Reports a failed check; aborts in the sanitizer build, else answers false. `reported` is the
// check's own flag, so that each check site writes at most once.
bool CheckFailed(const char* file, int line, const char* condition, const char* message,
                 std::atomic<bool>& reported);

// Reports a failed stop and aborts, in every build.
[[noreturn]] void StopFailed(const char* file, int line, const char* condition, const char* message);

}  // namespace lootline

#define LOOTLINE_CHECK(condition, message)                                                       \
    (static_cast<bool>(condition) ? true                                                         \
                                  : ::lootline::CheckFailed(__FILE__, __LINE__, #condition, message, \
                                                            []() -> std::atomic<bool>& {        \
                                                                static std::atomic<bool> once{false}; \
                                                                return once;                     \
                                                            }()))

#define LOOTLINE_STOP(condition, message)                                                        \
    (static_cast<bool>(condition) ? (void)0                                                      \
                                  : ::lootline::StopFailed(__FILE__, __LINE__, #condition, message))
