// The program's own per-frame costs: feeding a long input script into the frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/InputScript.h"

namespace {

using namespace lootline;

// A script of `events` pointer moves, two a frame, played frame after frame (and round again).
void BM_InputScriptFrame(benchmark::State& state) {
    const auto events = static_cast<int64_t>(state.range(0));
    std::string text = R"({"events": [{"frame": 1, "pointer": "down", "x": 1, "y": 1})";
    for (int64_t i = 1; i < events; ++i)
        text += R"(, {"frame": )" + std::to_string(i / 2 + 1) + R"(, "pointer": "move", "x": )" +
                std::to_string(i % 500) + R"(, "y": 300})";
    text += "]}";
    const Result<InputScript> script = ParseInputScript(text, "bench.json");
    if (!script) {
        state.SkipWithError(script.Error().Message().c_str());
        return;
    }
    const int64_t lastFrame = script->events.back().frame;
    InputState input;
    ScriptCursor cursor;
    std::vector<std::string> problems;
    int64_t frame = 1;
    for (auto _ : state) {
        ApplyScriptFrame(*script, frame, cursor, input, nullptr, problems);
        input.BeginFrame();
        frame = frame == lastFrame ? 1 : frame + 1;
    }
    benchmark::DoNotOptimize(input.PointerPosition());
}
BENCHMARK(BM_InputScriptFrame)->Arg(1000)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();
