// The level catalogue: the level templates in play order, an authored data asset
// (assets/flow/levels.json is an example). The player's level index grows without end; the
// lookup wraps it round the list, so after the last template the first comes again.
//
// The loader refuses a catalogue without levels or with an entry that names no template, so a
// bad catalogue is caught when the game loads, not in the middle of a round.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

namespace lootline {

struct LevelDataItem {
    LOOTLINE_TYPE(LevelDataItem)

    // One whole level object: the level's own objects, with an optional LevelViewSettings on the
    // root.
    std::shared_ptr<Template> currentPath;
};

class LevelData {
    LOOTLINE_TYPE(LevelData)

    LevelData() = default;
    explicit LevelData(std::vector<LevelDataItem> inLevels) : levels(std::move(inLevels)) {}

    // The template for a level index counted from 0: index % count. None for an empty catalogue
    // or a negative index (the game never passes one; a negative remainder would lie outside
    // the list).
    std::shared_ptr<Template> GetCurrentPath(int32_t inIndex) const;
    // The catalogue position GetCurrentPath reads for this index; -1 when it has none.
    int32_t PositionOf(int32_t inIndex) const;

    size_t Count() const { return levels.size(); }
    const std::vector<LevelDataItem>& Levels() const { return levels; }

    // Registers the checking loader with the asset database.
    static void RegisterLoader();

private:
    std::vector<LevelDataItem> levels;
};

}  // namespace lootline
