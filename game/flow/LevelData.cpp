/*
 * Maps a level index to a template and loads the catalogue behind it from JSON. GetCurrentPath
 * looks up through PositionOf, so both agree on the entry an index means. The checks in
 * LoadLevelData apply through the asset database once RegisterLoader has run.
 */
#include "game/flow/LevelData.h"

#include "engine/assets/Assets.h"

namespace lootline {

void LevelDataItem::Describe(TypeBuilder<LevelDataItem>& t) { t.Field("currentPath", &LevelDataItem::currentPath); }

void LevelData::Describe(TypeBuilder<LevelData>& t) { t.Field("levels", &LevelData::levels); }

int32_t LevelData::PositionOf(int32_t inIndex) const {
    const auto n = static_cast<int32_t>(levels.size());
    // The empty case must leave before the remainder, which would divide by zero.
    if (n == 0 || inIndex < 0) return -1;
    // With 3 levels, index 7 gives position 1, the second entry.
    return inIndex % n;
}

std::shared_ptr<Template> LevelData::GetCurrentPath(int32_t inIndex) const {
    const int32_t at = PositionOf(inIndex);
    return at < 0 ? nullptr : levels[static_cast<size_t>(at)].currentPath;
}

// Reads the fields as any described record would, then refuses what would leave the game with
// no level to play.
static std::shared_ptr<void> LoadLevelData(const Json& json, ReadContext& ctx) {
    auto data = std::make_shared<LevelData>();
    if (!TypeOf<LevelData>().ReadFields(data.get(), json, ctx)) return nullptr;
    ctx.Push("levels");
    if (data->Count() == 0) {
        ctx.Fail("a list of at least one level");
        return nullptr;
    }
    for (size_t i = 0; i < data->Count(); ++i) {
        if (data->Levels()[i].currentPath) continue;
        // Builds the place named in the error: levels, then the entry's index, then currentPath.
        ctx.Push(i);
        ctx.Push("currentPath");
        ctx.Fail("a level template");
        return nullptr;
    }
    ctx.Pop();
    return data;
}

void LevelData::RegisterLoader() { AssetDatabase::RegisterLoader<LevelData>(&LoadLevelData); }

}  // namespace lootline
