// A bot's round headless, as the validator plays it: the last level of the catalogue (the most
// officers and rows), won by the bot in the default style, then the finish, for 30 seconds of game
// time at the headless frame time. The scene's loading is outside the measure; the frames, the
// bot's planning and its gestures are in it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "bench/GameSession.h"

namespace {

using namespace lootline;

void BM_BotRound30s(benchmark::State& state) {
    RunOptions o;
    o.headless = true;
    o.bot = "win";
    o.level = 12;
    o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    o.store = (std::filesystem::temp_directory_path() / "lootline-bench-bot-store.json").string();
    const int64_t frames = static_cast<int64_t>(30.0 / o.dt);
    bool won = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(o.store);
        std::unique_ptr<Session> session = GameSession(state, o);
        if (!session) return;
        Session& s = *session;
        FrameDriver driver(*s.scene, Application::Get(), nullptr);
        driver.SetBot(s.bot.get());
        state.ResumeTiming();
        for (int64_t f = 1; f <= frames; ++f) driver.Run(f, static_cast<float>(o.dt));
        state.PauseTiming();
        won = won && s.bot->Outcome() == BotOutcome::Won;
        s.scene->End();
        session.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(o.store);
    if (!won) state.SkipWithError("the bot did not win the round");
    state.counters["gameSeconds"] = 30;
}
BENCHMARK(BM_BotRound30s)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
