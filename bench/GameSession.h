// The game set up as the program sets it up, for a benchmark: a failure skips the benchmark with
// its message (and answers null), and the log keeps quiet.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "app/Setup.h"

namespace lootline {

inline std::unique_ptr<Session> GameSession(benchmark::State& state, const RunOptions& o) {
    Result<std::unique_ptr<Session>> setUp = SetUpRun(o);
    if (!setUp) {
        state.SkipWithError(setUp.Error().Message().c_str());
        return nullptr;
    }
    (*setUp)->scene->GetLog().SetEcho(false, false);
    return std::move(*setUp);
}

}  // namespace lootline
