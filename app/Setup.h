// Everything a run needs before its first frame, made from the options: the types registered, the
// assets folder found, the input script read, the output paths checked, the scene with its log,
// trace, random seed and store, and the scene file spawned. A bad option, file or path is a
// Problem, and nothing has run yet (the program exits with 2).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/InputScript.h"
#include "app/Options.h"
#include "engine/assets/Assets.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Scene.h"
#include "game/bot/Bot.h"

namespace lootline {

// Registers every component and asset type of the engine and the game (once).
void RegisterAllTypes();

// The player's store with the level index of --level in front of it: reads of "LevelIndex" answer
// the chosen one until the game writes its own (at a win), and everything else goes to the store.
class StartLevelStore final : public KeyValueStore {
public:
    StartLevelStore(KeyValueStore& inner, int levelIndex) : inner_(inner), index_(levelIndex) {}
    bool HasKey(const std::string& key) const override { return Overridden(key) || inner_.HasKey(key); }
    int GetInt(const std::string& key, int fallback = 0) const override {
        return Overridden(key) ? index_ : inner_.GetInt(key, fallback);
    }
    bool SetInt(const std::string& key, int value) override {
        if (key == kKey) written_ = true;
        return inner_.SetInt(key, value);
    }
    void DeleteKey(const std::string& key) override {
        if (key == kKey) written_ = true;
        inner_.DeleteKey(key);
    }

private:
    static constexpr const char* kKey = "LevelIndex";
    bool Overridden(const std::string& key) const { return !written_ && key == kKey; }
    KeyValueStore& inner_;
    int index_;
    bool written_ = false;
};

// Every registered type with its fields (name, type, unit, range, default) and operations, for
// authoring tools.
std::string DescribeTypes();

// The assets folder a run uses: --assets, else $LOOTLINE_ASSETS, else ./assets, else the source
// tree's.
std::string AssetsFolderFor(const RunOptions& options);

// --replay: reads the round file and sets the run from it (the scene of its style, the level, the
// seed, the frame time, the frames unless --frames is given, and the input script). Nothing to do
// without --replay; a Problem for a round file that cannot be read.
Result<void> ApplyReplay(RunOptions& options);

struct Session {
    std::string assetsFolder;
    std::string scenePath;  // relative to the assets folder
    std::optional<InputScript> script;
    // The store and the assets outlive the scene: its objects use them until the scene ends.
    std::unique_ptr<FileStore> store;
    std::unique_ptr<MemoryStore> replayStore;  // a replay without --store leaves the player's progress alone
    std::unique_ptr<StartLevelStore> levelStore;  // with --level
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Bot> bot;  // with --bot; ends before the scene
};

// Sets the run up to the frame before the first; the trace has its "start" line by then.
Result<std::unique_ptr<Session>> SetUpRun(const RunOptions& options);

}  // namespace lootline
