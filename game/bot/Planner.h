// The bot's route: a search over a grid laid on the corridor, slices across it every `dz` along
// z and cells every `dx` along x. A cell is free when the hand's centre may stand there: inside
// the hand's limits and outside every obstacle piece's footprint widened, square, by the hand's
// clearance and a margin (Footprint::InWidenedBox, which holds all the hand is held by; and, for a
// route that must not be seen, outside every officer's sight widened by a margin). A step goes
// from one slice to the next, at most `maxSlope` sideways per unit forward; a style that turns by
// right angles instead moves any distance sideways within a slice, along free cells.
//
// The plan is a pure function of the level as the bot read it (LevelPicture), so it is tested
// and timed without a scene.
#pragma once

#include <string>
#include <vector>

#include "game/playfield/Footprint.h"

namespace lootline {

// The safe's trigger on the ground.
struct Rect2 {
    float x = 0, z = 0;            // centre
    float halfWidth = 0, halfLength = 0;
};

struct Circle2 {
    float x = 0, z = 0, radius = 0;
};

struct LevelPicture {
    float left = -2.5f, right = 2.5f;  // the hand's centre stays between
    float startX = 0, startZ = 0;
    float maxZ = 40;                   // forward motion stops here
    float handRadius = 0.3f;           // the hand's trigger
    float clearance = 0.35f;           // the hand's half width against obstacles
    std::vector<Footprint> obstacles;  // the pieces' own (ObstructionController::GetFootprint)
    std::vector<Circle2> officers;     // position and sight range
    std::vector<Circle2> jewels;       // position (radius: how close counts as taken)
    Rect2 safe;                        // the safe's trigger on the ground
};

// Still: no steering at all, the finger pressed once and held where it is (a level that this
// wins asks nothing of the player); the bot plans no route for it.
enum class BotAim { Win, Lose, Still };

struct PlanSettings {
    float dx = 0.05f, dz = 0.1f;
    float maxSlope = 1.2f;      // sideways per forward
    bool rightAngles = false;   // sideways only within a slice (quarter-turn steering)
    float obstacleMargin = 0.12f;
    float sightMargin = 0.6f;
    float jewelBonus = 1.5f;    // units of sideways travel a jewel is worth
};

struct Waypoint {
    float x = 0, z = 0;
};

struct Plan {
    bool found = false;
    std::string reason;              // why there is none, in a few words
    std::vector<Waypoint> points;    // one a slice, from the start to the goal
    int jewels = 0;                  // jewels on the way
    // The hand can reach the far end beside the safe, where it stops without touching it.
    bool canGetStuck = false;
    std::string stuckReason;
    // The x of the route at z (the last point's beyond the goal).
    float XAt(float z) const;
    // The waypoints worth telling: where the route changes direction.
    std::vector<Waypoint> Corners() const;
};

Plan PlanRoute(const LevelPicture& level, BotAim aim, const PlanSettings& settings);

}  // namespace lootline
