// The web game: the same scenes as the desktop program, in the page's canvas, one frame per
// animation frame of the browser.
//
// The page may choose the scene with ?scene=FILE (relative to the assets, like --scene), or the
// game's scene of a steering style with ?style=NAME (like --style: a style's name), and ask
// for periodic trace lines with ?trace-every=N (like --trace-every). Log
// lines go to the browser's console (info, warnings and errors at their own levels); trace lines,
// the same JSON Lines the desktop writes with --trace, are kept in globalThis.lootlineTrace (and
// go to the console's debug level). globalThis.lootline offers hooks for tests: elementCenter(name)
// answers the CSS position of a UI element's centre on the page; stats() answers the lines that
// --stats prints (frame times, frames over budget, draws per frame, peak memory) for the frames so
// far, and the ratios the 3D picture and the canvas (the screens' text and buttons) draw at;
// sceneRatio() answers the 3D picture's; pinRatio(r) draws the 3D picture at r pixels per CSS pixel from the
// next frame on (0: the frame times decide again). ?fps=N holds N frames a second (0: every animation
// frame), like --fps. ?ratio=R draws the 3D picture at R pixels per CSS pixel throughout (0.1 to 4),
// instead of lowering the ratio while frames run long: for measuring and for tests.
//
// The game steps in frames of 1/120 s whatever the display's rate (app/FixedSteps.h), and keeps
// the pointer events of every frame, so that lootline.saveRound() answers the play so far as a
// round file (app/RoundFile.h) that `lootline --replay` plays again on the desktop. The other way
// round, lootline.replay(text, {fast}) (the page's "Replay a round" file picker, or ?round=URL)
// plays a round file, steered by the file alone, on a store of its own: the trace is the one the
// desktop writes for it. `fast` runs the frames as fast as they go instead of in real time.
//
// Vibration goes to navigator.vibrate (the game's haptics, game/feedback/Haptics.h). Sound: the
// browser lets Web Audio play only after a gesture of the player; the game's audio context is
// resumed on the first lift of a finger (or a click, or a key), where the browser allows it.
//
// The ways to play: ?mode=campaign|endless|daily plays that way for the visit (like --mode; the
// start screen's choice is what is stored), ?code=CODE plays a level code's level first (a code
// that cannot be played is said on the start screen, and the way chosen plays), ?date=YYYY-MM-DD
// sets the daily level's day (like --date; else today, UTC). A generated level is proven by the
// bot before it shows; the proof of the next one runs in slices of at most kProofSlice between
// frames while the finish of the round before plays (lootline.proofSlices() answers the worst
// slice and how many ran). The finish screen's "Share level" hands the page a code: it shares a
// link to the page with ?code= through navigator.share where the browser has it, else copies it.
//
// A page cannot close its own tab: a quit (Escape) ends the scene, and the page says that the game
// has stopped; a tap there loads the scene again, which starts at the stored level.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/FixedSteps.h"
#include "app/FrameDriver.h"
#include "app/RoundFile.h"
#include "app/RoundSummary.h"
#include "app/RunStats.h"
#include "app/Setup.h"
#include "app/TraceEvents.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Application.h"
#include "engine/platform/web/LocalStore.h"
#include "engine/platform/web/WebCanvas.h"
#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "game/round/TraceEvents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"
#include "game/arm/SteeringStyle.h"
#include "game/modes/PlayModes.h"

namespace lootline {
namespace {

EM_JS(void, lootline_console, (int level, const char* text), {
    var s = UTF8ToString(text);
    if (level == 2) console.error(s);
    else if (level == 1) console.warn(s);
    else console.log(s);
});

// The replay that ended: its frames are all in the trace.
EM_JS(void, lootline_replay_done, (), { globalThis.lootlineReplayDone = true; });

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
EM_JS(void, lootline_show_stopped, (const char* heading), {
    var screen = document.createElement("div");
    screen.id = "stopped";
    screen.setAttribute("role", "button");
    screen.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;" +
        "justify-content:center;background:#2b3040;color:#e8ecf6;font:600 28px sans-serif;" +
        "text-align:center;cursor:pointer;touch-action:none;user-select:none;-webkit-user-select:none";
    screen.innerHTML = "<div>" + UTF8ToString(heading) + "</div>" +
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

// ?NAME=VALUE, written into `out`; 0 when absent or too long.
EM_JS(int, lootline_query_parameter, (const char* name, char* out, int capacity), {
    var s = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (s === null || lengthBytesUTF8(s) >= capacity) return 0;
    stringToUTF8(s, out, capacity);
    return 1;
});

// A link to this page that plays the code: the browser's share sheet where it has one, else the
// clipboard (and the console, where neither is allowed).
EM_JS(void, lootline_share_code, (const char* code), {
    var u = new URL(globalThis.lootlinePage ? globalThis.lootlinePage.plainAddress() : window.location.href);
    ["mode", "date", "code"].forEach(function(k) { u.searchParams.delete(k); });
    u.searchParams.set("code", UTF8ToString(code));
    var link = u.href;
    var text = "A level of Lootline: " + UTF8ToString(code);
    globalThis.lootlineShared = link;
    var copy = function() {
        if (navigator.clipboard && navigator.clipboard.writeText)
            navigator.clipboard.writeText(link).then(function() { console.log("copied " + link); },
                                                     function(e) { console.log("share: " + link + " (" + e + ")"); });
        else console.log("share: " + link);
    };
    if (navigator.share) navigator.share({ title: "Lootline", text: text, url: link }).catch(function(e) {
        if (!e || e.name !== "AbortError") copy();
    });
    else copy();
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

// A start-up problem on the page (the page's problem screen; the console has the log line).
EM_JS(void, lootline_show_start_problem, (const char* text, const char* detail), {
    if (globalThis.lootlinePage)
        globalThis.lootlinePage.showProblem("The game could not start", UTF8ToString(text), UTF8ToString(detail));
});

// `maxRoundBytes`: the largest round file taken (as the desktop's reads), checked before any of it
// reaches the game, which would run out of memory parsing a much larger one.
EM_JS(void, lootline_install_hooks, (double maxRoundBytes), {
    globalThis.lootline = globalThis.lootline || {};
    var megabytes = function(bytes) { return Math.round(bytes / 104857.6) / 10; };
    var tooLarge = function(bytes) {
        var over = bytes !== undefined && megabytes(bytes) > megabytes(maxRoundBytes);
        return "the round file: expected at most " + megabytes(maxRoundBytes) + " MB (it is " +
            (over ? megabytes(bytes) + " MB" : "larger") + ")";
    };
    // A round that cannot be played, on the page: the player's words, the exact fault, and the
    // way to the game (`button`: when a game runs, the button goes back to it).
    var roundProblem = function(text, detail, button) {
        if (!globalThis.lootlinePage) return;
        globalThis.lootlinePage.showProblem("This round can't be played", text, detail, function() {
            // The address no longer names the round, so a reload plays the game too.
            history.replaceState(null, "", globalThis.lootlinePage.plainAddress());
            _lootline_play();
        }, button);
    };
    var notARound = "The file is damaged, or it is not a round of this game.";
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
    globalThis.lootline.saveRound = function() { return UTF8ToString(_lootline_round_text()); };
    // Answers the problem with the file as text, or "" when the replay starts; a round that cannot
    // start (its scene included) is answered before the game that runs is touched.
    globalThis.lootline.replay = function(text, options) {
        var fast = options && options.fast ? 1 : 0;
        if (typeof text !== "string") return "the round file: expected its text";
        var bytes = lengthBytesUTF8(text);
        if (bytes > maxRoundBytes) {
            console.warn(tooLarge(bytes));
            return tooLarge(bytes);
        }
        var size = bytes + 1;
        var buffer = _malloc(size);
        stringToUTF8(text, buffer, size);
        var problem = UTF8ToString(_lootline_replay(buffer, fast));
        _free(buffer);
        if (problem) console.warn(problem);
        return problem;
    };
    // The page's own controls: save the play so far, replay a file.
    var bar = document.getElementById("roundbar");
    if (bar && new URLSearchParams(window.location.search).has("rounds")) bar.classList.add("shown");
    if (bar) {
        document.getElementById("saveround").addEventListener("click", function() {
            var blob = new Blob([globalThis.lootline.saveRound()], { type: "application/json" });
            var a = document.createElement("a");
            a.href = URL.createObjectURL(blob);
            a.download = "lootline-round.json";
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(function() { URL.revokeObjectURL(a.href); }, 1000);
        });
        var picker = document.getElementById("roundfile");
        picker.addEventListener("change", function() {
            var file = picker.files && picker.files[0];
            if (!file) return;
            picker.value = "";
            var back = "Back to the game";
            if (file.size > maxRoundBytes) {
                console.warn(file.name + ": " + tooLarge(file.size));
                roundProblem("The file is too large to be a round.", file.name + ": " + tooLarge(file.size), back);
                return;
            }
            file.text().then(function(text) {
                var problem = globalThis.lootline.replay(text);
                if (problem) roundProblem(notARound, file.name + ": " + problem, back);
            }, function(e) {
                console.warn(file.name + ": " + e);
                roundProblem("The file could not be read.", file.name + ": " + e, back);
            });
        });
    }
    // ?round=URL replays the round file there (as the picker does); ?fast=1 as fast as it goes.
    var params = new URLSearchParams(window.location.search);
    // Each step that fails shows why on the page (the game is not playing meanwhile).
    var round = params.get("round");
    var refused = function(text, detail) { var e = new Error(detail); e.playerText = text; return e; };
    if (round === "") {
        console.warn("?round= is empty");
        roundProblem("The page's address names no round file.", "?round= is empty");
    } else if (round !== null) {
        fetch(round).then(function(r) {
            if (!r.ok) {
                throw refused(r.status === 404 ? "There is no round file at that address." : "The server did not hand out the round file.",
                              r.status + " " + r.statusText);
            }
            // The size is checked as it arrives: a body too large is cut off, never held whole.
            var length = Number(r.headers.get("Content-Length"));
            if (length > maxRoundBytes && !r.headers.get("Content-Encoding")) throw refused("The file is too large to be a round.", tooLarge(length));
            if (!r.body) return r.text();
            var reader = r.body.getReader();
            var parts = [], got = 0;
            var more = function() {
                return reader.read().then(function(piece) {
                    if (piece.done) return new Blob(parts).text();
                    got += piece.value.length;
                    if (got > maxRoundBytes) {
                        reader.cancel();
                        throw refused("The file is too large to be a round.", tooLarge(undefined));
                    }
                    parts.push(piece.value);
                    return more();
                });
            };
            return more();
        }).then(function(text) {
            var problem = globalThis.lootline.replay(text, { fast: params.get("fast") === "1" });
            if (problem) roundProblem(notARound, problem);
        }, function(e) {
            console.warn("?round=" + round + ": " + (e.message || e));
            roundProblem(e.playerText || "The round file could not be downloaded.", "?round=" + round + ": " + (e.message || e));
        });
    }
    globalThis.lootline.proofSlices = function() {
        var text = UTF8ToString(_lootline_proof_slice_ms());
        return { worstMs: _lootline_proof_worst_ms(), count: _lootline_proof_slices(), atNeed: _lootline_proofs_at_need(), nextReady: _lootline_proof_next_ready() === 1,
                 ms: text ? text.split(" ").map(Number) : [] };
    };
    globalThis.lootline.pinRatio = function(ratio) { _lootline_pin_ratio(ratio); };
    globalThis.lootline.sceneRatio = function() { return _lootline_scene_ratio(); };
});

// Whether the page's address has ?round=: the page then waits for that round instead of playing.
EM_JS(int, lootline_round_parameter, (), { return new URLSearchParams(window.location.search).has("round") ? 1 : 0; });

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
    std::string scenePath;  // of the page's play (a replay's own is in `round`)
    RunStats stats;
    int fps = -1;  // ?fps=N; -1: the game's rate
    double last = -1;
    int64_t frames = 0;
    bool quit = false;
    std::unique_ptr<FixedSteps> steps;
    // The play's events and the level it started at, for a round file.
    InputRecorder recorder;
    int64_t startLevel = -1;
    // A replay: its round, its store, where it stops; `pending` is a round waiting for the next
    // animation frame to take over from the scene that runs.
    std::optional<RoundFile> round, pending;
    bool fast = false, pendingFast = false;
    std::unique_ptr<MemoryStore> replayStore;
    std::unique_ptr<PresetStore> replayStyle, replayLevel;
    // The pending round's scene, loaded before the round is accepted: a round that cannot start
    // must not end the game that runs.
    std::shared_ptr<Template> replayTemplate, pendingTemplate;
    RoundSummary summary;
    RoundEndStop stop;
    InputState ignored;  // a replay's page input goes here
    // ?mode=, ?code=, ?date= for the page's own play (a replay plays its file's code alone).
    std::string mode, code;
    int32_t day = 0;
    std::string startCode, startMode;  // the first level's code and way, for a round file
    int32_t startDate = 0;
    bool levelSeen = false;
    // The worst proof slice and the count, over every scene of the page.
    double worstSlice = 0;
    int slices = 0, atNeed = 0;
    std::vector<double> sliceMs;  // every slice's milliseconds, in order
    bool nextReady = false;       // the next generated level is proven
};

// Every frame of play and of replays lasts this long (the desktop's default --dt).
constexpr double kFrameTime = 1.0 / 120.0;
// [s] The longest slice of a level's proof between two frames.
constexpr double kProofSlice = 0.004;
// A fast replay runs this many frames before the page draws one.
constexpr int kFastFrames = 240;

WebGame* g_game = nullptr;
// While the sound device opens: what it says about itself goes to the console only, so that the
// trace of a round is the same on every device.
bool g_deviceNotes = false;
char g_name[256];
float g_center[2];

void StartScene(WebGame& game);
void StartReplay(WebGame& game);

// Ends the scene that runs (its quit line written); what stays on the page is the stopped screen,
// not a frozen frame, unless a replay takes over.
void EndScene(WebGame& game, int64_t frames, bool requested, bool showStopped) {
    Scene& scene = *game.scene;
    scene.NotifyQuit();
    scene.GetTrace().Write(events::quit, {{"frames", frames}, {"requested", requested}});
    game.quit = true;
    game.driver.reset();
    if (game.store) game.store->SetLog(nullptr);
    game.scene->End();
    game.scene.reset();
    if (game.round) lootline_replay_done();
    if (showStopped) lootline_show_stopped(game.round ? "The replay has ended" : "The game has stopped");
}

bool Frame(WebGame& game, double now) {
    Scene& scene = *game.scene;
    Application& app = Application::Get();
    if (game.pending) {
        // A replay asked for takes over from whatever runs now.
        EndScene(game, game.frames, false, false);
        StartReplay(game);
        return false;
    }
    const bool replaying = game.round.has_value();
    const double elapsed = game.last < 0 ? kFrameTime : now - game.last;
    // The time between drawn frames is what the player sees, and what sets the drawing ratio.
    if (game.last >= 0) game.canvas->FrameTook(now - game.last);
    game.last = now;
    const double began = emscripten_get_now();
    game.canvas->PollInput(replaying ? game.ignored : scene.Input());
    if (replaying) {
        game.ignored.BeginFrame();
        if (game.ignored.EscapeDown()) app.Quit();
    }
    int due = replaying && game.fast ? kFastFrames : game.steps->Due(elapsed);
    if (replaying && game.round->frames >= 0)
        due = static_cast<int>(std::min<int64_t>(due, game.round->frames - game.frames));
    // The finger's way over a shown frame, spread over its frames (a replay feeds its file's).
    if (!replaying) game.driver->SpreadPointer(due);
    auto draw = [&] {
        game.drawer->sceneScale = game.canvas->SceneScale();
        game.drawer->Render(scene, game.canvas->FramebufferWidth(), game.canvas->FramebufferHeight());
    };
    if (due == 0) draw();
    bool stopped = false;
    for (int k = 0; k < due; ++k) {
        if (app.QuitRequested() || game.stop.Due(game.frames + 1)) {
            stopped = true;
            break;
        }
        game.driver->Run(game.frames + 1, static_cast<float>(kFrameTime), k + 1 == due ? std::function<void()>(draw) : std::function<void()>());
        ++game.frames;
    }
    // Between frames, outside the scene's own: a slice of the next level's proof, if one runs.
    if (PlayModes* modes = scene.FindFirst<PlayModes>()) {
        modes->AdvanceProof();
        game.worstSlice = std::max(game.worstSlice, modes->WorstSliceSeconds());
        game.slices = std::max(game.slices, modes->Slices());
        game.atNeed = std::max(game.atNeed, modes->ProofsAtNeed());
        game.nextReady = modes->NextReady();
        if (modes->SliceSeconds().size() > game.sliceMs.size())
            for (size_t i = game.sliceMs.size(); i < modes->SliceSeconds().size(); ++i) game.sliceMs.push_back(modes->SliceSeconds()[i] * 1000);
    }
    // The browser draws the frame after this returns; what is measured is the frame's own work.
    game.stats.Add((emscripten_get_now() - began) / 1000.0, game.renderer->Stats().drawCalls);
    if (game.fps >= 0) app.SetTargetFrameRate(game.fps);
    if (game.frames > 0 && game.frames <= due) lootline_first_frame();
    if (replaying) {
        const bool done = stopped || app.QuitRequested() || (game.round->frames >= 0 && game.frames >= game.round->frames) ||
                          game.stop.Due(game.frames + 1);
        if (done) {
            // As the desktop's headless run ends: the quit line says whether a quit was asked for.
            EndScene(game, game.frames, app.QuitRequested(), true);
            return false;
        }
        return true;
    }
    if (app.QuitRequested()) {
        EndScene(game, game.frames, true, true);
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
    trace.AddListener([](const Json& line) { lootline_trace_line(TraceLineText(line).c_str()); });
    trace.SetFrameTime(kFrameTime);
    log.AddSink([&trace](LogLevel level, const std::string& text) {
        if (g_deviceNotes && level == LogLevel::Info) return;
        Json f{{"text", text}};
        if (level != LogLevel::Info) f["level"] = level == LogLevel::Warning ? "warning" : "error";
        trace.Write(events::log, f);
    });
    if (game.store) game.store->SetLog(&log);
    scene.SetStore(game.styleStore ? static_cast<KeyValueStore*>(game.styleStore.get()) : game.store.get());
}

// The frames of a scene that starts: play or replay.
void BeginFrames(WebGame& game, const std::string& scenePath, uint64_t seed, const Template& sceneTemplate,
                 const InputScript* script, const std::string& mode, const std::string& code, int32_t day,
                 bool codeOfMode) {
    Application& app = Application::Get();
    Scene& scene = *game.scene;
    Trace& trace = scene.GetTrace();
    trace.SetPeriod(lootline_trace_every_parameter());
    scene.Rng().Seed(seed);
    if (script) scene.Input().SetScreenSize(script->screenWidth, script->screenHeight);
    // The start line as the desktop writes it, so that one round's traces compare as text.
    trace.Write(events::start, {{"scene", scenePath}, {"seed", seed}, {"dt", kFrameTime}, {"targetFrameRate", app.TargetFrameRate()},
                          {"vSyncCount", app.VSyncCount()}});
    g_deviceNotes = true;
    scene.Service<AudioSystem>().OpenDevice();
    g_deviceNotes = false;
    scene.SpawnAll(sceneTemplate);
    // A code that cannot be played is said on the start screen (ModeChoice) and in the console.
    if (PlayModes* modes = scene.FindFirst<PlayModes>())
        if (Result<void> configured = modes->Configure(ModeSetup{game.assets.get(), mode, code, day, kProofSlice, codeOfMode}); !configured)
            scene.GetLog().Warn("?code=" + code + ": " + configured.Error().Message());
    game.driver = std::make_unique<FrameDriver>(scene, app, script);
    game.steps = std::make_unique<FixedSteps>(kFrameTime);
    game.summary = RoundSummary();
    game.stop = RoundEndStop{game.round && game.round->frames < 0, &game.summary};
    trace.AddListener([&game](const Json& line) {
        game.summary.Observe(line);
        if (game.levelSeen || events::level != TraceEventOf(line)) return;
        game.levelSeen = true;
        game.startCode = line.value("code", "");
        game.startMode = line.value("mode", "") == "code" ? "" : line.value("mode", "");
        game.startDate = line.value("date", 0);
        if (line.contains("levelIndex") && line["levelIndex"].is_number_integer())
            game.startLevel = line["levelIndex"].get<int64_t>() + 1;
    });
    game.frames = 0;
    game.startLevel = -1;
    game.startCode.clear();
    game.levelSeen = false;
    game.last = -1;
    game.quit = false;
    RunAnimationFrames(app, [&game](double seconds) { return Frame(game, seconds); });
}

// The page's own play, at the stored level; its events are kept for a round file.
void StartScene(WebGame& game) {
    game.round.reset();
    game.recorder = InputRecorder();
    BeginFrames(game, game.scenePath, 1, *game.sceneTemplate, nullptr, game.mode, game.code, game.day, false);
    game.driver->SetRecorder(&game.recorder);
}

// The pending round, in a scene of its own on a store of its own.
void StartReplay(WebGame& game) {
    Application::Get().CancelQuit();
    // The page's trace is the replay's alone, as the desktop's file would be.
    EM_ASM({ globalThis.lootlineTrace = []; globalThis.lootlineReplayDone = false; });
    game.round = std::move(game.pending);
    game.pending.reset();
    game.fast = game.pendingFast;
    game.replayTemplate = std::move(game.pendingTemplate);
    const RoundFile& r = *game.round;
    const std::string scenePath = r.style.empty() ? r.scene : StyleScene(r.style);
    NewScene(game);
    game.replayStore = std::make_unique<MemoryStore>();
    KeyValueStore* store = game.replayStore.get();
    if (!r.style.empty()) {
        game.replayStyle = std::make_unique<PresetStore>(*store, "SteeringStyle", StyleNumber(r.style));
        store = game.replayStyle.get();
    }
    game.replayLevel = std::make_unique<PresetStore>(*store, r.mode == "endless" ? kEndlessKey : "LevelIndex", static_cast<int>(r.level - 1));
    game.scene->SetStore(game.replayLevel.get());
    BeginFrames(game, scenePath, r.seed, *game.replayTemplate, &game.round->input, r.mode, r.code, r.date, true);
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
        lootline_show_start_problem("This browser cannot draw the game: it needs WebGL 2, which is off or missing here.",
                                    ("cannot draw: " + canvas.Error().expected).c_str());
        return 1;
    }
    game->canvas = std::move(*canvas);
    // On the console only: the trace of a round is the same on every device.
    lootline_console(0, ("canvas: " + game->canvas->GlDescription()).c_str());
    game->context = GlContext::AdoptCurrent(GlFlavour::Es30);
    SetAssetRoot(kAssets);
    game->renderer = std::make_unique<GlRenderer>(*game->context, RendererSettings{}, log);
    game->drawer = std::make_unique<SceneRenderer>(game->renderer.get());
    game->drawer->edgeFilter = true;

    char chosen[256];
    std::string scenePath = lootline_scene_parameter(chosen, sizeof chosen) ? chosen : kDefaultScene;
    if (lootline_style_parameter(chosen, sizeof chosen)) {
        // An unknown style is said on the console and the default scene played.
        const SteeringStyle* style = StyleNamed(chosen);
        if (!style) {
            log.Warn(std::string("?style=") + chosen + ": expected one of " + StyleNameList());
        } else {
            scenePath = style->scene;
            game->styleStore = std::make_unique<PresetStore>(*game->store, "SteeringStyle", StyleNumber(chosen));
            scene.SetStore(game->styleStore.get());
        }
    }
    game->assets = std::make_unique<AssetDatabase>(kAssets);
    Result<std::shared_ptr<Template>> sceneTemplate = game->assets->LoadTemplate(scenePath);
    if (!sceneTemplate) {
        log.Error("cannot load the scene: " + sceneTemplate.Error().Message());
        lootline_show_start_problem("The page's address names a scene the game does not have.",
                                    ("cannot load the scene: " + sceneTemplate.Error().Message()).c_str());
        return 1;
    }
    game->sceneTemplate = *sceneTemplate;
    game->scenePath = scenePath;
    if (lootline_query_parameter("mode", chosen, sizeof chosen)) {
        if (ModeNamed(chosen)) game->mode = chosen;
        else log.Warn(std::string("?mode=") + chosen + ": expected campaign, endless or daily");
    }
    if (lootline_query_parameter("code", chosen, sizeof chosen)) game->code = chosen;
    if (lootline_query_parameter("date", chosen, sizeof chosen)) {
        game->day = ParseDay(chosen);
        if (game->day == 0) log.Warn(std::string("?date=") + chosen + ": expected a day written YYYY-MM-DD");
    }
    game->fps = lootline_fps_parameter();
    // A page that holds a low frame rate has long frames by choice: the budget follows it.
    if (game->fps > 0 && game->fps < 48) game->canvas->SetFrameBudget(1.15 / game->fps);
    if (const double ratio = lootline_ratio_parameter(); ratio > 0) game->canvas->PinRatio(ratio);
    lootline_install_hooks(static_cast<double>(kMaxReadFileBytes));
    app.SetVibrator([](int milliseconds) { lootline_vibrate(milliseconds); });
    app.SetSharer([](const char* code) { lootline_share_code(code); });
    lootline_unlock_audio();
    // With ?round= the page waits for that round (the hooks fetch it) instead of playing.
    if (!lootline_round_parameter()) StartScene(*game);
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
        char line[200];
        std::snprintf(line, sizeof line,
                      "drawn at %.2f pixels per CSS pixel, the screens' text and buttons at %.2f (at most %.2f here; "
                      "lowered %d times, raised %d)",
                      game.canvas->Ratio() * game.canvas->SceneScale(), game.canvas->Ratio(), scale.HeldRatio(), scale.Lowerings(), scale.Raisings());
        text += std::string(text.empty() ? "" : "\n") + line;
    }
    return text.c_str();
}

// The page's play so far as a round file (empty during a replay or before a scene runs); valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* lootline_round_text() {
    static std::string text;
    text.clear();
    lootline::WebGame* game = lootline::g_game;
    if (!game || !game->scene || game->round) return "";
    lootline::RoundFile r;
    r.level = std::max<int64_t>(game->startLevel, 1);
    r.style = lootline::SceneStyle(game->scenePath);
    if (r.style.empty()) r.scene = game->scenePath;
    r.seed = 1;
    r.code = game->startCode;
    r.mode = game->startMode;
    r.date = game->startDate;
    r.frameTime = lootline::kFrameTime;
    r.frames = game->frames;
    r.input = game->recorder.Script(game->scene->Input().ScreenPoints());
    text = lootline::RoundFileText(r);
    return text.c_str();
}

// Replays the round file `text` (fast: as fast as the frames go); answers the problem with it,
// or "" when it starts (on the next animation frame, when a scene runs now).
EMSCRIPTEN_KEEPALIVE const char* lootline_replay(const char* text, int fast) {
    static std::string problem;
    problem.clear();
    lootline::WebGame* game = lootline::g_game;
    if (!game || !game->canvas || !game->assets) return "the game has not started";
    if (text && std::strlen(text) > lootline::kMaxReadFileBytes) {
        problem = "the round file: expected at most " + std::to_string(lootline::kMaxReadFileBytes >> 20) + " MB";
        return problem.c_str();
    }
    lootline::Result<lootline::RoundFile> round = lootline::ParseRoundFile(text ? text : "", "the round file");
    if (!round) {
        problem = round.Error().Message();
        return problem.c_str();
    }
    // The round's scene loads now, while the game that runs goes on: a round that cannot start is
    // answered, and the game is left as it was.
    const std::string scenePath = round->style.empty() ? round->scene : lootline::StyleScene(round->style);
    lootline::Result<std::shared_ptr<lootline::Template>> loaded = game->assets->LoadTemplate(scenePath);
    if (!loaded) {
        problem = "the round's scene: " + loaded.Error().Message();
        return problem.c_str();
    }
    game->pending = std::move(*round);
    game->pendingTemplate = *loaded;
    game->pendingFast = fast != 0;
    // A scene that runs hands over at its next frame; otherwise the replay starts now.
    if (!game->scene || game->quit || !game->driver) {
        if (game->quit) {
            // The stopped screen goes with the scene that stopped.
            EM_ASM({ var s = document.getElementById("stopped"); if (s) s.remove(); });
        }
        lootline::StartReplay(*game);
    }
    return "";
}

// The worst slice of a level's proof between frames so far, in milliseconds, and how many ran.
EMSCRIPTEN_KEEPALIVE double lootline_proof_worst_ms() { return lootline::g_game ? lootline::g_game->worstSlice * 1000.0 : 0; }
EMSCRIPTEN_KEEPALIVE int lootline_proof_slices() { return lootline::g_game ? lootline::g_game->slices : 0; }
EMSCRIPTEN_KEEPALIVE int lootline_proofs_at_need() { return lootline::g_game ? lootline::g_game->atNeed : 0; }
EMSCRIPTEN_KEEPALIVE int lootline_proof_next_ready() { return lootline::g_game && lootline::g_game->nextReady ? 1 : 0; }
// The slices' milliseconds, space-separated; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* lootline_proof_slice_ms() {
    static std::string text;
    text.clear();
    if (lootline::g_game)
        for (double ms : lootline::g_game->sliceMs) {
            char one[32];
            std::snprintf(one, sizeof one, "%s%.3f", text.empty() ? "" : " ", ms);
            text += one;
        }
    return text.c_str();
}

// The 3D picture's pixels per CSS pixel (the canvas's own ratio is the UI's); 0 before the game runs.
EMSCRIPTEN_KEEPALIVE double lootline_scene_ratio() {
    const lootline::WebGame* game = lootline::g_game;
    return game && game->canvas ? game->canvas->Ratio() * game->canvas->SceneScale() : 0;
}

EMSCRIPTEN_KEEPALIVE void lootline_pin_ratio(double ratio) {
    if (lootline::g_game && lootline::g_game->canvas) lootline::g_game->canvas->PinRatio(ratio);
}

// The page's own play, when nothing runs and no round is about to (a ?round= page whose round
// could not be played): the game at the stored level.
EMSCRIPTEN_KEEPALIVE void lootline_play() {
    lootline::WebGame* game = lootline::g_game;
    if (!game || !game->sceneTemplate || game->driver || game->pending || game->quit) return;
    lootline::Application::Get().CancelQuit();
    lootline::StartScene(*game);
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
