// Cold start of the program on the game: `lootline --headless --frames 1`, a new process each time,
// wall time from the spawn to its exit (loading the libraries, the types, the game's scene, its
// templates, meshes and catalogues, the first level, one frame and the exit). Goal: <= 50 ms.
// The store is a file of its own, so the player's progress is not touched. The counter cpu_ms is
// the program's own CPU time (user and system) a start: on a loaded machine the wall time also
// holds the waits for a core.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/QuietChild.h"

namespace {

// Runs the program once with `args`, its output thrown away; the exit code, or -1. `cpuSeconds`
// gets the program's CPU time.
int RunOnce(const std::vector<std::string>& args, double& cpuSeconds) {
    const pid_t pid = lootline::StartQuietChild(args);
    if (pid < 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ColdStartOneFrame(benchmark::State& state) {
    const std::string store =
        (std::filesystem::temp_directory_path() / "lootline-bench-start-store.json").string();
    const std::vector<std::string> args = {LOOTLINE_PROGRAM, "--headless", "--frames", "1", "--store", store,
                                           "--assets", std::string(LOOTLINE_SOURCE_DIR) + "/assets"};
    // Once before the measure, so that the files are in the page cache as on a second start.
    double cpu = 0, cpuTotal = 0;
    if (RunOnce(args, cpu) != 0) {
        state.SkipWithError("the program did not run to its end (exit code not 0)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int code = RunOnce(args, cpu);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpuTotal += cpu;
        if (code != 0) {
            state.SkipWithError("the program did not run to its end (exit code not 0)");
            break;
        }
    }
    std::filesystem::remove(store);
    state.counters["cpu_ms"] = cpuTotal * 1000 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ColdStartOneFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
