// Where the manager's levels come from when they are not the catalogue's: the ways to play beside
// the campaign (endless, the daily level, a level code; game/modes) register one in the scene's
// round (Round::Register<LevelSource>). Without one, or while it answers Campaign(), the manager
// plays the catalogue with "LevelIndex" exactly as it always has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Json.h"
#include "engine/scene/Template.h"

namespace lootline {

struct SourcedLevel {
    std::shared_ptr<Template> level;  // the whole level object; none: no level (one warning)
    int32_t index = 0;                // reported to the publisher as the level started
    std::string text;                 // the level text shown ("Endless: 4")
    Json trace = Json::object();      // the fields of the "level" trace line
};

class LevelSource {
public:
    virtual ~LevelSource() = default;
    // Whether the manager's next level is the catalogue's.
    virtual bool Campaign() = 0;
    // The level to build now (NextRound, the first round).
    virtual SourcedLevel CurrentLevel() = 0;
    // A round of the source's level was won (an EndRound handler, before "Next level" can be
    // pressed): its progress moves on.
    virtual void RoundWon() = 0;
};

}  // namespace lootline
