// Writers run in a child process, for the tests of files that must survive a kill or a full disk.
//
// KillDuringWrites: `rounds` times, a child runs `writeForever`, which writes in a loop and calls
// `started` once its first write is done; it is killed with SIGKILL a random moment later and
// `check(round)` looks at what it left on disk. WriteWithSizeLimit: runs `write` in a child whose
// files may not grow past `limitBytes` (SIGXFSZ ignored, so a write past it fails with EFBIG, as
// on a full disk) and answers the child's exit code (the value `write` answered), or -1.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

namespace lootline {

inline void KillDuringWrites(int rounds, uint32_t seed, int maxDelayMicros,
                             const std::function<void(const std::function<void()>& started)>& writeForever,
                             const std::function<void(int round)>& check) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, maxDelayMicros);
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            alarm(20);  // never outlives a parent that failed to kill it
            writeForever([&] {
                const char byte = 1;
                if (write(ready[1], &byte, 1) != 1) _exit(4);
            });
            _exit(3);  // the writer gave up: the parent sees no SIGKILL
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "round " << round;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
        check(round);
        if (testing::Test::HasFatalFailure()) return;
    }
}

inline int WriteWithSizeLimit(rlim_t limitBytes, const std::function<int()>& write) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(20);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        _exit(write());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace lootline
