// A generated level of the longest kind (the difficulty table's last row) laid out, baked (its
// template, and the navigation of each proof round's scene) and proven by the bot in the default
// style, from its seed to the proven level: the CPU time of each of 1,000 seeds (1, 2, ...), as a
// player's device spends it before "Next level". The figures are the median and the 99th
// percentile over the seeds; `replaced` counts the seeds of their chains that failed and were
// replaced (their proofs are in the time). The proof runs as the page runs it, in slices of 4 ms
// (LevelProof::Advance(0) a unit at a time, as game/modes/PlayModes.cpp cuts them): `worstUnit_ms` is
// the longest unit of work (by the wall clock, as the page times them) and `worstSlice_ms` the longest slice after the first seed's (whose
// slices also load the scene, its fonts and the table once: `firstSeedSlice_ms`). A slice starts
// no unit that would carry it past 4 ms by the last unit's cost or the guess of the next one's
// (LevelProof::NextUnitSeconds), so only a unit costlier than its kind's recent ones overruns.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/assets/AssetRoot.h"
#include "engine/assets/Assets.h"
#include "game/Register.h"
#include "game/generate/DifficultyCurve.h"
#include "game/generate/LevelProof.h"

namespace {

using namespace lootline;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ProveLongestLevel(benchmark::State& state) {
    RegisterEngineAndGameTypes();
    const std::string assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    SetAssetRoot(assets);
    AssetDatabase db(assets);
    Result<std::shared_ptr<DifficultyCurve>> curve = db.Load<DifficultyCurve>(kDifficultyCurvePath);
    if (!curve) {
        state.SkipWithError(curve.Error().Message().c_str());
        return;
    }
    const int step = (*curve)->steps.back().step;
    const auto seeds = static_cast<uint32_t>(state.range(0));
    std::vector<double> ms;
    int64_t replaced = 0;
    double worstSlice = 0, worstUnit = 0, firstSlice = 0;
    for (auto _ : state) {
        ms.clear();
        replaced = 0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            // In the page's slices of 4 ms, cut as the page cuts them (game/modes/PlayModes.cpp):
            // one unit at a time, and no further unit once the last one's cost would carry the
            // slice past 4 ms. The longest unit and the longest slice are counters of their own.
            LevelProof proof(db, seed, step, InputType::Runner);
            double total = 0;
            for (bool done = false; !done;) {
                const double began = ThreadCpuSeconds();
                double unit = 0, slice = 0;
                // The units by the wall clock, as the page times them (cheap to read, unlike the
                // thread's CPU clock, which would add to the figures); the slices by CPU.
                const auto wallBegan = std::chrono::steady_clock::now();
                do {
                    const auto at = std::chrono::steady_clock::now();
                    done = proof.Advance(0);
                    const auto after = std::chrono::steady_clock::now();
                    unit = std::chrono::duration<double>(after - at).count();
                    slice = std::chrono::duration<double>(after - wallBegan).count();
                    if (seed != 1) worstUnit = std::max(worstUnit, unit * 1e3);
                } while (!done && slice + std::max(unit, proof.NextUnitSeconds()) <= 0.004);
                slice = ThreadCpuSeconds() - began;
                total += slice;
                // The first seed's slices also load the scene, its fonts and the table, once.
                (seed == 1 ? firstSlice : worstSlice) = std::max(seed == 1 ? firstSlice : worstSlice, slice * 1e3);
            }
            ms.push_back(total * 1e3);
            Result<ProvenLevel> proven = proof.Take();
            if (!proven) {
                state.SkipWithError(proven.Error().Message().c_str());
                return;
            }
            replaced += proven->replaced;
        }
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["replaced"] = static_cast<double>(replaced);
    state.counters["worstSlice_ms"] = worstSlice;
    state.counters["worstUnit_ms"] = worstUnit;
    state.counters["firstSeedSlice_ms"] = firstSlice;
    state.counters["step"] = step;
}
BENCHMARK(BM_ProveLongestLevel)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
