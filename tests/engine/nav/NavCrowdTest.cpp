#include "engine/nav/NavCrowd.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/nav/NavFixtures.h"

namespace lootline {
namespace {

using navtest::Bake;
using navtest::Floor;
using navtest::InFootprint;
using navtest::Wall;

constexpr float kDt = 1.0f / 60.0f;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A corridor 10 wide and 20 long with a wall across it at z 10, open on the right (x > 3).
struct WalledCorridor : ::testing::Test {
    NavBox wall = Wall(-1, 10, 4, 0.25f);
    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<NavCrowd> crowd;

    void SetUp() override {
        NavGeometry g = Floor(10, 0, 20);
        g.obstacleBoxes.push_back(wall);
        mesh = Bake(g);
        ASSERT_TRUE(mesh);
        crowd = std::make_unique<NavCrowd>(*mesh);
    }

    // Steps until the agent stands within `near` of `goal` or the time runs out; answers the
    // seconds it took (or the limit), checking each step against the speed and the wall.
    float WalkUntil(NavAgentId id, Vec3 goal, float near, float limit, const NavAgentParams& p = {}) {
        float t = 0;
        Vec3 last = crowd->Position(id);
        while (t < limit && Flat(crowd->Position(id), goal) > near) {
            crowd->Step(kDt);
            t += kDt;
            const Vec3 now = crowd->Position(id);
            EXPECT_LE(Flat(now, last), p.speed * kDt * 1.05f + 1e-4f);
            EXPECT_FALSE(InFootprint(wall, now, p.radius * 0.5f)) << now.x << " " << now.z;
            last = now;
        }
        return t;
    }
};

TEST_F(WalledCorridor, AnAgentWalksRoundTheWallToItsDestination) {
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, {});
    ASSERT_TRUE(crowd->OnMesh(id));
    ASSERT_TRUE(crowd->SetDestination(id, {-2, 0, 17}));
    const float t = WalkUntil(id, {-2, 0, 17}, 0.1f, 20);
    EXPECT_LT(t, 20.0f);
    // The detour round the wall is longer than the 14 units straight through it.
    EXPECT_GT(t, 14.0f / NavAgentParams{}.speed);
    // Arrived: it comes to rest there.
    for (int i = 0; i < 120; ++i) crowd->Step(kDt);
    EXPECT_LT(Flat(crowd->Position(id), {-2, 0, 17}), 0.1f);
    EXPECT_LT(glm::length(crowd->Velocity(id)), 0.05f);
}

TEST_F(WalledCorridor, AStoppedAgentStandsStillAtOnceAndWalksOnWhenReleased) {
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, {});
    crowd->SetDestination(id, {-2, 0, 17});
    for (int i = 0; i < 60; ++i) crowd->Step(kDt);
    ASSERT_GT(glm::length(crowd->Velocity(id)), 1.0f);  // walking at speed

    crowd->SetStopped(id, true);
    const Vec3 at = crowd->Position(id);
    for (int i = 0; i < 60; ++i) {
        crowd->Step(kDt);
        ASSERT_EQ(crowd->Position(id), at) << "step " << i;  // not a centimetre of braking
    }
    EXPECT_EQ(crowd->Velocity(id), Vec3(0));
    EXPECT_TRUE(crowd->Stopped(id));

    crowd->SetStopped(id, false);
    EXPECT_LT(WalkUntil(id, {-2, 0, 17}, 0.1f, 20), 20.0f);
}

TEST_F(WalledCorridor, AStoppedAgentIsNotPushedAsideByAnother) {
    const NavAgentId standing = crowd->Add({2, 0, 5}, 0, {});
    crowd->SetStopped(standing, true);
    const Vec3 at = crowd->Position(standing);
    // Another walks at the very spot where it stands (two officers after the same hand).
    const NavAgentId walker = crowd->Add({2, 0, 1}, 0, {});
    crowd->SetDestination(walker, at);
    for (int i = 0; i < 300; ++i) {
        crowd->Step(kDt);
        ASSERT_EQ(crowd->Position(standing), at) << "step " << i;
    }
    EXPECT_LT(Flat(crowd->Position(walker), at), 1.5f);  // it came as close as it could
}

TEST_F(WalledCorridor, TwoAgentsMeetingHeadOnPassEachOther) {
    const NavAgentId a = crowd->Add({0, 0, 2}, 0, {});
    const NavAgentId b = crowd->Add({0, 0, 8}, 180, {});
    crowd->SetDestination(a, {0, 0, 8});
    crowd->SetDestination(b, {0, 0, 2});
    for (int i = 0; i < 600; ++i) {
        crowd->Step(kDt);
        // They may brush, never overlap much.
        EXPECT_GT(Flat(crowd->Position(a), crowd->Position(b)), 0.8f) << "step " << i;
    }
    EXPECT_LT(Flat(crowd->Position(a), {0, 0, 8}), 0.1f);
    EXPECT_LT(Flat(crowd->Position(b), {0, 0, 2}), 0.1f);
}

TEST_F(WalledCorridor, ADestinationOffTheMeshBecomesTheNearestPointOnIt) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 expected;  // roughly where it ends up
    };
    const Case cases[] = {
        {"high above the floor", {-2, 3.5f, 17}, {-2, 0, 17}},
        {"inside the wall", {-2, 1, 10}, {-2, 0, 9.2f}},
        {"beyond the end of the corridor", {0, 0, 40}, {0, 0, 19.4f}},
        {"outside the side", {20, 0, 15}, {4.4f, 0, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crowd = std::make_unique<NavCrowd>(*mesh);
        const NavAgentId id = crowd->Add({-2, 0, 3}, 0, {});
        ASSERT_TRUE(crowd->SetDestination(id, c.target));
        const Vec3 d = *crowd->Destination(id);
        EXPECT_LT(Flat(d, c.expected), 0.35f) << d.x << " " << d.z;
        EXPECT_NEAR(d.y, 0.0f, 0.15f);
        EXPECT_LT(WalkUntil(id, d, 0.1f, 20), 20.0f);
    }
}

TEST_F(WalledCorridor, AnAgentMovedByCodeContinuesFromThereToTheSameDestination) {
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, {});
    crowd->SetDestination(id, {-2, 0, 17});
    for (int i = 0; i < 60; ++i) crowd->Step(kDt);

    // Put back at the start, as an officer is at a round start.
    ASSERT_TRUE(crowd->Teleport(id, {-3, 0, 2}, 180));
    EXPECT_LT(Flat(crowd->Position(id), {-3, 0, 2}), 1e-3f);
    EXPECT_FLOAT_EQ(crowd->Yaw(id), 180);
    EXPECT_EQ(crowd->Velocity(id), Vec3(0));
    crowd->Step(kDt);
    EXPECT_LT(Flat(crowd->Position(id), {-3, 0, 2}), NavAgentParams{}.speed * kDt + 1e-3f);
    EXPECT_LT(WalkUntil(id, {-2, 0, 17}, 0.1f, 20), 20.0f);
}

TEST_F(WalledCorridor, AnAgentOffEveryMeshStaysWhereItIsUntilPutOnIt) {
    const Vec3 away{30, 5, 30};
    const NavAgentId id = crowd->Add(away, 45, {});
    EXPECT_TRUE(id);
    EXPECT_FALSE(crowd->OnMesh(id));
    EXPECT_TRUE(crowd->SetDestination(id, {0, 0, 5}));  // remembered
    for (int i = 0; i < 30; ++i) crowd->Step(kDt);
    EXPECT_EQ(crowd->Position(id), away);
    EXPECT_FLOAT_EQ(crowd->Yaw(id), 45);

    EXPECT_FALSE(crowd->Teleport(id, {0, 0, -30}, 0));  // still off
    EXPECT_EQ(crowd->Position(id), Vec3(0, 0, -30));
    ASSERT_TRUE(crowd->Teleport(id, {0, 0, 2}, 0));
    EXPECT_LT(WalkUntil(id, {0, 0, 5}, 0.1f, 5), 5.0f);
}

TEST_F(WalledCorridor, PlacementSnapsANearbyPositionAndKeepsItsHeightAboveTheSurface) {
    // Standing at y 0 over a surface baked a little above or below: the agent stays at 0.
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, {});
    EXPECT_FLOAT_EQ(crowd->Position(id).y, 0.0f);
    // Half a unit outside the walkable edge (4.4): snapped onto it.
    const NavAgentId edge = crowd->Add({4.9f, 0, 3}, 0, {});
    ASSERT_TRUE(crowd->OnMesh(edge));
    EXPECT_LT(crowd->Position(edge).x, 4.5f);
    // Beyond the placement reach: off the mesh.
    const NavAgentId far = crowd->Add({4.4f + NavCrowd::PlacementReach({}).x + 0.5f, 0, 3}, 0, {});
    EXPECT_FALSE(crowd->OnMesh(far));
}

TEST_F(WalledCorridor, WithinTheStoppingDistanceTheAgentBrakesAndWaits) {
    NavAgentParams p;
    p.stoppingDistance = 2.0f;
    const NavAgentId id = crowd->Add({-2, 0, 12}, 0, p);
    crowd->SetDestination(id, {-2, 0, 19});
    for (int i = 0; i < 300; ++i) crowd->Step(kDt);
    const float left = Flat(crowd->Position(id), {-2, 0, 19});
    // Braking from full speed carries it a little past the stopping point, never to the goal.
    const float braking = p.speed * p.speed / (2 * p.acceleration);
    EXPECT_LE(left, p.stoppingDistance + 0.05f);
    EXPECT_GE(left, p.stoppingDistance - braking - 0.05f);
    EXPECT_LT(glm::length(crowd->Velocity(id)), 0.01f);

    // The destination moves away: it walks again.
    crowd->SetDestination(id, {-2, 0, 12});
    for (int i = 0; i < 300; ++i) crowd->Step(kDt);
    EXPECT_LE(Flat(crowd->Position(id), {-2, 0, 12}), p.stoppingDistance + 0.05f);
}

TEST_F(WalledCorridor, ADestinationBehindTheWallIsNotReachedByStandingNearItInAStraightLine) {
    // The goal is 1 unit away through the wall but 9 units on foot: a stopping distance of 2 must
    // not count the straight line.
    NavAgentParams p;
    p.stoppingDistance = 2.0f;
    const NavAgentId id = crowd->Add({-2, 0, 9.2f}, 0, p);
    crowd->SetDestination(id, {-2, 0, 10.8f});
    for (int i = 0; i < 600; ++i) crowd->Step(kDt);
    EXPECT_GT(crowd->Position(id).z, 10.0f);
}

TEST_F(WalledCorridor, AChasingAgentFollowsATargetThatMovesEveryStep) {
    // The target walks along the far side of the wall, the agent chases from the near side.
    const NavAgentId id = crowd->Add({-3, 0, 3}, 0, {});
    Vec3 target{-3, 0, 16};
    for (int i = 0; i < 900; ++i) {
        target.x = -3.0f + 2.0f * std::sin(static_cast<float>(i) * kDt);
        crowd->SetDestination(id, target);
        crowd->Step(kDt);
        EXPECT_FALSE(InFootprint(wall, crowd->Position(id), 0.25f));
    }
    EXPECT_LT(Flat(crowd->Position(id), target), 1.0f);
}

TEST(NavCrowdChase, AChaserCrossesALongWindingLevelToATargetThatMovesEveryStep) {
    // 24 walls across a corridor 10 x 100, each leaving a gap at alternate sides: a zigzag of
    // some 220 units. The target (a hand above the floor) moves every frame, and the chaser must
    // keep to whole paths rather than stall behind a wall.
    NavGeometry g = Floor(10, 0, 100);
    for (int i = 0; i < 24; ++i) {
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        g.obstacleBoxes.push_back(Wall(side * 1.5f, 4.0f + 4.0f * static_cast<float>(i), 3.5f, 0.2f));
    }
    auto mesh = Bake(g);
    ASSERT_TRUE(mesh);
    NavCrowd crowd(*mesh);
    const NavAgentId id = crowd.Add({0, 0, 1}, 0, {});
    Vec3 target{0, 2, 98};
    float t = 0;
    for (; t < 120 && Flat(crowd.Position(id), target) > 1.0f; t += kDt) {
        target.x = 3.0f * std::sin(t);
        crowd.SetDestination(id, target);
        crowd.Step(kDt);
    }
    // Some 220 units at 3.5 units/s is about 63 s; a chaser that stalls or doubles back is late.
    EXPECT_LT(t, 80.0f) << "took " << t << " s";
    EXPECT_LT(Flat(crowd.Position(id), target), 1.0f);
}

TEST_F(WalledCorridor, YawTurnsTowardTheWalkNoFasterThanTheAngularSpeed) {
    NavAgentParams p;
    p.angularSpeed = 90;
    const NavAgentId id = crowd->Add({-4, 0, 5}, 0, p);  // facing +z
    crowd->SetDestination(id, {2, 0, 5});                  // walks along +x: yaw 90
    float last = crowd->Yaw(id);
    for (int i = 0; i < 120; ++i) {
        crowd->Step(kDt);
        const float y = crowd->Yaw(id);
        EXPECT_LE(std::fabs(y - last), p.angularSpeed * kDt + 1e-3f);
        last = y;
    }
    EXPECT_NEAR(crowd->Yaw(id), 90, 1.0f);

    crowd->SetDestination(id, {-4, 0, 5});  // back along -x: yaw 270, by the shorter way
    for (int i = 0; i < 240; ++i) crowd->Step(kDt);
    EXPECT_NEAR(crowd->Yaw(id), 270, 1.0f);
}

TEST_F(WalledCorridor, AccelerationLimitsTheStartFromRest) {
    NavAgentParams p;
    p.acceleration = 2;
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, p);
    crowd->SetDestination(id, {-2, 0, 8});
    crowd->Step(0.5f);
    EXPECT_LE(glm::length(crowd->Velocity(id)), p.acceleration * 0.5f + 1e-3f);
    EXPECT_GT(glm::length(crowd->Velocity(id)), 0.0f);
}

TEST_F(WalledCorridor, ManyAgentsGrowTheCrowdWithoutLosingAnyone) {
    std::vector<NavAgentId> ids;
    std::vector<Vec3> at;
    for (int i = 0; i < 40; ++i) {
        const Vec3 p{-4.0f + static_cast<float>(i % 8), 0, 1.0f + static_cast<float>(i / 8)};
        ids.push_back(crowd->Add(p, 0, {}));
        at.push_back(p);
    }
    // One large agent makes the crowd start over with room for it.
    NavAgentParams big;
    big.radius = 2.0f;
    ids.push_back(crowd->Add({0, 0, 15}, 0, big));
    at.push_back({0, 0, 15});
    EXPECT_EQ(crowd->Count(), 41);
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(crowd->OnMesh(ids[i])) << i;
        EXPECT_LT(Flat(crowd->Position(ids[i]), at[i]), 1e-3f) << i;
    }
    // The one at the corner of the block walks off through the gap.
    crowd->SetDestination(ids[39], {3.5f, 0, 17});
    for (int i = 0; i < 600; ++i) crowd->Step(kDt);
    EXPECT_GT(crowd->Position(ids[39]).z, 12.0f);
}

TEST_F(WalledCorridor, ARemovedAgentIsForgottenAndItsHandleDoesNothing) {
    const NavAgentId a = crowd->Add({-2, 0, 3}, 0, {});
    const NavAgentId b = crowd->Add({2, 0, 3}, 0, {});
    crowd->Remove(a);
    EXPECT_FALSE(crowd->Contains(a));
    EXPECT_TRUE(crowd->Contains(b));
    EXPECT_FALSE(crowd->SetDestination(a, {0, 0, 5}));
    EXPECT_FALSE(crowd->Teleport(a, {0, 0, 5}, 0));
    crowd->Remove(a);
    const NavAgentId c = crowd->Add({-2, 0, 3}, 0, {});
    EXPECT_FALSE(c == a);  // handles are not reused
    crowd->Step(kDt);
    EXPECT_EQ(crowd->Count(), 2);
}

TEST_F(WalledCorridor, NonsenseParametersAreClampedNotTrusted) {
    NavAgentParams p;
    p.speed = -3;
    p.radius = std::numeric_limits<float>::quiet_NaN();
    p.acceleration = std::numeric_limits<float>::infinity();
    const NavAgentId id = crowd->Add({-2, 0, 3}, 0, p);
    crowd->SetDestination(id, {-2, 0, 8});
    for (int i = 0; i < 60; ++i) crowd->Step(kDt);
    const Vec3 pos = crowd->Position(id);
    EXPECT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.z));
    EXPECT_LT(Flat(pos, {-2, 0, 3}), 1e-3f);  // speed 0: it stays
}

}  // namespace
}  // namespace lootline
