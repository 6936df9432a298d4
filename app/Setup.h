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

namespace lootline {

// Registers every component and asset type of the engine and the game (once).
void RegisterAllTypes();

// Every registered type with its fields (name, type, unit, range, default) and operations, for
// authoring tools.
std::string DescribeTypes();

// The assets folder a run uses: --assets, else $LOOTLINE_ASSETS, else ./assets, else the source
// tree's.
std::string AssetsFolderFor(const RunOptions& options);

struct Session {
    std::string assetsFolder;
    std::string scenePath;  // relative to the assets folder
    std::optional<InputScript> script;
    // The store and the assets outlive the scene: its objects use them until the scene ends.
    std::unique_ptr<FileStore> store;
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Scene> scene;
};

// Sets the run up to the frame before the first; the trace has its "start" line by then.
Result<std::unique_ptr<Session>> SetUpRun(const RunOptions& options);

}  // namespace lootline
