/*
 * Prepares a run: registers the types, finds the assets folder, turns a round file into options
 * and builds the Session the frame loop works on. ApplyReplay must come before SetUpRun, which
 * reads the level, seed, frame time and input it fills in. SetUpRun checks the input and output
 * paths first, then makes the scene with its log and trace, stacks the stores, spawns the scene
 * file and last adds the ways to play and the bot. A Problem at any step ends the set-up and is
 * handed to the caller.
 */
#include "app/Setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Demo.h"
#include "app/RoundFile.h"
#include "app/TraceEvents.h"
#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/platform/Application.h"
#include "game/Register.h"
#include "game/arm/SteeringStyle.h"
#include "game/modes/PlayModes.h"

namespace lootline {

void RegisterAllTypes() {
    RegisterEngineAndGameTypes();
    Registry::Get().Add<DemoSpinner>();
    RegisterTraceEvents(events::kRunTraceEvents);
}

std::string DescribeTypes() {
    RegisterAllTypes();
    Json all = Json::array();
    for (const TypeInfo* t : Registry::Get().All()) {
        Json type{{"name", t->name}, {"component", t->isComponent}, {"executionOrder", t->executionOrder}};
        // Defaults are the values of a fresh instance.
        std::unique_ptr<Component> sample = t->create ? t->create() : nullptr;
        // A type is sampled either as a component or as a plain record; one with neither factory
        // gets no defaults. The component frees itself through its unique_ptr, while the record is
        // a raw pointer that destroyRecord must release after the fields are read.
        void* record = !sample && t->createRecord ? t->createRecord() : nullptr;
        const void* obj = sample ? t->fromComponent(sample.get()) : record;
        Json fields = Json::array();
        for (const FieldInfo& f : t->fields) {
            Json field{{"name", f.name}, {"type", f.typeName}};
            if (!f.unit.empty()) field["unit"] = f.unit;
            if (f.required) field["required"] = true;
            // The key tells whether the bound itself is allowed: a minimum of 0 is written as
            // "above": 0 when exclusive and "atLeast": 0 when inclusive.
            if (f.range.hasMin) field[f.range.minExclusive ? "above" : "atLeast"] = f.range.min;
            if (f.range.hasMax) field[f.range.maxExclusive ? "below" : "atMost"] = f.range.max;
            if (obj) field["default"] = f.write(obj);
            fields.push_back(field);
        }
        if (record) t->destroyRecord(record);
        type["fields"] = fields;
        if (!t->ignoredFields.empty()) type["ignored"] = t->ignoredFields;
        Json methods = Json::array();
        for (const MethodInfo& m : t->methods) methods.push_back(m.name);
        type["operations"] = methods;
        all.push_back(type);
    }
    return all.dump(2);
}

// Answers the style's own type number, not its place in the table, or -1 for an unknown name.
// SetUpRun presets this number in the store.
int StyleNumber(const std::string& name) {
    for (size_t i = 0; i < SteeringStyleCount(); ++i)
        if (name == SteeringStyles()[i].name) return static_cast<int>(SteeringStyles()[i].type);
    return -1;
}

std::string DefaultAssetsFolder() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("LOOTLINE_ASSETS"); env && *env) return env;
    std::error_code ec;
#ifdef LOOTLINE_INSTALLED_ASSETS
    // An installed program uses the assets installed with it, whatever folder it is started in
    // (a player's own folder may well hold an unrelated "assets").
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read, as on a system without /proc, the search goes on below.
    if (!ec) {
        const std::filesystem::path installed = program.parent_path() / LOOTLINE_INSTALLED_ASSETS;
        // The levels file proves that the folder holds this game's assets; a folder without it is
        // passed over.
        if (std::filesystem::is_regular_file(installed / "game" / "levels.json", ec)) return installed.lexically_normal().string();
    }
#endif
    if (std::filesystem::is_directory("assets", ec)) return "assets";
    return LOOTLINE_DEFAULT_ASSETS;
}

std::string AssetsFolderFor(const RunOptions& o) { return o.assets.empty() ? DefaultAssetsFolder() : o.assets; }

namespace {

// Messages keep the wording the program has always printed before the Problem's own text.
Problem Prefixed(const std::string& prefix, Problem p) {
    p.file = prefix + p.file;
    return p;
}

}  // namespace

Result<void> ApplyReplay(RunOptions& o) {
    // A run that already holds its replay input is left alone, so a second call changes nothing.
    if (o.replay.empty() || o.replayInput) return {};
    Result<std::string> text = ReadWholeFile(o.replay);
    if (!text) return Prefixed("the round ", text.Error());
    Result<RoundFile> round = ParseRoundFile(*text, o.replay);
    if (!round) return round.Error();
    RoundFile& r = *round;
    o.style = r.style;
    // A style in the round file wins over a scene: the scene is then looked up from the style's
    // name.
    o.scene = r.style.empty() ? r.scene : StyleScene(r.style);
    o.level = r.level;
    o.seed = r.seed;
    o.dt = r.frameTime;
    o.code = r.code;
    o.mode = r.mode;
    o.date = r.date;
    // A frame count given with the run beats the file's. Without one, a file saying 2210 runs 2210
    // frames, and a file without a count (-1) runs until the round's end.
    if (o.frames < 0) {
        if (r.frames >= 0) o.frames = r.frames;
        else o.untilRoundEnd = true;
    }
    // This takes the input out of the parsed round, so it comes after the other fields are read.
    o.replayInput = std::make_shared<const InputScript>(std::move(r.input));
    return {};
}

Result<std::unique_ptr<Session>> SetUpRun(const RunOptions& o) {
    RegisterAllTypes();
    auto session = std::make_unique<Session>();
    Session& s = *session;
    s.assetsFolder = AssetsFolderFor(o);
    std::error_code ec;
    if (!std::filesystem::is_directory(s.assetsFolder, ec))
        return Problem{"--assets", "", "an assets folder ('" + s.assetsFolder + "' is not one)"};

    // A replay's events take the place of an input script named in the options.
    if (o.replayInput) {
        s.script = o.replayInput;
    } else if (!o.input.empty()) {
        Result<std::string> text = ReadWholeFile(o.input);
        if (!text) return Prefixed("the input script ", text.Error());
        Result<InputScript> script = ParseInputScript(*text, o.input);
        if (!script) return script.Error();
        s.script = std::make_shared<const InputScript>(std::move(*script));
    }
    // Checked now, as the trace is by opening it, so that a bad path does not cost the whole run.
    if (!o.record.empty())
        if (Result<void> writable = CheckWritablePath(o.record); !writable) return Prefixed("the recording ", writable.Error());
    if (!o.screenshot.empty())
        if (Result<void> writable = CheckWritablePath(o.screenshot); !writable)
            return Prefixed("the screenshot ", writable.Error());

    // The application is set up before the first scene exists; a quit of an earlier run in this
    // process is not this run's.
    Application& app = Application::Get();
    app.BeginRun();
    app.RunBeforeSceneLoad();

    // The store is made after the scene (its warnings go to the scene's log) but outlives it.
    s.scene = std::make_unique<Scene>();
    Scene& scene = *s.scene;
    Log& log = scene.GetLog();
    log.SetEcho(true, true);
    Trace& trace = scene.GetTrace();
    trace.SetFrameTime(o.dt);
    trace.SetPeriod(static_cast<int>(o.traceEvery));
    if (!o.trace.empty())
        if (Result<void> opened = trace.Open(o.trace); !opened) return Prefixed("the trace ", opened.Error());
    // Log lines go into the trace as well, from here on. Plain information carries no level field;
    // only warnings and errors name theirs.
    log.AddSink([&trace](LogLevel level, const std::string& text) {
        Json f{{"text", text}};
        if (level != LogLevel::Info) f["level"] = level == LogLevel::Warning ? "warning" : "error";
        trace.Write(events::log, f);
    });
    // Seeded before anything spawns, so that random draws made while spawning repeat too.
    scene.Rng().Seed(o.seed);
    if (s.script) scene.Input().SetScreenSize(s.script->screenWidth, s.script->screenHeight);

    // Each store below is laid over the one before, and the scene gets the topmost. With a style
    // and a level both given, that is the level preset over the style preset over the file or
    // memory store.
    KeyValueStore* store = nullptr;
    // Replaying without a named store leaves the player's saved progress out of it.
    if (!o.replay.empty() && o.store.empty()) {
        s.replayStore = std::make_unique<MemoryStore>();
        store = s.replayStore.get();
    } else {
        s.store = std::make_unique<FileStore>(o.store.empty() ? FileStore::DefaultPath() : o.store, &log);
        store = s.store.get();
    }
    if (!o.style.empty()) {
        s.styleStore = std::make_unique<PresetStore>(*store, "SteeringStyle", StyleNumber(o.style));
        store = s.styleStore.get();
    }
    // Levels are counted from 1 in the options and from 0 in the store, so level 4 presets 3. Zero
    // or less presets nothing, and the stored level stands.
    if (o.level > 0) {
        // In endless, --level is the endless level's number.
        s.levelStore = std::make_unique<PresetStore>(*store, o.mode == "endless" ? kEndlessKey : "LevelIndex",
                                                     static_cast<int>(o.level - 1));
        store = s.levelStore.get();
    }
    scene.SetStore(store);

    s.assets = std::make_unique<AssetDatabase>(s.assetsFolder);
    SetAssetRoot(s.assetsFolder);
    s.scenePath = o.scene.empty() ? GameScene() : o.scene;
    Result<std::shared_ptr<Template>> sceneTemplate = s.assets->LoadTemplate(s.scenePath);
    if (!sceneTemplate) return Prefixed("the scene: ", sceneTemplate.Error());

    // Written once the scene file has loaded, and before spawning, so that it precedes whatever
    // spawning traces.
    trace.Write(events::start, {{"scene", s.scenePath}, {"seed", o.seed}, {"dt", o.dt},
                          {"targetFrameRate", app.TargetFrameRate()}, {"vSyncCount", app.VSyncCount()}});
    scene.SpawnAll(**sceneTemplate);
    // The ways to play, before the first frame reads its level: a code that cannot be played is
    // refused here, before anything runs.
    if (PlayModes* modes = scene.FindFirst<PlayModes>()) {
        // PlayModes is found only after SpawnAll has made the scene's objects. A scene without it
        // is fine unless a mode or code was asked for.
        if (Result<void> configured = modes->Configure(ModeSetup{s.assets.get(), o.mode, o.code, o.date, 0, !o.replay.empty()}); !configured)
            return configured.Error();
    } else if (!o.mode.empty() || !o.code.empty()) {
        return Problem{o.code.empty() ? "--mode" : "--code", "", "a scene of the game ('" + s.scenePath + "' has no ways to play)"};
    }
    // A round count makes a series and no single bot. Only a series knows "mixed" and only a
    // single bot knows "still"; a name that the chosen branch does not know plays to win. The
    // memory is looked at every 5 rounds for a series of 50, and every round for one of 5.
    if (o.rounds > 0) {
        const BotChoice choice = o.bot == "lose" ? BotChoice::Lose : o.bot == "mixed" ? BotChoice::Mixed : BotChoice::Win;
        // A tenth of the series, at least one round, between two looks at the memory.
        s.series = std::make_unique<BotSeries>(scene, choice, o.rounds, o.seed, std::max<int64_t>(1, o.rounds / 10),
                                               [](const MemorySample& m) {
                                                   std::printf("lootline: %lld rounds: peak memory %.1f MB, now %.1f MB\n",
                                                               static_cast<long long>(m.rounds),
                                                               static_cast<double>(m.peakBytes) / (1024.0 * 1024.0),
                                                               static_cast<double>(m.nowBytes) / (1024.0 * 1024.0));
                                                   // Standard output may be held back when it goes to a
                                                   // file or pipe; flushing shows the progress of a
                                                   // long series as it happens.
                                                   std::fflush(stdout);
                                               });
    } else if (!o.bot.empty()) {
        s.bot = std::make_unique<Bot>(scene, o.bot == "lose" ? BotAim::Lose : o.bot == "still" ? BotAim::Still : BotAim::Win);
    }
    return session;
}

}  // namespace lootline
