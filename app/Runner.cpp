#include "app/Runner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/FixedSteps.h"
#include "app/FrameDriver.h"
#include "app/Gizmos.h"
#include "app/NoDisplayPlay.h"
#include "app/RoundFile.h"
#include "app/RoundSummary.h"
#include "app/RunStats.h"
#include "app/TraceEvents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/File.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/platform/desktop/DesktopWindow.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "game/round/TraceEvents.h"

namespace lootline {

namespace {

constexpr int64_t kDemoFrames = 360;  // three seconds at 120 frames per second
constexpr double kBotSeconds = 90;    // a bot's round that has not ended by then has failed
int Fail(const std::string& text) {
    std::fprintf(stderr, "lootline: %s\n", text.c_str());
    return 2;
}

RendererSettings SettingsFor(const RunOptions& o, bool offscreen) {
    RendererSettings s;
    s.offscreen = offscreen;
    s.overdraw = o.overdraw;
    s.countPixels = o.stats;
    return s;
}

double Overdraw(const FrameStats& s, int width, int height) {
    return s.pixelsShaded < 0 ? -1 : static_cast<double>(s.pixelsShaded) / std::max(1.0, 1.0 * width * height);
}

void AddFrame(RunStats& stats, double seconds, const GlRenderer& renderer) {
    stats.Add(seconds, renderer.Stats().drawCalls, renderer.Stats().StateChanges(),
              Overdraw(renderer.Stats(), renderer.ScreenWidth(), renderer.ScreenHeight()));
}

// The frames in a window, paced in real time; a screenshot of the last of --frames N (its outcome
// in `screenshot`). Answers the frames run, or a Problem when the window cannot be opened.
Result<int64_t> RunWindowed(const RunOptions& o, Scene& scene, Application& app, FrameDriver& driver,
                            Result<void>& screenshot, RunStats& stats, RoundEndStop& stop) {
    Result<std::unique_ptr<DesktopWindow>> opened =
        DesktopWindow::Open(DesktopWindow::kDefaultWidth, DesktopWindow::kDefaultHeight, "Lootline",
                            static_cast<int>(o.samples));
    if (!opened) return opened.Error();
    std::unique_ptr<DesktopWindow> window = std::move(*opened);
    scene.GetLog().Info("window: " + window->GlDescription());
    auto context = GlContext::AdoptCurrent(GlFlavour::Desktop33);
    GlRenderer renderer(*context, SettingsFor(o, false), scene.GetLog());
    SceneRenderer drawer(&renderer);
    drawer.edgeFilter = o.edgeFilter != 0;
    GizmoDrawer gizmos(scene);
    if (o.gizmos) drawer.decorate = [&gizmos](RenderFrame& f) { gizmos.Decorate(f); };
    int64_t ran = 0;
    // The game steps in frames of the run's frame time, however fast the display shows them.
    FixedSteps steps(o.dt);
    const float dt = static_cast<float>(o.dt);
    // A replay is steered by its round file alone: what the window's pointer does goes nowhere.
    InputState ignored;
    InputState& input = o.replay.empty() ? scene.Input() : ignored;
    double last = FramePacer::Now() - o.dt;
    int64_t f = 1;
    while ((o.frames < 0 || f <= o.frames) && !app.QuitRequested() && !stop.Due(f)) {
        const double began = FramePacer::Now();
        window->PollInput(input);
        if (!o.replay.empty()) {
            ignored.BeginFrame();
            if (ignored.EscapeDown()) app.Quit();
        }
        const double now = FramePacer::Now();
        int due = steps.Due(now - last);
        last = now;
        if (o.frames >= 0) due = static_cast<int>(std::min<int64_t>(due, o.frames - f + 1));
        // The mouse's way over a shown frame, spread over its frames (a script or the bot feeds
        // its own frames; a replay, its file's).
        if (o.replay.empty() && o.input.empty() && o.bot.empty()) driver.SpreadPointer(due);
        auto draw = [&] {
            drawer.Render(scene, window->FramebufferWidth(), window->FramebufferHeight());
            if (!o.screenshot.empty() && o.frames >= 0 && ran == o.frames) screenshot = renderer.SaveScreenshot(o.screenshot);
            if (o.stats) renderer.FinishFrame();  // reads the shaded pixels
            window->Present();
        };
        if (due == 0) draw();  // a display faster than the game: the same picture again
        for (int k = 0; k < due && !app.QuitRequested() && !stop.Due(f); ++k, ++f) {
            ran = f;
            if (k + 1 < due) {
                driver.Run(f, dt);
            } else {
                driver.Run(f, dt, draw);
            }
        }
        AddFrame(stats, FramePacer::Now() - began, renderer);
        // Closing the window is quitting, in every scene.
        if (window->ShouldClose()) app.Quit();
        // --fps holds its rate whatever the scene asked for (the pacer, not the display's vsync).
        if (o.fps >= 0) {
            app.SetTargetFrameRate(static_cast<int>(o.fps));
            app.SetVSyncCount(0);
        }
        window->PaceFrame(app);
    }
    return ran;
}

// Off-screen drawing for a headless run that draws every frame.
struct HeadlessDrawing {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    SceneRenderer drawer;
    GizmoDrawer gizmos;

    HeadlessDrawing(Scene& scene, std::unique_ptr<GlContext> c, const RunOptions& o)
        : context(std::move(c)),
          renderer(std::make_unique<GlRenderer>(*context, SettingsFor(o, true), scene.GetLog())),
          drawer(renderer.get()),
          gizmos(scene) {
        drawer.edgeFilter = o.edgeFilter == 1;
        if (o.gizmos) drawer.decorate = [this](RenderFrame& f) { gizmos.Decorate(f); };
    }
    static std::unique_ptr<HeadlessDrawing> Make(Scene& scene, const RunOptions& o) {
        auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
        if (!context) return nullptr;
        return std::make_unique<HeadlessDrawing>(scene, std::move(context), o);
    }
    // Waits for the picture, as a window's present does, so that the frame's time is its drawing.
    void Draw(Scene& scene) {
        drawer.Render(scene, scene.Input().ScreenWidth(), scene.Input().ScreenHeight());
        renderer->FinishFrame();
    }
};

// Without a window the picture is drawn once, off screen, after the last frame.
Result<void> HeadlessScreenshot(Scene& scene, const std::string& path, const RunOptions& o) {
    auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
    // Read as it always was: "screenshot: no GL without a display here (...)".
    if (!context) return Problem{"", "", "no GL without a display here (EGL surfaceless failed)"};
    GlRenderer renderer(*context, SettingsFor(o, true), scene.GetLog());
    SceneRenderer drawer(&renderer);
    drawer.edgeFilter = o.edgeFilter == 1;
    GizmoDrawer gizmos(scene);
    if (o.gizmos) drawer.decorate = [&gizmos](RenderFrame& f) { gizmos.Decorate(f); };
    drawer.Render(scene, scene.Input().ScreenWidth(), scene.Input().ScreenHeight());
    return renderer.SaveScreenshot(path);
}

// What the user reads of a failed screenshot: the reason alone when there is no file to name.
std::string ScreenshotMessage(const Problem& p) { return p.file.empty() && p.path.empty() ? p.expected : p.Message(); }

// What one run holds from its set-up to its end. Declared in the order the pieces are made, so that
// they end in the reverse one.
struct GameRun {
    RunOptions o;
    std::chrono::steady_clock::time_point setUpBegan;
    bool windowed = false;
    std::optional<NoDisplayPlay> noDisplayPlay;
    std::unique_ptr<Session> session;
    std::optional<FrameDriver> driver;
    InputRecorder recorder;
    // The level the run started at, as the round file names it: the first level the game made.
    int64_t startLevel = -1;
    std::string startCode, startMode;  // the first level's code and way, when it was a generated one
    int32_t startDate = 0;
    bool levelSeen = false;
    int levelListener = -1;
    RoundSummary summary;
    int listener = -1;
    RoundEndStop stop;
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::time_point ended;
    int64_t ran = 0;
    Result<void> screenshot;
    RunStats stats;
    // The no-display play's own picture is a bonus: without headless drawing it is only missed.
    bool shotOptional = false;
    std::string screenshotProblem;
    Result<void> recorded;
    bool seriesDone = true;
};

// The replay, the no-display fallback and the session with its listeners. Answers the exit code
// when the run cannot start.
std::optional<int> PrepareRun(const RunOptions& given, GameRun& run) {
    run.setUpBegan = std::chrono::steady_clock::now();
    RunOptions& o = run.o;
    o = given;
    if (Result<void> replay = ApplyReplay(o); !replay) return Fail(replay.Error().Message());
    // A replay without --store plays on a store in memory.
    const std::string storePath = !o.store.empty() ? o.store : o.replay.empty() ? FileStore::DefaultPath() : "";
    if (Result<void> apart = CheckFilesApart(o, AssetsFolderFor(o), storePath); !apart) return Fail(apart.Error().Message());
    const Result<void> display = o.headless ? Result<void>() : DesktopWindow::DisplayAvailable();
    run.windowed = !o.headless && display;
    if (!display) {
        std::printf("lootline: no window: %s\nlootline: so the game runs headless (for a window, start it in a "
                    "desktop session, or under a virtual display: xvfb-run -a scripts/play)\n",
                    display.Error().expected.c_str());
        if (LeavesPlayToProgram(o)) {
            Result<NoDisplayPlay> play = PrepareNoDisplayPlay(o, AssetsFolderFor(o));
            if (!play) return Fail(play.Error().Message());
            run.noDisplayPlay = *play;
            std::printf("lootline: the bot plays level 1, on a store of its own: your progress is kept\n");
        }
    }
    Result<std::unique_ptr<Session>> setUp = SetUpRun(o);
    if (!setUp) {
        if (run.noDisplayPlay) EndNoDisplayPlay(*run.noDisplayPlay, false);
        return Fail(setUp.Error().Message());
    }
    run.session = std::move(*setUp);
    Session& session = *run.session;
    Scene& scene = *session.scene;
    FrameDriver& driver = run.driver.emplace(scene, Application::Get(), session.script ? &*session.script : nullptr);
    driver.SetBot(session.bot.get());
    driver.SetSeries(session.series.get());
    run.startLevel = o.level > 0 ? o.level : -1;
    if (!o.record.empty()) {
        driver.SetRecorder(&run.recorder);
        run.levelListener = scene.GetTrace().AddListener([&run](const Json& line) {
            if (run.levelSeen || events::level != TraceEventOf(line)) return;
            run.levelSeen = true;
            run.startCode = line.value("code", "");
            if (line.value("mode", "") != "code") run.startMode = line.value("mode", "");
            run.startDate = line.value("date", 0);
            if (run.startLevel < 0 && line.contains("levelIndex") && line["levelIndex"].is_number_integer())
                run.startLevel = line["levelIndex"].get<int64_t>() + 1;
        });
    }
    if (o.summary || o.untilRoundEnd)
        run.listener = scene.GetTrace().AddListener([&summary = run.summary](const Json& line) { summary.Observe(line); });
    run.stop = RoundEndStop{o.untilRoundEnd, &run.summary};
    run.stop.after = FramesIn(kAfterRoundEndSeconds, o.dt);
    return std::nullopt;
}

// The frames without a window, each drawn off screen with --draw; then the screenshot.
std::optional<int> RunHeadless(GameRun& run) {
    const RunOptions& o = run.o;
    Session& session = *run.session;
    Scene& scene = *session.scene;
    Application& app = Application::Get();
    const float dt = static_cast<float>(o.dt);
    // The bot plays its round to the end, unless --frames says otherwise.
    // A series keeps its own time limits, round by round.
    const int64_t frames = o.frames >= 0       ? o.frames
                           : o.untilRoundEnd ? FramesIn(kRoundEndCapSeconds, o.dt)
                           : session.series  ? INT64_MAX
                           : session.bot     ? FramesIn(kBotSeconds, o.dt)
                                             : kDemoFrames;
    // --draw: every frame is drawn off screen, as a window would draw it.
    std::unique_ptr<HeadlessDrawing> drawing;
    if (o.draw) {
        drawing = HeadlessDrawing::Make(scene, o);
        if (!drawing) return Fail("--draw: no GL without a display here (EGL surfaceless failed)");
    }
    for (int64_t f = 1; f <= frames && !app.QuitRequested() && !run.stop.Due(f); ++f) {
        const double frameBegan = FramePacer::Now();
        if (drawing) {
            run.driver->Run(f, dt, [&] { drawing->Draw(scene); });
        } else {
            run.driver->Run(f, dt);
        }
        if (drawing)
            AddFrame(run.stats, FramePacer::Now() - frameBegan, *drawing->renderer);
        else
            run.stats.Add(FramePacer::Now() - frameBegan, -1);
        run.ran = f;
        if (session.bot && o.frames < 0 && !o.untilRoundEnd && session.bot->Finished()) break;
        if (session.series && o.frames < 0 && !o.untilRoundEnd && session.series->Finished()) break;
    }
    if (!o.screenshot.empty()) {
        if (drawing && run.ran > 0) {
            // The last frame's own picture.
            run.screenshot = drawing->renderer->SaveScreenshot(o.screenshot);
        } else {
            run.screenshot = HeadlessScreenshot(scene, o.screenshot, o);
        }
    }
    return std::nullopt;
}

// The frame loop, in a window or headless. Answers the exit code when it cannot run.
std::optional<int> LoopRun(GameRun& run) {
    const RunOptions& o = run.o;
    Scene& scene = *run.session->scene;
    run.began = std::chrono::steady_clock::now();
    // Headless runs are silent unless asked, so that tests neither make noise nor depend on a device.
    if (run.windowed || o.audio || AudioSystem::AskedByEnvironment()) scene.Service<AudioSystem>().OpenDevice();
    if (!run.windowed) return RunHeadless(run);
    Result<int64_t> frames = RunWindowed(o, scene, Application::Get(), *run.driver, run.screenshot, run.stats, run.stop);
    if (!frames) return Fail("cannot open a window: " + frames.Error().expected);
    run.ran = *frames;
    return std::nullopt;
}

// The quit in the trace, then what the run prints: frames, the bot's outcome, the recording, the
// summary and the stats.
void ReportRun(GameRun& run) {
    const RunOptions& o = run.o;
    Session& session = *run.session;
    Scene& scene = *session.scene;
    Application& app = Application::Get();
    Log& log = scene.GetLog();
    run.shotOptional = run.noDisplayPlay && !run.noDisplayPlay->screenshot.empty();
    run.screenshotProblem = run.screenshot ? std::string() : ScreenshotMessage(run.screenshot.Error());
    if (!run.screenshot && !run.shotOptional) log.Error("screenshot: " + run.screenshotProblem);
    scene.NotifyQuit();
    scene.GetTrace().Write(events::quit, {{"frames", run.ran}, {"requested", app.QuitRequested()}});
    if (run.listener >= 0) scene.GetTrace().RemoveListener(run.listener);
    if (run.levelListener >= 0) scene.GetTrace().RemoveListener(run.levelListener);
    run.ended = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(run.ended - run.began).count();
    std::printf("lootline: %lld frames (%.2f s of game time) in %.1f ms, %zu objects, %d warnings\n",
                static_cast<long long>(run.ran), scene.Clock().time, seconds * 1000.0, scene.ObjectCount(), log.Warnings());
    if (const Bot* bot = session.bot.get()) {
        const Plan& plan = bot->GetPlan();
        std::printf("lootline: bot %s: %s%s%s\n", o.bot.c_str(), BotOutcomeName(bot->Outcome()),
                    plan.found ? "" : " (", plan.found ? "" : (plan.reason + ")").c_str());
    }
    if (const BotSeries* series = session.series.get()) {
        std::printf("lootline: bot %s: %lld of %lld rounds played, %lld won (%lld finishes hurried), %lld lost\n", o.bot.c_str(),
                    static_cast<long long>(series->Played()), static_cast<long long>(o.rounds),
                    static_cast<long long>(series->Won()), static_cast<long long>(series->Hurried()),
                    static_cast<long long>(series->Lost()));
        if (!series->Failure().empty()) std::fprintf(stderr, "lootline: the bot's rounds stopped at %s\n", series->Failure().c_str());
        // Cut short by --frames or a quit is what was asked for; a round gone wrong is not.
        run.seriesDone = series->Failure().empty();
    }
    if (!o.record.empty()) {
        RoundFile round;
        round.level = std::max<int64_t>(run.startLevel, 1);
        round.style = SceneStyle(session.scenePath);
        if (round.style.empty()) round.scene = session.scenePath;
        round.seed = o.seed;
        round.code = run.startCode;
        round.mode = run.startMode;
        round.date = run.startDate;
        round.frameTime = o.dt;
        round.frames = run.ran;
        round.input = run.recorder.Script(scene.Input().ScreenPoints());
        run.recorded = WriteWholeFile(o.record, RoundFileText(round), "the recording");
        if (!run.recorded)
            std::fprintf(stderr, "lootline: the recording was not written: %s\n", run.recorded.Error().Message().c_str());
    }
    // Wall time from before the set-up: what the player waited for.
    if (o.summary)
        std::printf("lootline: %s\n",
                    run.summary.Line(run.ran, std::chrono::duration<double>(run.ended - run.setUpBegan).count()).c_str());
    if (run.noDisplayPlay) {
        if (run.shotOptional && run.screenshot) std::printf("lootline: screenshot: %s\n", run.noDisplayPlay->screenshot.c_str());
        if (run.shotOptional && !run.screenshot) std::printf("lootline: no screenshot (%s)\n", run.screenshotProblem.c_str());
    }
    if (o.stats) {
        const int rate = o.fps >= 0 ? static_cast<int>(o.fps) : app.TargetFrameRate();
        for (const std::string& line : run.stats.Lines(RunStats::BudgetFor(rate))) std::printf("lootline: %s\n", line.c_str());
    }
}

// The scene's end, the trace closed, the no-display play's folder cleared. Answers the exit code.
int FinishRun(GameRun& run) {
    Scene& scene = *run.session->scene;
    // What the scene's end writes still goes into the trace; then the file must close in full.
    scene.End();
    const Result<void> traced = scene.GetTrace().Close();
    if (!traced) std::fprintf(stderr, "lootline: the trace was not written in full: %s\n", traced.Error().Message().c_str());
    if (run.noDisplayPlay) {
        // The session (and with it the store) ends before its folder is cleared.
        run.session.reset();
        EndNoDisplayPlay(*run.noDisplayPlay, run.shotOptional && run.screenshot);
        if (run.shotOptional) run.screenshot = Result<void>();
    }
    if (!run.screenshot) std::fprintf(stderr, "lootline: the screenshot was not written: %s\n", run.screenshotProblem.c_str());
    return traced && run.screenshot && run.recorded && run.seriesDone ? 0 : 1;
}

}  // namespace

int RunGame(const RunOptions& given) {
    GameRun run;
    if (std::optional<int> failed = PrepareRun(given, run)) return *failed;
    if (std::optional<int> failed = LoopRun(run)) return *failed;
    ReportRun(run);
    return FinishRun(run);
}

}  // namespace lootline
