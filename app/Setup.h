// Everything a run needs before its first frame, made from the options: the types registered, the
// assets folder found, the input script read, the output paths checked, the scene with its log,
// trace, random seed and store, and the scene file spawned. A bad option, file or path is a
// Problem, and nothing has run yet (the program exits with 2).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/BotSeries.h"
#include "app/InputScript.h"
#include "app/Options.h"
#include "engine/assets/Assets.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Scene.h"
#include "game/bot/Bot.h"

namespace lootline {

// Registers every component and asset type of the engine and the game (once).
void RegisterAllTypes();

// The player's store with one key given by the program in front of it: reads of `key` answer
// `value` until the game writes the key itself, and everything else goes to the store. --level N
// puts the level index ("LevelIndex") there until a win stores the next one; --style NAME (and the
// web page's ?style=) the steering style ("SteeringStyle") until the player picks one in the
// settings, so the command line wins for its run and the player's own choice stays stored.
class PresetStore final : public KeyValueStore {
public:
    PresetStore(KeyValueStore& inner, std::string key, int value) : inner_(inner), key_(std::move(key)), value_(value) {}
    bool HasKey(const std::string& key) const override { return Overridden(key) || inner_.HasKey(key); }
    int GetInt(const std::string& key, int fallback = 0) const override {
        return Overridden(key) ? value_ : inner_.GetInt(key, fallback);
    }
    bool SetInt(const std::string& key, int value) override {
        if (key == key_) written_ = true;
        return inner_.SetInt(key, value);
    }
    void DeleteKey(const std::string& key) override {
        if (key == key_) written_ = true;
        inner_.DeleteKey(key);
    }

private:
    bool Overridden(const std::string& key) const { return !written_ && key == key_; }
    KeyValueStore& inner_;
    std::string key_;
    int value_;
    bool written_ = false;
};

// The steering style's number (its InputType) of a --style name; -1 for another name.
int StyleNumber(const std::string& name);

// Every registered type with its fields (name, type, unit, range, default) and operations, for
// authoring tools.
std::string DescribeTypes();

// The assets folder a run uses: --assets, else DefaultAssetsFolder().
std::string AssetsFolderFor(const RunOptions& options);

// The assets folder without --assets: $LOOTLINE_ASSETS, else the installed one beside the program
// (share/games/lootline under the prefix, for an installed program), else ./assets, else the
// source tree's (a program run from its build tree).
std::string DefaultAssetsFolder();

// --replay: reads the round file and sets the run from it (the scene of its style, the level, the
// seed, the frame time, the frames unless --frames is given, and the input script). Nothing to do
// without --replay; a Problem for a round file that cannot be read.
Result<void> ApplyReplay(RunOptions& options);

struct Session {
    std::string assetsFolder;
    std::string scenePath;  // relative to the assets folder
    std::shared_ptr<const InputScript> script;
    // The store and the assets outlive the scene: its objects use them until the scene ends.
    std::unique_ptr<FileStore> store;
    std::unique_ptr<MemoryStore> replayStore;  // a replay without --store leaves the player's progress alone
    std::unique_ptr<PresetStore> styleStore;  // with --style
    std::unique_ptr<PresetStore> levelStore;  // with --level
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Bot> bot;  // with --bot; ends before the scene
    std::unique_ptr<BotSeries> series;  // with --bot and --rounds, in place of `bot`
};

// Sets the run up to the frame before the first; the trace has its "start" line by then.
Result<std::unique_ptr<Session>> SetUpRun(const RunOptions& options);

}  // namespace lootline
