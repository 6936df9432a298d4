// The web game: the same scenes as the desktop program, in the page's canvas, one frame per
// animation frame of the browser.
//
// The page may choose the scene with ?scene=FILE (relative to the assets, like --scene), or the
// game's scene of a steering style with ?style=Standart|Runner|LerpRunner|Rotater (like --style), and ask
// for periodic trace lines with ?trace-every=N (like --trace-every). Log
// lines go to the browser's console (info, warnings and errors at their own levels); trace lines,
// the same JSON Lines the desktop writes with --trace, are kept in globalThis.lootlineTrace (and
// go to the console's debug level). globalThis.lootline offers hooks for tests: elementCenter(name)
// answers the CSS position of a UI element's centre on the page; stats() answers the lines that
// --stats prints (frame times, frames over budget, draws per frame, peak memory) for the frames so
// far, and the ratio the canvas draws at; pinRatio(r) draws at r pixels per CSS pixel from the
// next frame on (0: the frame times decide again). ?fps=N holds N frames a second (0: every animation
// frame), like --fps. ?ratio=R draws at R pixels per CSS pixel throughout (from 0.1 to 4),
// instead of lowering the ratio while frames run long: for measuring and for tests.
//
// Vibration goes to navigator.vibrate (the game's haptics, game/feedback/Haptics.h). Sound: the
// browser lets Web Audio play only after a gesture of the player; the game's audio context is
// resumed on the first lift of a finger (or a click, or a key), where the browser allows it.
//
// A page cannot close its own tab: a quit (Escape) ends the scene, and the page says that the game
// has stopped; a tap there loads the scene again, which starts at the stored level.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/FrameDriver.h"
#include "app/RunStats.h"
#include "app/Setup.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Application.h"
#include "engine/platform/web/LocalStore.h"
#include "engine/platform/web/WebCanvas.h"
#include "engine/assets/AssetRoot.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"

namespace lootline {
namespace {

EM_JS(void, lootline_console, (int level, const char* text), {
    var s = UTF8ToString(text);
    if (level == 2) console.error(s);
    else if (level == 1) console.warn(s);
    else console.log(s);
});

EM_JS(void, lootline_trace_line, (const char* line), {
    var s = UTF8ToString(line);
    (globalThis.lootlineTrace = globalThis.lootlineTrace || []).push(s);
    console.debug(s);
});

// The scene named by ?scene= in the page's address, written into `out`; 0 when none.
EM_JS(int, lootline_scene_parameter, (char* out, int capacity), {
    var s = new URLSearchParams(window.location.search).get("scene");
    if (!s || lengthBytesUTF8(s) >= capacity) return 0;
    stringToUTF8(s, out, capacity);
    return 1;
});

// ?style=NAME, written into `out`; 0 when none.
EM_JS(int, lootline_style_parameter, (char* out, int capacity), {
    var s = new URLSearchParams(window.location.search).get("style");
    if (!s || lengthBytesUTF8(s) >= capacity) return 0;
    stringToUTF8(s, out, capacity);
    return 1;
});

// ?trace-every=N as --trace-every N: the hand's position (and the like) every N frames; 0 when
// absent or not a whole number from 0 to 1000000.
EM_JS(int, lootline_trace_every_parameter, (), {
    var s = new URLSearchParams(window.location.search).get("trace-every");
    var n = Number(s);
    if (!s || !Number.isInteger(n) || String(n) !== s || n < 0 || n > 1000000) return 0;
    return n;
});

// ?ratio=R: a fixed drawing ratio; 0 when absent or not a number from 0.1 to 4.
EM_JS(double, lootline_ratio_parameter, (), {
    var s = new URLSearchParams(window.location.search).get("ratio");
    var n = Number(s);
    if (!s || !Number.isFinite(n) || n < 0.1 || n > 4) return 0;
    return n;
});

// ?fps=N as --fps N; -1 when absent or not a whole number from 0 to 1000.
EM_JS(int, lootline_fps_parameter, (), {
    var s = new URLSearchParams(window.location.search).get("fps");
    var n = Number(s);
    if (!s || !Number.isInteger(n) || String(n) !== s || n < 0 || n > 1000) return -1;
    return n;
});

EM_JS(void, lootline_first_frame, (), {
    var t = performance.now();
    globalThis.lootlineFirstFrameMs = t;
    var canvas = document.querySelector("#canvas");
    if (canvas) globalThis.lootlineFirstFrameRatio = canvas.width / canvas.getBoundingClientRect().width;
    var status = document.getElementById("status");
    if (status) status.textContent = "";
    console.log("first frame drawn " + t.toFixed(0) + " ms after the page started loading");
});

// The stopped screen over the canvas; a tap (or a click) on it removes it and starts the game again.
EM_JS(void, lootline_show_stopped, (), {
    var screen = document.createElement("div");
    screen.id = "stopped";
    screen.setAttribute("role", "button");
    screen.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;" +
        "justify-content:center;background:#2b3040;color:#e8ecf6;font:600 28px sans-serif;" +
        "text-align:center;cursor:pointer;touch-action:none;user-select:none;-webkit-user-select:none";
    screen.innerHTML = "<div>The game has stopped</div>" +
        "<div style='font-weight:400;font-size:20px;margin-top:16px;opacity:0.85'>Tap to play again</div>";
    var started = false;
    var again = function(e) {
        e.preventDefault();
        if (started) return;
        started = true;
        screen.remove();
        _lootline_restart();
    };
    screen.addEventListener("click", again);
    screen.addEventListener("touchend", again);
    document.body.appendChild(screen);
});

EM_JS(void, lootline_vibrate, (int milliseconds), {
    if (navigator.vibrate) navigator.vibrate(milliseconds);
});

// Chrome grants the right to play on a touch's end, not on its start (where emscripten's own
// resume listens), so the context is resumed on every kind of gesture until it runs.
EM_JS(void, lootline_unlock_audio, (), {
    var kinds = ["touchend", "pointerup", "mouseup", "click", "keydown"];
    var unlock = function() {
        var ctx = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx : null;
        if (!ctx) return;
        if (ctx.state === "running") {
            kinds.forEach(function(k) { document.removeEventListener(k, unlock, true); });
            return;
        }
        ctx.resume().then(function() { if (ctx.state === "running") unlock(); }, function() {});
    };
    kinds.forEach(function(k) { document.addEventListener(k, unlock, true); });
});

EM_JS(void, lootline_install_hooks, (), {
    globalThis.lootline = globalThis.lootline || {};
    globalThis.lootline.elementCenter = function(name) {
        var buffer = _lootline_name_buffer();
        stringToUTF8(name, buffer, 256);
        var at = _lootline_element_center();
        if (!at) return null;
        var canvas = document.querySelector("#canvas");
        var r = canvas.getBoundingClientRect();
        var x = HEAPF32[at >> 2], y = HEAPF32[(at >> 2) + 1];
        return { x: r.left + x * r.width / canvas.width, y: r.top + (canvas.height - y) * r.height / canvas.height };
    };
    globalThis.lootline.stats = function() { return UTF8ToString(_lootline_stats()).split("\n"); };
    globalThis.lootline.pinRatio = function(ratio) { _lootline_pin_ratio(ratio); };
});

#if defined(LOOTLINE_WEB_DEFAULT_SCENE)
constexpr const char* kDefaultScene = LOOTLINE_WEB_DEFAULT_SCENE;
#else
constexpr const char* kDefaultScene = "showcase/showcase.json";
#endif
constexpr const char* kAssets = "/assets";

// Everything the page's game holds; it lives as long as the page.
struct WebGame {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<PresetStore> styleStore;  // ?style=: the store answers it until the player picks one
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<SceneRenderer> drawer;
    std::unique_ptr<FrameDriver> driver;
    std::shared_ptr<Template> sceneTemplate;
    std::string scenePath;
    RunStats stats;
    int fps = -1;  // ?fps=N; -1: the game's rate
    double last = -1;
    int64_t frames = 0;
    bool quit = false;
};

WebGame* g_game = nullptr;
char g_name[256];
float g_center[2];

bool Frame(WebGame& game, double now) {
    Scene& scene = *game.scene;
    Application& app = Application::Get();
    // Real time between frames, held to a sane range so a hidden tab does not teleport the game.
    const float dt = game.last < 0 ? 1.0f / 60 : static_cast<float>(std::clamp(now - game.last, 1.0 / 1000, 0.1));
    // The time between drawn frames is what the player sees, and what sets the drawing ratio.
    if (game.last >= 0) game.canvas->FrameTook(now - game.last);
    game.last = now;
    const double began = emscripten_get_now();
    game.canvas->PollInput(scene.Input());
    game.driver->Run(game.frames + 1, dt,
                     [&] { game.drawer->Render(scene, game.canvas->FramebufferWidth(), game.canvas->FramebufferHeight()); });
    // The browser draws the frame after this returns; what is measured is the frame's own work.
    game.stats.Add((emscripten_get_now() - began) / 1000.0, game.renderer->Stats().drawCalls);
    if (game.fps >= 0) app.SetTargetFrameRate(game.fps);
    if (++game.frames == 1) lootline_first_frame();
    if (app.QuitRequested()) {
        scene.NotifyQuit();
        scene.GetTrace().Write("quit", {{"frames", game.frames}, {"requested", true}});
        game.quit = true;
        // The scene ends here; what stays on the page is the stopped screen, not a frozen frame.
        game.driver.reset();
        if (game.store) game.store->SetLog(nullptr);
        game.scene->End();
        game.scene.reset();
        lootline_show_stopped();
        return false;
    }
    return true;
}

// A fresh scene of the page's scene file, logging to the console and tracing to the page; it
// reads its level from the page's store.
void NewScene(WebGame& game) {
    game.scene = std::make_unique<Scene>();
    Scene& scene = *game.scene;
    Log& log = scene.GetLog();
    log.SetEcho(false, false);
    log.AddSink([](LogLevel level, const std::string& text) {
        lootline_console(level == LogLevel::Info ? 0 : (level == LogLevel::Warning ? 1 : 2), text.c_str());
    });
    Trace& trace = scene.GetTrace();
    trace.AddListener([](const Json& line) { lootline_trace_line(line.dump(-1, ' ', false, Json::error_handler_t::replace).c_str()); });
    log.AddSink([&trace](LogLevel level, const std::string& text) {
        Json f{{"text", text}};
        if (level != LogLevel::Info) f["level"] = level == LogLevel::Warning ? "warning" : "error";
        trace.Write("log", f);
    });
    if (game.store) game.store->SetLog(&log);
    scene.SetStore(game.styleStore ? static_cast<KeyValueStore*>(game.styleStore.get()) : game.store.get());
}

void StartScene(WebGame& game) {
    Application& app = Application::Get();
    Scene& scene = *game.scene;
    Trace& trace = scene.GetTrace();
    trace.SetPeriod(lootline_trace_every_parameter());
    trace.Write("start", {{"scene", game.scenePath}, {"seed", 1}, {"dt", 0}, {"targetFrameRate", app.TargetFrameRate()},
                          {"vSyncCount", app.VSyncCount()}});
    scene.Service<AudioSystem>().OpenDevice();
    scene.SpawnAll(*game.sceneTemplate);
    game.driver = std::make_unique<FrameDriver>(scene, app, nullptr);
    game.last = -1;
    game.quit = false;
    RunAnimationFrames(app, [&game](double seconds) { return Frame(game, seconds); });
}

int Start() {
    RegisterAllTypes();
    Application& app = Application::Get();
    app.BeginRun();
    app.RunBeforeSceneLoad();

    auto* game = new WebGame();
    g_game = game;
    NewScene(*game);
    Scene& scene = *game->scene;
    Log& log = scene.GetLog();
    game->store = std::make_unique<LocalStore>(&log);
    scene.SetStore(game->store.get());

    Result<std::unique_ptr<WebCanvas>> canvas = WebCanvas::Open("#canvas");
    if (!canvas) {
        log.Error("cannot draw: " + canvas.Error().expected);
        return 1;
    }
    game->canvas = std::move(*canvas);
    log.Info("canvas: " + game->canvas->GlDescription());
    game->context = GlContext::AdoptCurrent(GlFlavour::Es30);
    SetAssetRoot(kAssets);
    game->renderer = std::make_unique<GlRenderer>(*game->context, RendererSettings{}, log);
    game->drawer = std::make_unique<SceneRenderer>(game->renderer.get());

    char chosen[256];
    std::string scenePath = lootline_scene_parameter(chosen, sizeof chosen) ? chosen : kDefaultScene;
    if (lootline_style_parameter(chosen, sizeof chosen)) {
        // An unknown style is said on the console and the default scene played.
        bool known = false;
        for (const auto& row : kStyleScenes)
            if (std::string(chosen) == row[0]) scenePath = row[1], known = true;
        if (!known) log.Warn(std::string("?style=") + chosen + ": expected one of Standart, Runner, LerpRunner, Rotater");
        if (known) {
            game->styleStore = std::make_unique<PresetStore>(*game->store, "SteeringStyle", StyleNumber(chosen));
            scene.SetStore(game->styleStore.get());
        }
    }
    game->assets = std::make_unique<AssetDatabase>(kAssets);
    Result<std::shared_ptr<Template>> sceneTemplate = game->assets->LoadTemplate(scenePath);
    if (!sceneTemplate) {
        log.Error("cannot load the scene: " + sceneTemplate.Error().Message());
        return 1;
    }
    game->sceneTemplate = *sceneTemplate;
    game->scenePath = scenePath;
    game->fps = lootline_fps_parameter();
    // A page that holds a low frame rate has long frames by choice: the budget follows it.
    if (game->fps > 0 && game->fps < 45) game->canvas->SetFrameBudget(1.15 / game->fps);
    if (const double ratio = lootline_ratio_parameter(); ratio > 0) game->canvas->PinRatio(ratio);
    lootline_install_hooks();
    app.SetVibrator([](int milliseconds) { lootline_vibrate(milliseconds); });
    lootline_unlock_audio();
    StartScene(*game);
    return 0;
}

}  // namespace
}  // namespace lootline

extern "C" {

EMSCRIPTEN_KEEPALIVE char* lootline_name_buffer() { return lootline::g_name; }

// The --stats lines for the frames so far, one a line; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* lootline_stats() {
    static std::string text;
    text.clear();
    if (!lootline::g_game) return "";
    const lootline::WebGame& game = *lootline::g_game;
    const int rate = game.fps >= 0 ? game.fps : lootline::Application::Get().TargetFrameRate();
    for (const std::string& line : game.stats.Lines(lootline::RunStats::BudgetFor(rate))) {
        if (!text.empty()) text += "\n";
        text += line;
    }
    if (game.canvas) {
        const lootline::RenderScale& scale = game.canvas->Scale();
        char line[160];
        std::snprintf(line, sizeof line, "drawn at %.2f pixels per CSS pixel (at most %.2f here; lowered %d times, raised %d)",
                      game.canvas->Ratio(), scale.HeldRatio(), scale.Lowerings(), scale.Raisings());
        text += std::string(text.empty() ? "" : "\n") + line;
    }
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE void lootline_pin_ratio(double ratio) {
    if (lootline::g_game && lootline::g_game->canvas) lootline::g_game->canvas->PinRatio(ratio);
}

// The stopped screen's tap: the same scene again, at the level the store holds now.
EMSCRIPTEN_KEEPALIVE void lootline_restart() {
    lootline::WebGame* game = lootline::g_game;
    if (!game || !game->quit) return;
    lootline::Application::Get().CancelQuit();
    lootline::NewScene(*game);
    lootline::StartScene(*game);
}

// The centre of the named UI element in drawing-buffer pixels from the bottom-left; null when
// there is none.
EMSCRIPTEN_KEEPALIVE float* lootline_element_center() {
    if (!lootline::g_game || !lootline::g_game->scene) return nullptr;
    lootline::g_name[sizeof lootline::g_name - 1] = '\0';
    lootline::Vec2 at;
    if (!lootline::FindUiElementCenter(*lootline::g_game->scene, lootline::g_name, at)) return nullptr;
    lootline::g_center[0] = at.x;
    lootline::g_center[1] = at.y;
    return lootline::g_center;
}

}  // extern "C"

int main() { return lootline::Start(); }
