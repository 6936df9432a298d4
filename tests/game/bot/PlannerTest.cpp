// The bot's route over a small corridor: every style's motion finds a way round the rows that
// stays clear of the widened pieces and ends at the safe; a corridor shut by a row, or by an
// officer's sight over the only gap, has no route and says where it ends; a route to be caught
// runs into the sight; a far end the hand can reach beside the safe, cut off from it, is told as
// one that can get stuck.
#include <gtest/gtest.h>

#include <cmath>

#include "game/bot/Planner.h"

namespace lootline {
namespace {

// Rows at z 0 (gap on the right) and z 12 (gap on the left), the safe at the far end.
LevelPicture Corridor() {
    LevelPicture p;
    p.left = -2.5f;
    p.right = 2.5f;
    p.startX = 0;
    p.startZ = -11.5f;
    p.maxZ = 40.2f;
    p.handRadius = 0.3f;
    p.clearance = 0.35f;
    p.obstacles = {{-0.9f, 0, 2.0f, 0.2f}, {0.9f, 12, 2.0f, 0.2f}};
    p.safe = {0, 39.8f, 1.2f, 1.0f};
    return p;
}

PlanSettings Style(const char* name) {
    PlanSettings s;
    if (std::string(name) == "Standart") s.maxSlope = 1.2f;
    if (std::string(name) == "LerpRunner") s.maxSlope = 1.4f;
    if (std::string(name) == "Rotater") s.rightAngles = true;
    return s;
}

bool Clear(const LevelPicture& p, const Plan& plan, float grow) {
    for (const Waypoint& w : plan.points)
        for (const Footprint& r : p.obstacles)
            if (std::abs(w.x - r.x) <= r.halfWidth + grow && std::abs(w.z - r.z) <= r.halfLength + grow) return false;
    return true;
}

TEST(BotPlanner, EveryStyleFindsAClearRouteToTheSafe) {
    const LevelPicture p = Corridor();
    for (const char* style : {"Standart", "Runner", "LerpRunner", "Rotater"}) {
        SCOPED_TRACE(style);
        const PlanSettings s = Style(style);
        const Plan plan = PlanRoute(p, BotAim::Win, s);
        ASSERT_TRUE(plan.found) << plan.reason;
        EXPECT_TRUE(Clear(p, plan, p.clearance)) << "a waypoint inside a widened row";
        EXPECT_GT(plan.XAt(0), 1.1f + p.clearance);    // through the right gap
        EXPECT_LT(plan.XAt(12), -1.1f - p.clearance);  // and the left one
        const Waypoint end = plan.points.back();
        EXPECT_GE(end.z + p.handRadius, p.safe.z - p.safe.halfLength);
        EXPECT_LE(std::abs(end.x - p.safe.x), p.safe.halfWidth + p.handRadius);
        EXPECT_FALSE(plan.canGetStuck) << plan.stuckReason;
        // Sloped styles never step aside faster than they may; quarter turns only step within a slice.
        for (size_t k = 1; k < plan.points.size(); ++k) {
            const float dx = std::abs(plan.points[k].x - plan.points[k - 1].x);
            const float dz = plan.points[k].z - plan.points[k - 1].z;
            if (s.rightAngles) {
                EXPECT_TRUE(dx < 1e-4f || dz < 1e-4f);
            } else {
                EXPECT_LE(dx, s.maxSlope * dz + 1e-3f);
            }
        }
    }
}

TEST(BotPlanner, ShutCorridorsHaveNoRouteAndSayWhere) {
    LevelPicture shut = Corridor();
    shut.obstacles.push_back({0, 20, 3.0f, 0.2f});  // wall to wall
    LevelPicture watched = Corridor();
    watched.officers.push_back({2.4f, 3.0f, 3.5f});  // sees the whole right gap
    struct Case {
        const LevelPicture* level;
        const char* says;
    } cases[] = {{&shut, "no way to the safe: the corridor ends at z 19"}, {&watched, "out of the officers' sight"}};
    for (const Case& c : cases)
        for (const char* style : {"Standart", "Runner", "Rotater"}) {
            SCOPED_TRACE(c.says);
            SCOPED_TRACE(style);
            const Plan plan = PlanRoute(*c.level, BotAim::Win, Style(style));
            EXPECT_FALSE(plan.found);
            EXPECT_NE(plan.reason.find(c.says), std::string::npos) << plan.reason;
        }
}

TEST(BotPlanner, ARouteToBeCaughtRunsIntoTheSight) {
    LevelPicture p = Corridor();
    p.officers.push_back({2.0f, 6.0f, 3.5f});
    const Plan plan = PlanRoute(p, BotAim::Lose, Style("Runner"));
    ASSERT_TRUE(plan.found) << plan.reason;
    const Waypoint end = plan.points.back();
    EXPECT_LT(std::hypot(end.x - 2.0f, end.z - 6.0f), 3.5f);
    p.officers.clear();
    const Plan none = PlanRoute(p, BotAim::Lose, Style("Runner"));
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.reason, "no officer on the level");
}

TEST(BotPlanner, AFarEndBesideTheSafeCutOffFromItCanGetStuck) {
    LevelPicture p = Corridor();
    p.safe = {-1.6f, 39.8f, 0.8f, 1.0f};
    p.obstacles.push_back({0.2f, 40.0f, 0.2f, 1.0f});  // a pillar parts the far end
    const Plan plan = PlanRoute(p, BotAim::Win, Style("Runner"));
    EXPECT_TRUE(plan.found) << plan.reason;  // the left side still leads to the safe
    EXPECT_TRUE(plan.canGetStuck);
    EXPECT_NE(plan.stuckReason.find("beside the safe"), std::string::npos) << plan.stuckReason;
    // Without the pillar the hand slides along the far end to the safe.
    p.obstacles.pop_back();
    EXPECT_FALSE(PlanRoute(p, BotAim::Win, Style("Runner")).canGetStuck);
}

TEST(BotPlanner, TakesAJewelOnlyWhenItCostsLittle) {
    LevelPicture p = Corridor();
    p.jewels.push_back({-0.8f, 25.0f, 0.55f});  // near the way from the left gap to the safe
    const Plan near = PlanRoute(p, BotAim::Win, Style("Runner"));
    ASSERT_TRUE(near.found);
    EXPECT_EQ(near.jewels, 1);
    EXPECT_NEAR(near.XAt(25.0f), -0.8f, 0.55f);
    p.jewels = {{2.3f, 25.0f, 0.55f}};  // across the corridor and back: dearer than it is worth
    const Plan far = PlanRoute(p, BotAim::Win, Style("Runner"));
    ASSERT_TRUE(far.found);
    EXPECT_EQ(far.jewels, 0);
}

}  // namespace
}  // namespace lootline
