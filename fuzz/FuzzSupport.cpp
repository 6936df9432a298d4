/*
 * Builds the shared asset database on the first call, after registering the types, and never frees
 * it.
 */
#include "fuzz/FuzzSupport.h"

#include "engine/assets/AssetRoot.h"
#include "game/Register.h"

namespace lootline::fuzz {

AssetDatabase& Assets() {
    static AssetDatabase* db = [] {
        RegisterEngineAndGameTypes();
        SetAssetRoot(AssetsRoot());
        return new AssetDatabase(AssetsRoot());
    }();
    return *db;
}

}  // namespace lootline::fuzz
