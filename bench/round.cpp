// Going on to the next level: what the next-level control costs after a win, on each shipped level
// of the game (assets/game). The round is won (the manager's FinishRound, outside the measure), then
// the measure holds NextRound itself (the old level destroyed at the end of the frame, a copy of the
// next level's template spawned, its light and materials applied), the frame it is called in and
// the one after, in which the new level's components take their first-frame steps and its
// navigation surface bakes. Goal: <= 16 ms (two frames at 120 a second) on every level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Setup.h"
#include "bench/GameSession.h"
#include "engine/nav/NavSurface.h"
#include "game/flow/Manager.h"

namespace {

using namespace lootline;

constexpr float kDt = 1.0f / 120.0f;

// range(0): the level number the next round plays (1 = the first of the catalogue).
void BM_NextRound(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    RunOptions o;
    o.headless = true;
    o.level = 1;
    o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    o.store = (std::filesystem::temp_directory_path() / "lootline-bench-round-store.json").string();
    std::filesystem::remove(o.store);
    std::unique_ptr<Session> session = GameSession(state, o);
    if (!session) return;
    Scene& scene = *session->scene;
    for (int f = 0; f < 10; ++f) scene.Frame(kDt);
    Manager* manager = nullptr;
    for (Manager* m : scene.FindAll<Manager>()) manager = m;
    if (!manager || !manager->path) {
        state.SkipWithError("the game scene has no manager with a level");
        return;
    }
    std::string levelName;
    bool baked = true;
    for (auto _ : state) {
        state.PauseTiming();
        Manager::FinishRound();                  // the win: EndRound advances the stored index
        manager->currentLevelIndex = level - 1;  // and the bench picks the level instead
        scene.Frame(kDt);
        NavSurface::ForgetSharedBakes();  // the level's bake is measured, not the one shared from the last time
        state.ResumeTiming();
        manager->NextRound();
        scene.Frame(kDt);  // the old level goes at the end of this frame
        scene.Frame(kDt);  // first-frame steps of the new level
        state.PauseTiming();
        SceneObject* now = manager->path.Get();
        const NavSurface* surface = now ? now->GetComponent<NavSurface>() : nullptr;
        baked = baked && surface && surface->Baked();
        if (now) levelName = now->Name();
        for (int f = 0; f < 10; ++f) scene.Frame(kDt);  // the round under way, as a player sees it
        state.ResumeTiming();
    }
    scene.End();
    session.reset();
    std::filesystem::remove(o.store);
    if (!baked) state.SkipWithError("the new level's navigation surface did not bake");
    state.SetLabel(levelName);
}
BENCHMARK(BM_NextRound)->DenseRange(1, 12)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
