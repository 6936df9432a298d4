// A drawn frame of the game on the machine's GL (Mesa's software rasteriser when there is no GPU):
// the busiest shipped level (the last of the catalogue: the most obstacle rows, officers and
// jewels), played in the default style at the headless screen size (540 x 960), drawn off screen
// with the renderer's own settings as `lootline --headless --draw` draws it (argument 0), and
// with the window's smoothing, the edge filter (argument 1). The frame is the game's step and the
// drawing, up to the picture really drawn (a pixel read back). Run with LP_NUM_THREADS set to the
// cores it is pinned to. Goal: <= 8.33 ms (120 frames a second); stretch 4 ms.
//
// Beside it, in the same program and on the same cores: the floor of any frame on this GL
// (`BM_Floor`: a cleared frame, one full-screen quad, and one with a depth test), and the same
// level in a window as the player sees it (`BM_WindowBusiestLevelFrame`, needs a display: run
// under xvfb-run -a).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Setup.h"
#include "bench/GameSession.h"
#include "app/FrameDriver.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/platform/desktop/DesktopWindow.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"

namespace {

using namespace lootline;

constexpr float kDt = 1.0f / 120.0f;

// The last level of the catalogue (the busiest) for the game's scene; 0 (and the benchmark
// skipped) when there is none.
int BusiestLevel(benchmark::State& state, RunOptions o) {
    int levels = 0;
    Result<std::unique_ptr<Session>> probe = SetUpRun(o);
    if (!probe) {
        state.SkipWithError(probe.Error().Message().c_str());
        return 0;
    }
    (*probe)->scene->GetLog().SetEcho(false, false);
    (*probe)->scene->Frame(kDt);
    for (Manager* m : (*probe)->scene->FindAll<Manager>())
        if (m->levelData) levels = static_cast<int>(m->levelData->Count());
    (*probe)->scene->End();
    if (levels == 0) state.SkipWithError("the game scene has no level catalogue");
    return levels;
}

RunOptions GameOptions(const char* storeName) {
    RunOptions o;
    o.headless = true;
    o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    o.store = (std::filesystem::temp_directory_path() / storeName).string();
    std::filesystem::remove(o.store);
    return o;
}

void BM_DrawnBusiestLevelFrame(benchmark::State& state) {
    RunOptions o = GameOptions("lootline-bench-drawn-store.json");
    // The catalogue's length is known once the scene is loaded: a first session finds it.
    const int levels = BusiestLevel(state, o);
    if (levels == 0) return;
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
    drawer.edgeFilter = state.range(0) != 0;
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
// Argument: the edge filter off (0) or on (1).
BENCHMARK(BM_DrawnBusiestLevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floor: what a frame at 540 x 960 costs before it draws anything of a level. Argument 0: the
// frame is cleared (colour, depth, stencil) and read; 1: and one full-screen quad of one colour
// (the UI's quad, no depth test); 2: the quad drawn as a surface is (a plain colour, depth tested
// and written).
void BM_Floor(benchmark::State& state) {
    Log log;
    log.SetEcho(false, false);
    std::unique_ptr<GlContext> context = GlContext::CreateHeadless(GlFlavour::Desktop33, log);
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    constexpr int kWidth = 540, kHeight = 960;
    GlRenderer renderer(*context, RendererSettings{.shaderFolder = std::string(LOOTLINE_SOURCE_DIR) + "/assets/render/shaders",
                                                   .assetRoot = {}, .offscreen = true},
                        log);
    const int what = static_cast<int>(state.range(0));
    const ScreenQuad whole{{0, 0}, {kWidth, kHeight}, {0, 0}, {1, 1}, {0.4f, 0.5f, 0.6f, 1}};
    Material plain;
    plain.color = {0.4f, 0.5f, 0.6f, 1};
    plain.lit = false;
    RenderFrame surface;
    surface.view.pose.pixels = {0, 0, kWidth, kHeight};
    surface.view.pose.position = {0, 0, -5};
    surface.lighting.shadows = false;
    MeshDraw quad;
    quad.mesh = std::make_shared<const Mesh>(MakeBox());
    quad.material = &plain;
    quad.model = glm::scale(Mat4(1.0f), Vec3{40, 40, 1});  // its near face fills the view
    quad.castsShadow = false;
    surface.opaque.push_back(quad);
    surface.Sort();
    auto frame = [&] {
        // The surface's camera clears the screen itself.
        renderer.BeginScreen(kWidth, kHeight, what != 2);
        if (what == 1) renderer.DrawScreenQuads({whole}, "");
        if (what == 2) renderer.Draw(surface);
        benchmark::DoNotOptimize(renderer.ReadScreenPixel(kWidth / 2, kHeight / 2));
    };
    frame();
    for (auto _ : state) frame();
}
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The busiest level in a window of 540 x 960 with the window's defaults (one sample a pixel, the
// edge filter), the bot playing: 1,200 frames, each timed from its step to its present (as
// `--stats` times a window's frame, without the pacing wait).
void BM_WindowBusiestLevelFrame(benchmark::State& state) {
    RunOptions o = GameOptions("lootline-bench-window-store.json");
    const int levels = BusiestLevel(state, o);
    if (levels == 0) return;
    o.level = levels;
    o.bot = "win";
    std::unique_ptr<Session> session = GameSession(state, o);
    if (!session) return;
    Scene& scene = *session->scene;
    Result<std::unique_ptr<DesktopWindow>> window = DesktopWindow::Open(540, 960, "Lootline benchmark", 1);
    if (!window) {
        state.SkipWithError(window.Error().expected.c_str());
        return;
    }
    auto context = GlContext::AdoptCurrent(GlFlavour::Desktop33);
    GlRenderer renderer(*context, RendererSettings{}, scene.GetLog());
    SceneRenderer drawer(&renderer);
    drawer.edgeFilter = true;
    FrameDriver driver(scene, Application::Get(), nullptr);
    driver.SetBot(session->bot.get());
    constexpr int kFrames = 1200;
    std::vector<double> times;
    for (auto _ : state) {
        for (int f = 1; f <= kFrames; ++f) {
            const double began = FramePacer::Now();
            (*window)->PollInput(scene.Input());
            driver.Run(f, kDt, [&] {
                drawer.Render(scene, (*window)->FramebufferWidth(), (*window)->FramebufferHeight());
                (*window)->Present();
            });
            times.push_back(FramePacer::Now() - began);
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] * 1000;
    state.counters["over_8.33ms"] =
        static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 1.0 / 120; }));
    state.counters["draws"] = renderer.Stats().drawCalls;
    session->bot.reset();
    scene.End();
    session.reset();
    std::filesystem::remove(o.store);
}
BENCHMARK(BM_WindowBusiestLevelFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
