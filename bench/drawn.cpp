// A drawn frame of the game on the machine's GL (Mesa's software rasteriser when there is no GPU):
// the busiest shipped level (the last of the catalogue: the most obstacle rows, officers and
// jewels), played in the default style at the headless screen size (540 x 960), drawn off screen
// with the renderer's own settings as `lootline --headless --draw` draws it. The frame is the
// game's step and the drawing, up to the picture really drawn (a pixel read back). Run with
// LP_NUM_THREADS set to the cores it is pinned to. Goal: <= 8.33 ms (120 frames a second);
// stretch 4 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Setup.h"
#include "bench/GameSession.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"

namespace {

using namespace lootline;

constexpr float kDt = 1.0f / 120.0f;

void BM_DrawnBusiestLevelFrame(benchmark::State& state) {
    RunOptions o;
    o.headless = true;
    o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    o.store = (std::filesystem::temp_directory_path() / "lootline-bench-drawn-store.json").string();
    std::filesystem::remove(o.store);
    // The catalogue's length is known once the scene is loaded: a first session finds it.
    int levels = 0;
    {
        Result<std::unique_ptr<Session>> probe = SetUpRun(o);
        if (!probe) {
            state.SkipWithError(probe.Error().Message().c_str());
            return;
        }
        (*probe)->scene->GetLog().SetEcho(false, false);
        (*probe)->scene->Frame(kDt);
        for (Manager* m : (*probe)->scene->FindAll<Manager>())
            if (m->levelData) levels = static_cast<int>(m->levelData->Count());
        (*probe)->scene->End();
    }
    if (levels == 0) {
        state.SkipWithError("the game scene has no level catalogue");
        return;
    }
    o.level = levels;
    std::unique_ptr<Session> session = GameSession(state, o);
    if (!session) return;
    Scene& scene = *session->scene;
    std::unique_ptr<GlContext> context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GlRenderer renderer(*context, RendererSettings{.shaderFolder = {}, .assetRoot = {}, .offscreen = true},
                        scene.GetLog());
    SceneRenderer drawer(&renderer);
    auto frame = [&] {
        scene.StepFrame(kDt);
        drawer.Render(scene, scene.Input().ScreenWidth(), scene.Input().ScreenHeight());
        benchmark::DoNotOptimize(renderer.ReadScreenPixel(0, 0));
        scene.EndFrame();
    };
    // Three seconds: the start camera has come down onto the corridor, as when play begins.
    for (int f = 0; f < 360; ++f) frame();
    for (auto _ : state) frame();
    state.counters["level"] = levels;
    state.counters["samples"] = renderer.ScreenSamples();
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["triangles"] = renderer.Stats().triangles;
    scene.End();
    session.reset();
    std::filesystem::remove(o.store);
}
BENCHMARK(BM_DrawnBusiestLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
