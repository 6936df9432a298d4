// Drawing a scene like a level at 540 x 960 on the machine's GL (Mesa's software rasteriser when
// there is no GPU): a corridor with its floor and two side walls, 60 obstacle pieces, 20 jewels,
// 3 officers, a 2,000-point arm line, a 3D score and a UI with text. The target is a drawn frame
// within 8.33 ms (120 frames a second); the draw calls per frame are printed as a counter.
//
// BM_ShippedLevel draws the game's own levels as a player sees them: the bot plays the level
// (argument 1: its number) for 10 s of game time, and every one of the 1,200 frames is drawn and
// waited for; the counters are the drawn frame's median, 99th percentile and worst in ms, the
// frames over 4 ms and over 8.33 ms, and per frame the draws, state changes and the pixels shaded
// per screen pixel (overdraw). Argument 2: samples per pixel.
//
// Also measured: the CPU side alone (gathering the frame and the UI, no GL at all), and the
// picture is written to render-level.png beside the program for a look. LOOTLINE_ASSETS names
// another assets folder (to measure older shaders).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "bench/GameSession.h"
#include "engine/platform/desktop/FramePacer.h"

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Text3D.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/assets/AssetRoot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Register.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace lootline {
namespace {

constexpr int kWidth = 540, kHeight = 960;

std::shared_ptr<Material> Paint(Color c, float gloss = 0, bool lit = true) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->gloss = gloss;
    m->lit = lit;
    return m;
}

SceneObject& Piece(Scene& s, const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, Vec3 at,
                   Vec3 scale = Vec3{1}, const char* layer = "Default") {
    SceneObject& o = s.CreateObject(name);
    o.Xform().SetPosition(at);
    o.Xform().SetLocalScale(scale);
    o.SetLayer(layer);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.materials = {std::move(m)};
    return o;
}

void UiElement(Scene& s, SceneObject& canvas, const char* name, Vec2 anchor, Vec2 position, Vec2 size, Color color,
               const char* text = nullptr, float fontSize = 64) {
    SceneObject& o = s.CreateObject(name, &canvas.Xform());
    auto& r = o.AddComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.position = position;
    r.size = size;
    if (text == nullptr) {
        o.AddComponent<UiImage>().color = color;
    } else {
        auto& t = o.AddComponent<UiText>();
        t.text = text;
        t.fontSize = fontSize;
        t.color = color;
    }
}

// The level, built the way its template would build it.
void BuildLevel(Scene& s) {
    s.Input().SetScreenSize(kWidth, kHeight);
    auto& light = s.Service<SceneLighting>();
    light.SetAmbientSky({0.52f, 0.55f, 0.64f, 1});
    light.SetAmbientEquator({0.4f, 0.38f, 0.42f, 1});
    light.SetAmbientGround({0.25f, 0.22f, 0.2f, 1});
    light.SetShadowColor({0.55f, 0.56f, 0.72f, 1});
    SceneObject& sun = s.CreateObject("sun");
    sun.Xform().SetEuler({45, 60, 0});
    sun.AddComponent<DirectionalLight>();

    SceneObject& cam = s.CreateObject("camera");
    cam.Xform().SetPosition({0, 11, -9});
    cam.Xform().SetEuler({42, 0, 0});
    auto& camera = cam.AddComponent<Camera>();
    camera.fieldOfView = 55;
    camera.backgroundColor = {0.55f, 0.62f, 0.75f, 1};

    auto box = std::make_shared<Mesh>(MakeBox());
    auto rounded = std::make_shared<Mesh>(MakeRoundedBox({1, 1, 1}, 0.12f, 2));
    auto gem = std::make_shared<Mesh>(MakeGem());
    auto capsule = std::make_shared<Mesh>(MakeCapsule(0.35f, 1.6f));
    auto head = std::make_shared<Mesh>(MakeSphere(0.28f));
    auto floorPaint = Paint({0.82f, 0.78f, 0.7f, 1});
    auto wallPaint = Paint({0.6f, 0.66f, 0.78f, 1});
    const std::shared_ptr<Material> obstaclePaint[3] = {Paint({0.85f, 0.45f, 0.35f, 1}), Paint({0.4f, 0.6f, 0.85f, 1}),
                                                        Paint({0.95f, 0.8f, 0.35f, 1})};
    const std::shared_ptr<Material> jewelPaint[3] = {Paint({0.2f, 0.9f, 0.5f, 1}, 0.9f), Paint({0.9f, 0.2f, 0.4f, 1}, 0.9f),
                                                     Paint({0.3f, 0.5f, 1, 1}, 0.9f)};
    auto police = Paint({0.18f, 0.25f, 0.5f, 1}, 0.2f);
    auto skin = Paint({0.95f, 0.75f, 0.6f, 1});

    auto floor = &Piece(s, "floor", box, floorPaint, {0, -0.1f, 30}, {7, 0.2f, 80});
    floor->GetComponent<MeshRenderer>()->castShadows = false;
    Piece(s, "left wall", box, wallPaint, {-3.25f, 1, 30}, {0.5f, 2, 80});
    Piece(s, "right wall", box, wallPaint, {3.25f, 1, 30}, {0.5f, 2, 80});
    for (int i = 0; i < 60; ++i) {
        const int row = i / 4, col = i % 4;
        const bool gap = (row + col) % 3 == 0;
        const float x = -2.25f + col * 1.5f + (gap ? 0.4f : 0);
        Piece(s, "obstacle", i % 2 ? rounded : box, obstaclePaint[i % 3], {x, 0.5f, 3 + row * 3.2f},
              {1.2f, 1, 0.6f + 0.3f * (i % 3)});
    }
    for (int i = 0; i < 20; ++i) {
        SceneObject& j = Piece(s, "jewel", gem, jewelPaint[i % 3], {-2 + (i % 5) * 1.0f, 0.8f, 2 + i * 2.3f},
                               Vec3{0.6f}, i % 4 == 0 ? "VisibleThroughTheWall" : "Jewel");
        j.Xform().SetEuler({0, i * 17.0f, 0});
    }
    for (int i = 0; i < 3; ++i) {
        const Vec3 at{-1.5f + i * 1.5f, 0.8f, 12 + i * 9.0f};
        Piece(s, "officer", capsule, police, at);
        Piece(s, "officer head", head, skin, at + Vec3{0, 1.0f, 0});
    }

    SceneObject& arm = s.CreateObject("arm");
    auto& line = arm.AddComponent<LineRenderer>();
    line.width = 0.35f;
    line.widthCurve = Curve::Linear(1, 0.8f);
    line.material = Paint({0.95f, 0.72f, 0.55f, 1}, 0.25f);
    for (int i = 0; i < 2000; ++i) {
        const float t = static_cast<float>(i) / 1999;
        line.points.push_back({1.6f * std::sin(t * 18), 0.6f, -2 + t * 40});
    }

    SceneObject& score = s.CreateObject("score");
    score.Xform().SetPosition({0, 2.5f, 6});
    score.Xform().SetEuler({42, 0, 0});
    auto& text = score.AddComponent<Text3D>();
    text.text = "150";
    text.size = 0.8f;
    text.color = {1, 0.9f, 0.2f, 1};

    SceneObject& canvas = s.CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    UiElement(s, canvas, "top bar", {0.5f, 1}, {0, 0}, {1080, 180}, {0.1f, 0.1f, 0.15f, 0.6f});
    UiElement(s, canvas, "level", {0.5f, 1}, {0, -20}, {1000, 140}, {1, 1, 1, 1}, "Level: 12", 80);
    UiElement(s, canvas, "button", {0.5f, 0}, {0, 120}, {600, 160}, {0.2f, 0.75f, 0.35f, 1});
    UiElement(s, canvas, "button label", {0.5f, 0}, {0, 120}, {600, 160}, {1, 1, 1, 1}, "Next level", 72);
    UiElement(s, canvas, "hint", {0.5f, 0.5f}, {0, 300}, {1000, 100}, {1, 1, 1, 0.9f}, "Swipe to steer the arm", 56);
}

struct Gl {
    Log log;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    explicit Gl(int samples) {
        context = GlContext::CreateHeadless(GlFlavour::Desktop33, log);
        if (context)
            renderer = std::make_unique<GlRenderer>(
                *context, RendererSettings{.shaderFolder = {}, .assetRoot = {}, .offscreen = true, .samples = samples},
                log);
    }
};

// One context per sample count (4: smoothed edges, as the game draws; 1: without).
Gl& SharedGl(int samples) {
    static Gl smoothed(4);
    if (samples > 1) return smoothed;
    static Gl plain(1);
    return plain;
}

std::string AssetsFolder() {
    const char* given = std::getenv("LOOTLINE_ASSETS");
    return given && *given ? given : LOOTLINE_SOURCE_DIR "/assets";
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRenderTypes();
    RegisterUiTypes();
    SetAssetRoot(AssetsFolder());
}

// The renderer's state-change count, where the renderer counts them.
template <typename Stats>
double StateChanges(const Stats& s) {
    if constexpr (requires { s.StateChanges(); })
        return s.StateChanges();
    else
        return -1;
}
template <typename Stats>
double ShadedPixels(const Stats& s) {
    if constexpr (requires { s.pixelsShaded; })
        return static_cast<double>(s.pixelsShaded);
    else
        return -1;
}
template <typename Settings>
void CountPixels(Settings& s) {
    if constexpr (requires { s.countPixels; }) s.countPixels = true;
}
template <typename Renderer>
void WaitForFrame(Renderer& r) {
    if constexpr (requires { r.FinishFrame(); })
        r.FinishFrame();
    else
        benchmark::DoNotOptimize(r.ReadScreenPixel(0, 0));
}

void BM_DrawnLevelFrame(benchmark::State& state) {
    Setup();
    Gl& gl = SharedGl(static_cast<int>(state.range(0)));
    if (!gl.renderer) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Scene scene;
    BuildLevel(scene);
    scene.Frame(1.0f / 120);
    SceneRenderer draw(gl.renderer.get());
    draw.Render(scene, kWidth, kHeight);  // uploads meshes and the font atlas once
    for (auto _ : state) {
        draw.Render(scene, kWidth, kHeight);
        // Reading a pixel resolves the samples and waits until the frame is really drawn.
        benchmark::DoNotOptimize(gl.renderer->ReadScreenPixel(0, 0));
    }
    state.counters["samples"] = gl.renderer->ScreenSamples();
    state.counters["draw_calls"] = gl.renderer->Stats().drawCalls;
    state.counters["triangles"] = gl.renderer->Stats().triangles;
    state.counters["mesh_instances"] = gl.renderer->Stats().meshInstances;
    if (state.range(0) <= 1) return;
    if (const Result<void> saved = gl.renderer->SaveScreenshot("render-level.png"); !saved)
        std::fprintf(stderr, "%s\n", saved.Error().Message().c_str());
}
// Argument: samples per pixel.
BENCHMARK(BM_DrawnLevelFrame)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ShippedLevel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    RunOptions o;
    o.headless = true;
    o.level = level;
    o.bot = "win";
    o.assets = AssetsFolder();
    const std::string store =
        (std::filesystem::temp_directory_path() / ("lootline-bench-store-" + std::to_string(level) + ".json")).string();
    std::filesystem::remove(store);
    o.store = store;
    std::unique_ptr<Session> session = GameSession(state, o);
    if (!session) return;
    Scene& scene = *session->scene;
    auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    RendererSettings settings{.shaderFolder = {}, .assetRoot = {}, .offscreen = true, .samples = samples};
    CountPixels(settings);
    GlRenderer renderer(*context, settings, scene.GetLog());
    SceneRenderer draw(&renderer);
    FrameDriver driver(scene, Application::Get(), nullptr);
    driver.SetBot(session->bot.get());
    constexpr int kFrames = 1200;  // 10 s at 120 a second
    const int width = scene.Input().ScreenWidth(), height = scene.Input().ScreenHeight();
    std::vector<double> times;
    double draws = 0, changes = 0, shaded = 0, triangles = 0;
    int counted = 0;
    for (auto _ : state) {
        for (int f = 1; f <= kFrames; ++f) {
            driver.Run(f, 1.0f / 120, [&] {
                const double began = FramePacer::Now();
                draw.Render(scene, width, height);
                WaitForFrame(renderer);
                times.push_back(FramePacer::Now() - began);
            });
            draws += renderer.Stats().drawCalls;
            triangles += renderer.Stats().triangles;
            changes += StateChanges(renderer.Stats());
            const double pixels = ShadedPixels(renderer.Stats());
            shaded += pixels / (static_cast<double>(width) * height);
            ++counted;
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))]; };
    state.counters["median_ms"] = at(0.5) * 1000;
    state.counters["p99_ms"] = at(0.99) * 1000;
    state.counters["worst_ms"] = times.back() * 1000;
    state.counters["over_4ms"] = static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 0.004; }));
    state.counters["over_8.33ms"] =
        static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > 1.0 / 120; }));
    state.counters["draws"] = draws / counted;
    state.counters["triangles"] = triangles / counted;
    state.counters["state_changes"] = changes / counted;
    state.counters["overdraw"] = shaded / counted;
    session->bot.reset();
    scene.End();
    std::filesystem::remove(store);
}
// Arguments: the level's number, samples per pixel. Level 12 is the busiest (most draws).
BENCHMARK(BM_ShippedLevel)
    ->Args({12, 1})
    ->Args({1, 1})
    ->Args({12, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same scene's CPU side alone: gathering the camera's frame (culling, batching, the arm's
// ribbon, the 3D text) and the UI's quads, with no GL context.
void BM_DataSideLevelFrame(benchmark::State& state) {
    Setup();
    Scene scene;
    BuildLevel(scene);
    scene.Frame(1.0f / 120);
    SceneRenderer prepare;
    for (auto _ : state) {
        prepare.Prepare(scene);
        benchmark::DoNotOptimize(prepare.Frames().data());
    }
    const RenderFrame& f = prepare.Frames().front();
    state.counters["batches"] = f.BatchCount();
    state.counters["line_vertices"] = static_cast<double>(f.lineVertices.size());
}
BENCHMARK(BM_DataSideLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

BENCHMARK_MAIN();
