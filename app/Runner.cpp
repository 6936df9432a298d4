#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/Demo.h"
#include "app/InputScript.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"

#if !defined(LOOTLINE_RUNNER_FULL)
#define LOOTLINE_REGISTER_PHYSICS
#define LOOTLINE_REGISTER_NAV
#define LOOTLINE_REGISTER_ANIM
#define LOOTLINE_REGISTER_RENDER
#define LOOTLINE_REGISTER_UI
#define LOOTLINE_REGISTER_GAME
#else
#if __has_include("engine/physics/Register.h")
#include "engine/physics/Register.h"
#define LOOTLINE_REGISTER_PHYSICS RegisterPhysicsTypes();
#else
#define LOOTLINE_REGISTER_PHYSICS
#endif
#if __has_include("engine/nav/Register.h")
#include "engine/glue/Register.h"
#include "engine/nav/Register.h"
#define LOOTLINE_REGISTER_NAV RegisterNavTypes();
#else
#define LOOTLINE_REGISTER_NAV
#endif
#if __has_include("engine/anim/Register.h")
#include "engine/anim/Register.h"
#define LOOTLINE_REGISTER_ANIM RegisterAnimTypes();
#else
#define LOOTLINE_REGISTER_ANIM
#endif
#if __has_include("engine/render/Register.h")
#include "engine/assets/AssetRoot.h"
#include "engine/render/Register.h"
#define LOOTLINE_REGISTER_RENDER RegisterRenderTypes();
#else
#define LOOTLINE_REGISTER_RENDER
#endif
#if __has_include("engine/ui/Register.h")
#include "engine/ui/Register.h"
#include "engine/ui/UiSystem.h"
#define LOOTLINE_REGISTER_UI RegisterUiTypes();
#else
#define LOOTLINE_REGISTER_UI
#endif
#if __has_include("game/Register.h")
#include "game/Register.h"
#define LOOTLINE_REGISTER_GAME RegisterGameTypes();
#else
#define LOOTLINE_REGISTER_GAME
#endif
#endif

#if defined(LOOTLINE_RUNNER_FULL) && defined(LOOTLINE_HAS_GL)
#include "engine/platform/desktop/DesktopWindow.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "engine/glue/SceneRenderer.h"
#define LOOTLINE_RUNNER_GL 1
#endif

namespace lootline {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAssetTypes();
    LOOTLINE_REGISTER_PHYSICS
    LOOTLINE_REGISTER_NAV
    LOOTLINE_REGISTER_ANIM
    LOOTLINE_REGISTER_RENDER
    LOOTLINE_REGISTER_UI
    LOOTLINE_REGISTER_GAME
#if defined(LOOTLINE_RUNNER_FULL)
    RegisterEngineGlue();
#endif
    Registry::Get().Add<DemoSpinner>();
}

std::string DescribeTypes() {
    RegisterAllTypes();
    Json all = Json::array();
    for (const TypeInfo* t : Registry::Get().All()) {
        Json type{{"name", t->name}, {"component", t->isComponent}, {"executionOrder", t->executionOrder}};
        // Defaults are the values of a fresh instance.
        std::unique_ptr<Component> sample = t->create ? t->create() : nullptr;
        void* record = !sample && t->createRecord ? t->createRecord() : nullptr;
        const void* obj = sample ? t->fromComponent(sample.get()) : record;
        Json fields = Json::array();
        for (const FieldInfo& f : t->fields) {
            Json field{{"name", f.name}, {"type", f.typeName}};
            if (!f.unit.empty()) field["unit"] = f.unit;
            if (f.range.hasMin) field[f.range.minExclusive ? "above" : "atLeast"] = f.range.min;
            if (f.range.hasMax) field[f.range.maxExclusive ? "below" : "atMost"] = f.range.max;
            if (obj) field["default"] = f.write(obj);
            fields.push_back(field);
        }
        if (record) t->destroyRecord(record);
        type["fields"] = fields;
        Json methods = Json::array();
        for (const MethodInfo& m : t->methods) methods.push_back(m.name);
        type["operations"] = methods;
        all.push_back(type);
    }
    return all.dump(2);
}

namespace {

constexpr const char* kDemoScene = "showcase/showcase.json";
constexpr int64_t kDemoFrames = 360;  // three seconds at 120 frames per second

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string FindAssets(const RunOptions& o) {
    if (!o.assets.empty()) return o.assets;
    if (const char* env = std::getenv("LOOTLINE_ASSETS"); env && *env) return env;
    std::error_code ec;
    if (std::filesystem::is_directory("assets", ec)) return "assets";
    return LOOTLINE_DEFAULT_ASSETS;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "lootline: %s\n", text.c_str());
    return 2;
}

}  // namespace

int RunGame(const RunOptions& o) {
    RegisterAllTypes();
    const std::string assetsDir = FindAssets(o);
    std::error_code ec;
    if (!std::filesystem::is_directory(assetsDir, ec)) return Fail("no assets folder at '" + assetsDir + "'");

    std::optional<InputScript> script;
    if (!o.input.empty()) {
        std::string text, error;
        if (!ReadText(o.input, text)) return Fail("cannot read the input script '" + o.input + "'");
        script = ParseInputScript(text, error);
        if (!script) return Fail(o.input + ": " + error);
    }

    // The application is set up before the first scene exists.
    Application& app = Application::Get();
    app.RunBeforeSceneLoad();

    auto scene = std::make_unique<Scene>();
    Log& log = scene->GetLog();
    log.SetEcho(true, true);
    Trace& trace = scene->GetTrace();
    if (!o.trace.empty() && !trace.Open(o.trace)) return Fail("cannot write the trace '" + o.trace + "'");
    log.AddSink([&trace](LogLevel level, const std::string& text) {
        Json f{{"text", text}};
        if (level != LogLevel::Info) f["level"] = level == LogLevel::Warning ? "warning" : "error";
        trace.Write("log", f);
    });
    scene->Rng().Seed(o.seed);
    if (script) scene->Input().SetScreenSize(script->screenWidth, script->screenHeight);

    std::unique_ptr<FileStore> store =
        std::make_unique<FileStore>(o.store.empty() ? FileStore::DefaultPath() : o.store, &log);
    scene->SetStore(store.get());

    AssetDatabase assets(assetsDir);
#if defined(LOOTLINE_RUNNER_FULL)
    SetAssetRoot(assetsDir);
#endif
    const std::string scenePath = o.scene.empty() ? kDemoScene : o.scene;
    LoadError error;
    std::shared_ptr<Template> sceneTemplate = assets.LoadTemplate(scenePath, &error);
    if (!sceneTemplate) return Fail("cannot load the scene: " + error.Message());

    trace.Write("start", {{"scene", scenePath}, {"seed", o.seed}, {"dt", o.dt},
                          {"targetFrameRate", app.TargetFrameRate()}, {"vSyncCount", app.VSyncCount()}});
    scene->SpawnAll(*sceneTemplate);

    // Scripted events of a frame go in before it runs; clicks on missing elements are warned of.
    std::vector<std::string> problems;
#if defined(LOOTLINE_RUNNER_FULL)
    auto findElement = [&scene](const std::string& name, Vec2& at) { return FindUiElementCenter(*scene, name, at); };
#else
    auto findElement = [](const std::string&, Vec2&) { return false; };
#endif
    auto feedScript = [&](int64_t frame) {
        if (!script) return;
        ApplyScriptFrame(*script, frame, scene->Input(), findElement, problems);
        for (const std::string& p : problems) log.Warn(p);
        problems.clear();
    };
    const auto began = std::chrono::steady_clock::now();
    int64_t ran = 0;
    std::string screenshotProblem;

#if defined(LOOTLINE_RUNNER_GL)
    std::string noWindow;
    const bool windowed = !o.headless && DesktopWindow::DisplayAvailable(&noWindow);
    if (!o.headless && !windowed)
        std::printf("lootline: no display (%s), so the game runs headless; for a window start it in a desktop "
                    "session, or under a virtual display: xvfb-run -a scripts/play\n",
                    noWindow.c_str());
    if (windowed) {
        std::string why;
        auto window = DesktopWindow::Open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, "Lootline", &why);
        if (!window) return Fail("cannot open a window: " + why);
        log.Info("window: " + window->GlDescription());
        auto context = GlContext::AdoptCurrent(GlFlavour::Desktop33);
        GlRenderer renderer(*context, {}, log);
        SceneRenderer drawer(&renderer);
        // Real time between frames, held to a sane range so a stall does not teleport the game.
        double last = FramePacer::Now();
        for (int64_t f = 1; (o.frames < 0 || f <= o.frames) && !app.QuitRequested() && !window->ShouldClose(); ++f) {
            window->PollInput(scene->Input());
            feedScript(f);
            const double now = FramePacer::Now();
            const float dt = static_cast<float>(std::clamp(now - last, 1.0 / 1000, 0.1));
            last = now;
            scene->StepFrame(dt);
            drawer.Render(*scene, window->FramebufferWidth(), window->FramebufferHeight());
            if (!o.screenshot.empty() && o.frames >= 0 && f == o.frames)
                screenshotProblem = renderer.SaveScreenshot(o.screenshot);
            window->Present();
            scene->EndFrame();
            window->PaceFrame(app);
            ran = f;
        }
    } else
#endif
    {
        const int64_t frames = o.frames >= 0 ? o.frames : kDemoFrames;
        const float dt = static_cast<float>(o.dt);
        for (int64_t f = 1; f <= frames && !app.QuitRequested(); ++f) {
            feedScript(f);
            scene->Frame(dt);
            ran = f;
        }
        if (!o.screenshot.empty()) {
#if defined(LOOTLINE_RUNNER_GL)
            // Without a window the picture is drawn once, off screen, after the last frame.
            auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, log);
            if (!context) {
                screenshotProblem = "no GL without a display here (EGL surfaceless failed)";
            } else {
                GlRenderer renderer(*context, {.shaderFolder = {}, .assetRoot = {}, .offscreen = true}, log);
                SceneRenderer drawer(&renderer);
                drawer.Render(*scene, scene->Input().ScreenWidth(), scene->Input().ScreenHeight());
                screenshotProblem = renderer.SaveScreenshot(o.screenshot);
            }
#else
            screenshotProblem = "this build has no renderer";
#endif
        }
    }
    if (!screenshotProblem.empty()) log.Error("screenshot: " + screenshotProblem);
    scene->NotifyQuit();
    trace.Write("quit", {{"frames", ran}, {"requested", app.QuitRequested()}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("lootline: %lld frames (%.2f s of game time) in %.1f ms, %zu objects, %d warnings\n",
                static_cast<long long>(ran), scene->Clock().time, seconds * 1000.0, scene->ObjectCount(), log.Warnings());
    return screenshotProblem.empty() ? 0 : 1;
}

}  // namespace lootline
