#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/FrameDriver.h"
#include "app/Gizmos.h"
#include "engine/audio/AudioSystem.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/platform/desktop/DesktopWindow.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"

namespace lootline {

namespace {

constexpr int64_t kDemoFrames = 360;  // three seconds at 120 frames per second

int Fail(const std::string& text) {
    std::fprintf(stderr, "lootline: %s\n", text.c_str());
    return 2;
}

// The frames in a window, paced in real time; a screenshot of the last of --frames N. Answers
// the frames run, or a Problem when the window cannot be opened.
Result<int64_t> RunWindowed(const RunOptions& o, Scene& scene, Application& app, FrameDriver& driver,
                            std::string& screenshotProblem) {
    std::string why;
    auto window = DesktopWindow::Open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, "Lootline", &why);
    if (!window) return Problem{"", "", why};
    scene.GetLog().Info("window: " + window->GlDescription());
    auto context = GlContext::AdoptCurrent(GlFlavour::Desktop33);
    GlRenderer renderer(*context, {}, scene.GetLog());
    SceneRenderer drawer(&renderer);
    GizmoDrawer gizmos(scene);
    if (o.gizmos) drawer.decorate = [&gizmos](RenderFrame& f) { gizmos.Decorate(f); };
    int64_t ran = 0;
    // Real time between frames, held to a sane range so a stall does not teleport the game.
    double last = FramePacer::Now();
    for (int64_t f = 1; (o.frames < 0 || f <= o.frames) && !app.QuitRequested(); ++f) {
        window->PollInput(scene.Input());
        const double now = FramePacer::Now();
        const float dt = static_cast<float>(std::clamp(now - last, 1.0 / 1000, 0.1));
        last = now;
        driver.Run(f, dt, [&] {
            drawer.Render(scene, window->FramebufferWidth(), window->FramebufferHeight());
            if (!o.screenshot.empty() && o.frames >= 0 && f == o.frames)
                if (Result<void> saved = renderer.SaveScreenshot(o.screenshot); !saved)
                    screenshotProblem = saved.Error().Message();
            window->Present();
        });
        ran = f;
        // Closing the window is quitting, in every scene.
        if (window->ShouldClose()) app.Quit();
        window->PaceFrame(app);
    }
    return ran;
}

// Without a window the picture is drawn once, off screen, after the last frame.
std::string HeadlessScreenshot(Scene& scene, const std::string& path, bool withGizmos) {
    auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
    if (!context) return "no GL without a display here (EGL surfaceless failed)";
    GlRenderer renderer(*context, {.shaderFolder = {}, .assetRoot = {}, .offscreen = true}, scene.GetLog());
    SceneRenderer drawer(&renderer);
    GizmoDrawer gizmos(scene);
    if (withGizmos) drawer.decorate = [&gizmos](RenderFrame& f) { gizmos.Decorate(f); };
    drawer.Render(scene, scene.Input().ScreenWidth(), scene.Input().ScreenHeight());
    Result<void> saved = renderer.SaveScreenshot(path);
    return saved ? std::string() : saved.Error().Message();
}

}  // namespace

int RunGame(const RunOptions& o) {
    Result<std::unique_ptr<Session>> setUp = SetUpRun(o);
    if (!setUp) return Fail(setUp.Error().Message());
    Session& session = **setUp;
    Scene& scene = *session.scene;
    Application& app = Application::Get();
    FrameDriver driver(scene, app, session.script ? &*session.script : nullptr);

    const auto began = std::chrono::steady_clock::now();
    int64_t ran = 0;
    std::string screenshotProblem;
    std::string noWindow;
    const bool windowed = !o.headless && DesktopWindow::DisplayAvailable(&noWindow);
    if (!o.headless && !windowed)
        std::printf("lootline: no display (%s), so the game runs headless; for a window start it in a desktop "
                    "session, or under a virtual display: xvfb-run -a scripts/play\n",
                    noWindow.c_str());
    // Headless runs are silent unless asked, so that tests neither make noise nor depend on a device.
    if (windowed || o.audio || AudioSystem::AskedByEnvironment()) scene.Service<AudioSystem>().OpenDevice();
    if (windowed) {
        Result<int64_t> frames = RunWindowed(o, scene, app, driver, screenshotProblem);
        if (!frames) return Fail("cannot open a window: " + frames.Error().expected);
        ran = *frames;
    } else {
        const int64_t frames = o.frames >= 0 ? o.frames : kDemoFrames;
        const float dt = static_cast<float>(o.dt);
        for (int64_t f = 1; f <= frames && !app.QuitRequested(); ++f) {
            driver.Run(f, dt);
            ran = f;
        }
        if (!o.screenshot.empty()) screenshotProblem = HeadlessScreenshot(scene, o.screenshot, o.gizmos);
    }
    Log& log = scene.GetLog();
    if (!screenshotProblem.empty()) log.Error("screenshot: " + screenshotProblem);
    scene.NotifyQuit();
    scene.GetTrace().Write("quit", {{"frames", ran}, {"requested", app.QuitRequested()}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("lootline: %lld frames (%.2f s of game time) in %.1f ms, %zu objects, %d warnings\n",
                static_cast<long long>(ran), scene.Clock().time, seconds * 1000.0, scene.ObjectCount(), log.Warnings());
    // What the scene's end writes still goes into the trace; then the file must close in full.
    scene.End();
    const Result<void> traced = scene.GetTrace().Close();
    if (!traced) std::fprintf(stderr, "lootline: the trace was not written in full: %s\n", traced.Error().Message().c_str());
    if (!screenshotProblem.empty()) std::fprintf(stderr, "lootline: the screenshot was not written: %s\n", screenshotProblem.c_str());
    return traced && screenshotProblem.empty() ? 0 : 1;
}

}  // namespace lootline
