/*
 * Exercises a CollisionWorld through its public calls: shapes are added as bodies at a pose, then
 * rays are cast and trigger contacts updated, and the answers are compared with values worked out
 * by hand. Ray queries see a change to a body at once, while overlaps that begin or end are
 * reported by the next UpdateContacts call. RayScene and ContactScene each own a world plus maps
 * from body id to a readable name, so expectations read as words. The last test has no hand-made
 * answers: it compares a much-changed world with one built fresh from the same final bodies.
 */
#include "engine/physics/CollisionWorld.h"

#include "tests/support/Misuse.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace lootline {
namespace {

// Size is the full edge length, so a unit box at z 5 has its faces at 4.5 and 5.5. The centre is
// an offset in the body's own space, which the pose then scales and turns.
ShapeDef Box(Vec3 size = Vec3(1.0f), Vec3 center = Vec3(0.0f)) {
    return {.kind = ShapeKind::Box, .center = center, .size = size};
}
ShapeDef Sphere(float radius = 0.5f) { return {.kind = ShapeKind::Sphere, .radius = radius}; }
// Direction picks the axis: 0 is x, 1 is y, 2 is z. Height is the whole length including the round
// ends, so radius 0.5 and height 4 along z at z 5 starts at 5 - 4 / 2 = 3. A height below twice
// the radius leaves a plain sphere.
ShapeDef Capsule(float radius, float height, int direction) {
    return {.kind = ShapeKind::Capsule, .radius = radius, .height = height, .direction = direction};
}
// Euler angles are in degrees.
BodyPose At(Vec3 p, Vec3 euler = Vec3(0.0f), Vec3 scale = Vec3(1.0f)) {
    return {.position = p, .rotation = QuatFromEuler(euler), .scale = scale};
}

// A unit cube from -0.5 to 0.5, wound counter-clockwise seen from outside.
std::shared_ptr<TriangleMesh> CubeMesh() {
    auto m = std::make_shared<TriangleMesh>();
    m->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                   {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // The order of the three indices decides which side is outer. For 0, 2, 1 the edges from
    // vertex 0 are (1, 1, 0) and (1, 0, 0), and their cross product is (0, 0, -1), which points
    // out of the cube. Swapping two indices would turn the triangle inwards, and rays from outside
    // would pass through it.
    m->indices = {0, 2, 1, 0, 3, 2,   // -z
                  4, 5, 6, 4, 6, 7,   // +z
                  0, 4, 7, 0, 7, 3,   // -x
                  1, 2, 6, 1, 6, 5,   // +x
                  0, 1, 5, 0, 5, 4,   // -y
                  3, 7, 6, 3, 6, 2};  // +y
    return m;
}

// A 2 x 2 square in the z = 0 plane whose outer side faces -z.
std::shared_ptr<TriangleMesh> QuadFacingBack() {
    auto m = std::make_shared<TriangleMesh>();
    m->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Edges (2, 2, 0) and (2, 0, 0) from vertex 0 give a cross product along -z, so a ray
    // travelling along +z meets the outer side.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// A 2 x 2 square on the plane z = x, outer side towards -z.
std::shared_ptr<TriangleMesh> Slope() {
    auto m = std::make_shared<TriangleMesh>();
    m->vertices = {{-1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, -1}};
    // Edges (2, 2, 2) and (2, 0, 2) give the cross product (4, 0, -4), so the unscaled outer
    // normal leans equally towards +x and -z. The scaled ray cases start from this normal.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

// A 2 x 2 floor square at y = 0, facing up.
std::shared_ptr<TriangleMesh> FloorSquare() {
    auto m = std::make_shared<TriangleMesh>();
    m->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // Edges (2, 0, 2) and (2, 0, 0) give (0, 4, 0), so the outer side is up.
    m->indices = {0, 2, 1, 0, 3, 2};
    return m;
}

TEST(ShapeIsValid, RefusesSizesAndMeshesThatCannotBeBuilt) {
    auto bad = std::make_shared<TriangleMesh>();
    // Two vertices allow the indices 0 and 1, so the 2 in the list below is the first one past the
    // end.
    bad->vertices = {{0, 0, 0}, {1, 0, 0}};
    bad->indices = {0, 1, 2};
    auto partial = std::make_shared<TriangleMesh>(*CubeMesh());
    // The cube's 36 indices become 35. Those left still name existing vertices, so the incomplete
    // last triangle is the sole reason for refusal.
    partial->indices.pop_back();
    struct Case {
        std::string name;
        ShapeDef shape;
        bool valid;
    } cases[] = {
        {"unit box", Box(), true},
        {"box of zero depth", Box({1, 1, 0}), false},
        {"box of negative width", Box({-1, 1, 1}), false},
        {"box with a NaN centre", Box(Vec3(1.0f), {NAN, 0, 0}), false},
        {"sphere", Sphere(0.1f), true},
        {"sphere of zero radius", Sphere(0), false},
        {"sphere of negative radius", Sphere(-1), false},
        {"capsule", Capsule(0.5f, 2, 1), true},
        {"capsule of zero height is a sphere", Capsule(0.5f, 0, 2), true},
        {"capsule of negative height", Capsule(0.5f, -1, 1), false},
        {"capsule along a fourth axis", Capsule(0.5f, 2, 3), false},
        {"capsule of infinite radius", Capsule(INFINITY, 2, 1), false},
        {"cube mesh", {.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, true},
        {"mesh without a mesh", {.kind = ShapeKind::Mesh}, false},
        {"mesh without triangles", {.kind = ShapeKind::Mesh, .mesh = std::make_shared<TriangleMesh>()}, false},
        {"mesh with an index past its vertices", {.kind = ShapeKind::Mesh, .mesh = bad}, false},
        {"mesh with a partial triangle", {.kind = ShapeKind::Mesh, .mesh = partial}, false},
    };
    CollisionWorld world;
    for (const Case& c : cases) {
        // The check and Add have to agree: a shape that ShapeIsValid refuses must not become a
        // body either, and Add says so by returning kNoBody. The second line would catch an Add
        // that skips the check.
        EXPECT_EQ(ShapeIsValid(c.shape), c.valid) << c.name;
        EXPECT_EQ(world.Add(c.shape, {}) != kNoBody, c.valid) << c.name;
    }
}

TEST(CollisionWorld, RefusesALayerOutsideTheThirtyTwo) {
    CollisionWorld world;
    // A layer is a bit position in a 32-bit mask, so 0 to 31 are usable. 32 and -1 are the nearest
    // values outside, and 31 below is the highest that must still work.
    EXPECT_EQ(world.Add(Box(), {}, {.layer = 32}), kNoBody);
    EXPECT_EQ(world.Add(Box(), {}, {.layer = -1}), kNoBody);
    EXPECT_NE(world.Add(Box(), {}, {.layer = 31}), kNoBody);
}

// A handle of a removed body, of a body whose slot was taken again, or of another world (same
// slot and generation) finds nothing: the queries say so quietly, every other call is misuse and
// changes nothing. None is answered neutrally without a check.
TEST(CollisionWorld, HandlesThatFindNoBodyAreMisuseAndChangeNothing) {
    CollisionWorld world, other;
    // Each Remove frees the slot that the next Add takes, so removed, reused and live share one
    // slot and differ in generation. The slot assertions further down confirm this, since without
    // it the stale ids would not point at an occupied slot.
    const BodyId removed = world.Add(Box(), At({0, 0, 5}));
    world.Remove(removed);
    const BodyId reused = world.Add(Box(), At({0, 0, 5}), {.trigger = true});  // slot of `removed`
    world.Remove(reused);
    const BodyId live = world.Add(Box(), At({0, 0, 5}), {.trigger = true});
    // The sphere reaches from z 5.3 to 6.3 and the live box ends at 5.5, so they overlap. The live
    // box is a trigger, which makes the overlap a contact that the misuse calls could disturb.
    const BodyId partner = world.Add(Sphere(0.5f), At({0, 0, 5.8f}));
    std::vector<ContactChange> changes;
    world.UpdateContacts(changes);
    ASSERT_TRUE(world.InContact(live, partner));
    const BodyId foreign = other.Add(Box(), At({0, 0, 5}));
    ASSERT_EQ(removed.slot, live.slot);
    ASSERT_EQ(foreign.slot, live.slot);
    // The foreign id names the same slot, so the world number it carries has to set it apart.
    ASSERT_NE(world.Number(), other.Number());

    const std::pair<const char*, BodyId> stale[] = {
        {"removed", removed}, {"slot taken again", reused}, {"another world's", foreign},
        {"made up", BodyId{live.slot, live.generation + 1, live.world}}};
    // Each call would leave a visible trace if it reached the live body: gone, moved to z 50,
    // grown to a radius of 3, put on layer 3, made solid or disabled. The checks after the loop
    // look for those traces.
    for (const auto& [name, id] : stale) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(world.Contains(id));
        EXPECT_MISUSE(world.Remove(id), "a body id of another world");
        EXPECT_MISUSE(world.SetPose(id, At({0, 0, 50})), "a body id of another world");
        // The inner check is nested so that one call has to do both: report the misuse and return
        // false.
        EXPECT_MISUSE(EXPECT_FALSE(world.SetShape(id, Sphere(3))), "a body id of another world");
        EXPECT_MISUSE(world.SetLayer(id, 3), "a body id of another world");
        EXPECT_MISUSE(world.SetTrigger(id, false), "a body id of another world");
        EXPECT_MISUSE(world.SetEnabled(id, false), "a body id of another world");
        EXPECT_FALSE(world.InContact(id, partner));
    }
    // Nothing above reached the live body.
    EXPECT_EQ(world.Count(), 2u);
    EXPECT_TRUE(world.Contains(live));
    // Contacts are brought up to date first, so that a pose, shape or flag that had slipped
    // through would now show as a lost contact.
    world.UpdateContacts(changes);
    EXPECT_TRUE(world.InContact(live, partner));
    // Mask 1u covers layer 0 alone, so the ray would miss a box that had been moved to layer 3.
    // The distance 4.5 is the front of the unit box at z 5, whereas a sphere of radius 3 there
    // would be met at 2.
    auto hit = world.CastRay({0, 0, 0}, {0, 0, 1}, kInfinity, 1u);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, live);
    EXPECT_FLOAT_EQ(hit->distance, 4.5f);

    // None: nothing happens, and no check.
    world.Remove(kNoBody);
    world.SetPose(kNoBody, At({0, 0, 50}));
    EXPECT_FALSE(world.SetShape(kNoBody, Box()));
    EXPECT_FALSE(world.InContact(kNoBody, live));
    EXPECT_FALSE(world.Contains(kNoBody));
    EXPECT_EQ(world.Count(), 2u);
}

// --- Ray casts -----------------------------------------------------------------------------------

struct RayCase {
    std::string name;
    Vec3 origin, direction;
    float maxDistance;
    // Without a value the world's own default applies, which leaves out the ray-skipped layers. A
    // mask that is given replaces that default entirely, so it can reach a skipped layer.
    std::optional<std::uint32_t> mask;
    const char* expected;  // name of the body hit first, or nullptr for a miss
    // Measured in world units along the normalised direction, so a direction of length 7 gives the
    // same 4.5 as one of length 1.
    float distance;
    Vec3 normal;
};

// Sets up a fixed row of four bodies for each test and keeps a name for each id, so that a hit can
// be compared as a word. The distances in the tests below follow from the faces listed here.
class RayScene : public ::testing::Test {
protected:
    // Along +z from the origin: a box at z 5 (faces at 4.5 and 5.5), a trigger sphere at z 10, a
    // box on layer 2 at z 15 and a wide box at z 20.
    void SetUp() override {
        world.SetRaySkippedLayers(1u << 2);
        names[world.Add(Box(), At({0, 0, 5}))] = "near box";
        names[world.Add(Sphere(0.5f), At({0, 0, 10}), {.trigger = true})] = "trigger sphere";
        names[world.Add(Box(), At({0, 0, 15}), {.layer = 2})] = "skipped box";
        names[world.Add(Box({10, 10, 1}), At({0, 0, 20}))] = "far wall";
    }
    // A hit on a body that was never named comes out as an empty string, because the map inserts
    // one, and so matches none of the expected names.
    std::string Name(const std::optional<BodyHit>& hit) { return hit ? names[hit->body] : "miss"; }

    CollisionWorld world;
    std::map<BodyId, std::string> names;
};

TEST_F(RayScene, FirstHitAlongTheRay) {
    // Distances run from the origin to the near face. From z 12 the skipped box starts at 14.5,
    // which gives 2.5, and the wall at 19.5, which gives 7.5. The wall is 10 wide, so sideways
    // from x -20 it is met at x -5 after 15. A start inside a body ignores that body: from z 5 the
    // first hit is the sphere at 9.5.
    const RayCase cases[] = {
        {"nearest of several", {0, 0, 0}, {0, 0, 1}, kInfinity, {}, "near box", 4.5f, {0, 0, -1}},
        {"direction need not be unit length", {0, 0, 0}, {0, 0, 7}, kInfinity, {}, "near box", 4.5f, {0, 0, -1}},
        {"start inside a box passes through it", {0, 0, 5}, {0, 0, 1}, kInfinity, {}, "trigger sphere", 4.5f, {0, 0, -1}},
        {"start inside a sphere passes through it", {0, 0, 10}, {0, 0, 1}, kInfinity, {}, "far wall", 9.5f, {0, 0, -1}},
        {"a trigger is hit", {0, 0, 7}, {0, 0, 1}, kInfinity, {}, "trigger sphere", 2.5f, {0, 0, -1}},
        {"a skipped layer is passed by default", {0, 0, 12}, {0, 0, 1}, kInfinity, {}, "far wall", 7.5f, {0, 0, -1}},
        {"an explicit mask reaches a skipped layer", {0, 0, 12}, {0, 0, 1}, kInfinity, 1u << 2, "skipped box", 2.5f, {0, 0, -1}},
        {"a mask without the layer misses", {0, 0, 0}, {0, 0, 1}, kInfinity, 1u << 3, nullptr, 0, {}},
        {"from behind, the far side", {0, 0, 30}, {0, 0, -1}, kInfinity, {}, "far wall", 9.5f, {0, 0, 1}},
        {"sideways into the wall", {-20, 0, 20}, {1, 0, 0}, kInfinity, {}, "far wall", 15, {-1, 0, 0}},
        {"a ray past everything misses", {0, 0, 0}, {0, 1, 0}, kInfinity, {}, nullptr, 0, {}},
        {"a ray away from everything misses", {0, 0, 0}, {0, 0, -1}, kInfinity, {}, nullptr, 0, {}},
        {"too short to reach", {0, 0, 0}, {0, 0, 1}, 4.4f, {}, nullptr, 0, {}},
        {"just long enough", {0, 0, 0}, {0, 0, 1}, 4.6f, {}, "near box", 4.5f, {0, 0, -1}},
        {"a zero direction hits nothing", {0, 0, 0}, {0, 0, 0}, kInfinity, {}, nullptr, 0, {}},
        {"from far away, no length limit", {0, 0, -5000}, {0, 0, 1}, kInfinity, {}, "near box", 5004.5f, {0, 0, -1}},
    };
    for (const RayCase& c : cases) {
        auto hit = world.CastRay(c.origin, c.direction, c.maxDistance, c.mask);
        // An assertion, not an expectation, since distance and normal mean nothing once the wrong
        // body was hit.
        ASSERT_EQ(Name(hit), c.expected ? c.expected : "miss") << c.name;
        if (!hit) continue;
        // The tolerance grows with the distance. Near 5000 neighbouring floats are about 0.0005
        // apart, so a fixed 0.001 would leave room for barely two rounding steps; at 5004.5 this
        // allows about 0.05.
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f * std::max(1.0f, c.distance / 100)) << c.name;
        // Rows that expect a miss have already left the loop, so the zero direction is not
        // normalised here.
        Vec3 expectedPoint = c.origin + Normalized(c.direction) * c.distance;
        EXPECT_NEAR(glm::distance(hit->point, expectedPoint), 0, 2e-3f * std::max(1.0f, c.distance / 100)) << c.name;
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0, 1e-3f) << c.name;
    }
}

TEST_F(RayScene, AllHitsNearestFirstWithoutTheContainingBody) {
    // The ray starts at the centre of the near box, which is therefore left out. kAllLayers
    // overrides the default and brings in the box on layer 2. The near faces at 9.5, 14.5 and 19.5
    // minus the start at 5 give the distances below.
    auto hits = world.CastRayAll({0, 0, 5}, {0, 0, 1}, kInfinity, kAllLayers);
    std::vector<std::string> got;
    for (const BodyHit& h : hits) got.push_back(names[h.body]);
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(got, (std::vector<std::string>{"trigger sphere", "skipped box", "far wall"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 14.5f, 1e-3f);

    auto defaultMask = world.CastRayAll({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(defaultMask.size(), 3u);  // the skipped layer is left out
    EXPECT_TRUE(world.CastRayAll({0, 0, 0}, {0, 0, 1}, 3.0f).empty());  // shorter than the first
    EXPECT_TRUE(world.CastRayAll({0, 0, 0}, {0, 0, 0}).empty());
}

TEST_F(RayScene, DisabledAndRemovedBodiesAreNotHit) {
    auto near = world.CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(near);
    // The id stays valid while the body is disabled, so the same one can enable it again below.
    // After the Remove further down it no longer finds a body.
    world.SetEnabled(near->body, false);
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "trigger sphere");
    world.SetEnabled(near->body, true);
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "near box");
    world.Remove(near->body);
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "trigger sphere");
}

TEST_F(RayScene, AMovedBodyIsHitWhereItNowIs) {
    auto near = world.CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(near);
    // The ray must see the new pose straight away, with no update call in between. At z 2 the
    // front face is at 1.5. The second move to x 5 puts the box between x 4.5 and 5.5, clear of
    // the ray.
    world.SetPose(near->body, At({0, 0, 2}));
    auto hit = world.CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(Name(hit), "near box");
    EXPECT_NEAR(hit->distance, 1.5f, 1e-3f);
    world.SetPose(near->body, At({5, 0, 2}));
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "trigger sphere");
}

TEST_F(RayScene, ALayerChangeTakesEffectAtOnce) {
    auto near = world.CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(near);
    world.SetLayer(near->body, 2);
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "trigger sphere");
    // With no layer skipped, both the near box and the box at z 15 can be hit again, and the
    // nearer one wins.
    world.SetRaySkippedLayers(0);
    EXPECT_EQ(Name(world.CastRay({0, 0, 0}, {0, 0, 1})), "near box");
}

// Each shape alone, a ray along +z from the origin: where its surface is met.
TEST(CollisionWorldRay, ShapesMeetTheRayWhereTheirSurfaceIs) {
    // In the row with the scaled and turned offset, the offset of 1 along x becomes 2 under the
    // scale, and the turn of -90 degrees about y points it along +z. The centre lies at 5 + 2 = 7,
    // the half depth is 1, and the ray meets the box at 6.
    struct Case {
        std::string name;
        // Scale acts differently by kind. A sphere takes the largest factor, so 1, 3, 1 gives
        // radius 3 and a hit at 2. The y capsule scaled by 3 in y grows from height 2 to 6 but
        // keeps radius 0.5; centred at y 2.5 it now reaches down to -0.5 and crosses the ray,
        // which it would otherwise miss.
        ShapeDef shape;
        BodyPose pose;
        // For the box turned 45 degrees, the front edge is at z 5 - sqrt(0.5) and x 0.2. The ray
        // at x 0 meets the slanted face 0.2 further back, hence 5.2 - sqrt(0.5).
        float distance;  // < 0: a miss
        // The stretched slope shows why a normal cannot be scaled like a point. Doubling x turns
        // the plane z = x into z = x / 2, whose normal is (0.5, 0, -1) at unit length, or (0.447,
        // 0, -0.894). Multiplying the old normal by the scale would give (2, 0, -1) instead.
        Vec3 normal;
    } cases[] = {
        {"box", Box({1, 1, 2}), At({0, 0, 5}), 4, {0, 0, -1}},
        {"box with a centre offset", Box(Vec3(1.0f), {0, 0, 1}), At({0, 0, 5}), 5.5f, {0, 0, -1}},
        {"centre offset is scaled and turned", Box(Vec3(1.0f), {1, 0, 0}), At({0, 0, 5}, {0, -90, 0}, Vec3(2.0f)), 6, {0, 0, -1}},
        {"box scaled along z", Box(), At({0, 0, 5}, {}, {1, 1, 4}), 3, {0, 0, -1}},
        {"box mirrored by a negative scale", Box(), At({0, 0, 5}, {}, {-1, 1, -4}), 3, {0, 0, -1}},
        {"box turned 45 degrees about y", Box(), At({0.2f, 0, 5}, {0, 45, 0}), 5.2f - std::sqrt(0.5f), {-std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
        {"box beside the ray", Box(), At({0.8f, 0, 5}), -1, {}},
        {"box collapsed by a zero scale", Box(), At({0, 0, 5}, {}, {1, 0, 1}), -1, {}},
        {"sphere", Sphere(1), At({0, 0, 5}), 4, {0, 0, -1}},
        {"sphere takes the largest scale", Sphere(1), At({0, 0, 5}, {}, {1, 3, 1}), 2, {0, 0, -1}},
        {"sphere off the ray", Sphere(1), At({1.1f, 0, 5}), -1, {}},
        {"capsule along z", Capsule(0.5f, 4, 2), At({0, 0, 5}), 3, {0, 0, -1}},
        {"capsule along x, across the ray", Capsule(0.5f, 4, 0), At({1.5f, 0, 5}), 4.5f, {0, 0, -1}},
        {"capsule along y, scaled in y", Capsule(0.5f, 2, 1), At({0, 2.5f, 5}, {}, {1, 3, 1}), 4.5f, {0, 0, -1}},
        {"capsule shorter than its width is a sphere", Capsule(1, 0.5f, 2), At({0, 0, 5}), 4, {0, 0, -1}},
        {"capsule turned onto the ray", Capsule(0.5f, 4, 1), At({0, 0, 5}, {90, 0, 0}), 3, {0, 0, -1}},
        {"mesh cube", {.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, At({0, 0, 5}), 4.5f, {0, 0, -1}},
        {"mesh cube scaled", {.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, At({0, 0, 5}, {}, {1, 1, 4}), 3, {0, 0, -1}},
        {"mesh cube with a centre offset", {.kind = ShapeKind::Mesh, .center = {0, 0, 1}, .mesh = CubeMesh()}, At({0, 0, 5}), 5.5f, {0, 0, -1}},
        {"mesh quad seen from its outer side", {.kind = ShapeKind::Mesh, .mesh = QuadFacingBack()}, At({0, 0, 5}), 5, {0, 0, -1}},
        {"mesh quad seen from behind", {.kind = ShapeKind::Mesh, .mesh = QuadFacingBack()}, At({0, 0, 5}, {0, 180, 0}), -1, {}},
        {"mesh cube around the origin", {.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, At({0, 0, 0}), -1, {}},
        {"mesh slope stretched across: the normal follows the stretch", {.kind = ShapeKind::Mesh, .mesh = Slope()},
         At({0, 0, 5}, {}, {2, 1, 1}), 5, {0.4472136f, 0, -0.8944272f}},
        {"mesh slope mirrored", {.kind = ShapeKind::Mesh, .mesh = Slope()}, At({0, 0, 5}, {}, {-2, 1, 1}), 5, {-0.4472136f, 0, -0.8944272f}},
    };
    for (const Case& c : cases) {
        // A new world per case, so that shapes placed at the same spot do not hide one another.
        CollisionWorld world;
        ASSERT_NE(world.Add(c.shape, c.pose), kNoBody) << c.name;
        auto hit = world.CastRay({0, 0, 0}, {0, 0, 1});
        ASSERT_EQ(hit.has_value(), c.distance >= 0) << c.name;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0, 1e-3f) << c.name;
    }
}

TEST(CollisionWorldRay, AMeshInWhichAnotherBodyStandsIsHitFromInsideNeverButTheBodyIs) {
    CollisionWorld world;
    // Scaled by 20, the cube reaches from -10 to 10 on each axis and encloses both the ray's start
    // and the box. Its triangles are met from their outer side alone, so the ray from the origin
    // passes out through the wall, while the one from z -30 meets it after 20.
    BodyId room = world.Add({.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, At({0, 0, 0}, {}, Vec3(20.0f)));
    BodyId box = world.Add(Box(), At({0, 0, 5}));
    auto hit = world.CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, box);
    auto all = world.CastRayAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 1u);
    // From outside, the same mesh is the first thing met.
    auto outside = world.CastRay({0, 0, -30}, {0, 0, 1});
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->body, room);
    EXPECT_NEAR(outside->distance, 20, 1e-3f);
}

// Enough bodies that the world rebuilds its search tree after they are added: rays, contacts and
// removal must find every body where it was before the rebuild.
TEST(CollisionWorldRay, ALevelWorthOfBodiesIsFoundAfterTheTreeIsRebuilt) {
    CollisionWorld world;
    std::vector<BodyId> row;
    // The boxes are 0.5 wide and stand 1 apart, which leaves gaps of 0.5, so a ray at a whole x
    // can meet one box of the row at most.
    for (int i = 0; i < 200; ++i) row.push_back(world.Add(Box(Vec3(0.5f)), At({static_cast<float>(i), 0, 5})));
    // The probe reaches from x 9.5 to 10.5. Its neighbours end at 9.25 and begin at 10.75, so box
    // 10 is its one contact.
    BodyId probe = world.Add(Sphere(0.5f), At({10, 0, 4.9f}), {.trigger = true});
    std::vector<ContactChange> changes;
    world.UpdateContacts(changes);
    ASSERT_EQ(changes.size(), 1u);
    // The body added earlier is reported as a, and the probe was added after the whole row.
    EXPECT_EQ(changes[0].a, row[10]);
    for (int i = 0; i < 200; i += 7) {
        auto hit = world.CastRay({static_cast<float>(i), 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit) << i;
        EXPECT_EQ(hit->body, i == 10 ? probe : row[static_cast<std::size_t>(i)]) << i;
    }
    // This takes out the boxes at even x, including box 10, which is in contact with the probe.
    // The rays at x 4 and 5 then tell a removed box from a kept one.
    for (int i = 0; i < 200; i += 2) world.Remove(row[static_cast<std::size_t>(i)]);
    EXPECT_FALSE(world.CastRay({4, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(world.CastRay({5, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(world.InContact(probe, row[10]));  // removed without an end
    world.SetPose(probe, At({11, 0, 4.9f}));
    // The vector still holds the first begin. Emptied here, it must end up with one entry, the
    // begin with box 11; an end for the removed box 10 would make it two.
    changes.clear();
    world.UpdateContacts(changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].a, row[11]);
}

TEST(CollisionWorldRay, AnEmptyWorldAndBadRaysHitNothing) {
    CollisionWorld empty;
    EXPECT_FALSE(empty.CastRay({0, 0, 0}, {0, 0, 1}));
    CollisionWorld world;
    (void)world.Add(Box(), At({0, 0, 5}));
    // NaN makes ordinary comparisons false, so it has to come out as a miss wherever it sits: in
    // the origin, the direction or the length. Lengths of zero and below are misses as well.
    EXPECT_FALSE(world.CastRay({NAN, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, NAN}));
    EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, 0));
    EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, -5));
    EXPECT_FALSE(world.CastRay({0, 0, 0}, {0, 0, 1}, NAN));
}

// --- Trigger contacts ----------------------------------------------------------------------------

class ContactScene : public ::testing::Test {
protected:
    // Changes since the last step, as "+a/b" for a begin and "-a/b" for an end, by name.
    std::vector<std::string> Step() {
        std::vector<ContactChange> changes;
        world.UpdateContacts(changes);
        std::vector<std::string> out;
        for (const ContactChange& c : changes) {
            // A pair is reported once with the earlier body as a, so that a caller does not see
            // the same pair both ways round.
            EXPECT_LT(order[c.a], order[c.b]);
            EXPECT_EQ(c.userA, users[c.a]);
            EXPECT_EQ(c.userB, users[c.b]);
            std::string a = names[c.a], b = names[c.b];
            // Names are sorted within a pair, so the expected text does not depend on which body
            // was added first: hand added before box still reads box/hand. The order of the
            // changes themselves is kept, and the tests compare it too.
            if (b < a) std::swap(a, b);
            out.push_back((c.begin ? "+" : "-") + a + "/" + b);
        }
        return out;
    }
    BodyId Add(const std::string& name, const ShapeDef& shape, Vec3 at, bool trigger) {
        // The user value counts up from 100, so the first body gets 100 and the second 101. It is
        // taken before the name is stored.
        BodyId id = world.Add(shape, At(at), {.user = 100 + names.size(), .trigger = trigger});
        order[id] = ++added;
        names[id] = name;
        // The name has just been stored and the map is one larger, so the 1 comes off again to
        // match the value given to the world: for the first body 100 + 1 - 1 = 100.
        users[id] = 100 + names.size() - 1;
        return id;
    }

    CollisionWorld world;
    std::map<BodyId, std::string> names;
    std::map<BodyId, std::uint64_t> users;
    std::map<BodyId, int> order;
    int added = 0;
};

using Changes = std::vector<std::string>;

// A trigger hand (a sphere of radius 0.5) moved along the corridor past a solid box at z 5 (faces
// at 4.5 and 5.5) and a solid jewel sphere at z 6.8 (radius 0.5, from 6.3 to 7.3).
TEST_F(ContactScene, ATableOfMoves) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    Add("box", Box(), {0, 0, 5}, false);
    Add("jewel", Sphere(0.5f), {0, 0, 6.8f}, false);
    // Rows depend on one another: expected lists what changed since the row before, not what
    // overlaps now. At 5.9 the hand reaches from 5.4 to 6.4, into the box by 0.1 and into the
    // jewel by 0.1. At 7.2 it starts at 6.7, clear of the box but still inside the jewel.
    struct Move {
        std::string name;
        float z;
        Changes expected;
    } moves[] = {
        {"approach", 3.5f, {}},
        {"close, not touching", 3.95f, {}},
        {"overlap", 4.2f, {"+box/hand"}},
        {"stay", 4.5f, {}},
        {"stay, deeper", 5.0f, {}},
        {"leave backwards", 3.8f, {"-box/hand"}},
        {"re-enter", 4.3f, {"+box/hand"}},
        {"leave one for the other in one move", 7.2f, {"-box/hand", "+hand/jewel"}},
        {"overlap both", 5.9f, {"+box/hand"}},
        {"leave one, stay in the other", 6.5f, {"-box/hand"}},
        {"jump past both", 9.0f, {"-hand/jewel"}},
        {"jump into both at once", 5.9f, {"+box/hand", "+hand/jewel"}},
        {"jump out of both at once", 0.0f, {"-box/hand", "-hand/jewel"}},
        {"unchanged pose", 0.0f, {}},
    };
    EXPECT_EQ(Step(), Changes{});
    for (const Move& m : moves) {
        world.SetPose(hand, At({0, 0, m.z}));
        EXPECT_EQ(Step(), m.expected) << m.name;
    }
}

TEST_F(ContactScene, TwoSolidBodiesNeverMakeAContact) {
    // The boxes overlap by 0.5, so the missing trigger flag is what keeps them from counting. The
    // contact count shows that the pair is not kept silently either.
    Add("a", Box(), {0, 0, 0}, false);
    Add("b", Box(), {0, 0, 0.5f}, false);
    EXPECT_EQ(Step(), Changes{});
    EXPECT_EQ(world.ContactCount(), 0u);
}

TEST_F(ContactScene, BodiesAddedOverlappingBeginOnTheFirstUpdateOnce) {
    BodyId a = Add("a", Box(), {0, 0, 0}, true);
    BodyId b = Add("b", Box(), {0, 0, 0.5f}, true);
    // Both bodies are triggers, yet the pair gives one begin rather than one for each trigger.
    EXPECT_EQ(Step(), Changes{"+a/b"});
    EXPECT_TRUE(world.InContact(a, b));
    world.SetPose(a, At({0, 0.1f, 0}));
    world.SetPose(b, At({0, 0.1f, 0.5f}));  // both moved, still overlapping: no repeat
    EXPECT_EQ(Step(), Changes{});
    world.SetPose(a, At({0, 0, -5}));
    world.SetPose(b, At({0, 0, 5}));  // both moved apart in one frame: one end
    EXPECT_EQ(Step(), Changes{"-a/b"});
}

TEST_F(ContactScene, TouchingFacesCount) {
    // The faces meet at z 0.5 exactly, a value that floats hold without rounding, so this tests a
    // gap of zero.
    Add("a", Box(), {0, 0, 0}, true);
    Add("b", Box(), {0, 0, 1}, false);
    EXPECT_EQ(Step(), Changes{"+a/b"});
}

TEST_F(ContactScene, TheTriggerFlagFlippedDuringAContact) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    BodyId safe = Add("safe", Box(), {0, 0, 0.5f}, true);
    EXPECT_EQ(Step(), Changes{"+hand/safe"});
    // The safe turns solid while the trigger hand is in it: the pair still counts, nothing new.
    world.SetTrigger(safe, false);
    EXPECT_EQ(Step(), Changes{});
    EXPECT_TRUE(world.InContact(hand, safe));
    // Now the hand turns solid too: the pair stops counting, quietly, and stays quiet.
    world.SetTrigger(hand, false);
    EXPECT_EQ(Step(), Changes{});
    EXPECT_FALSE(world.InContact(hand, safe));
    // The move makes the pair worth testing again. The shapes still overlap, but with no trigger
    // among them nothing may be reported.
    world.SetPose(hand, At({0, 0.1f, 0}));
    EXPECT_EQ(Step(), Changes{});
    // A trigger again while still overlapping: it begins again.
    world.SetTrigger(safe, true);
    EXPECT_EQ(Step(), Changes{"+hand/safe"});
    world.SetPose(hand, At({0, 0, -5}));
    EXPECT_EQ(Step(), Changes{"-hand/safe"});
}

TEST_F(ContactScene, ASolidBodyThatBecomesATriggerInsideAnotherSolidBegins) {
    BodyId a = Add("a", Box(), {0, 0, 0}, false);
    Add("b", Box(), {0, 0, 0.5f}, false);
    EXPECT_EQ(Step(), Changes{});
    // Neither body moves here, so the flag change by itself has to get the pair tested again.
    world.SetTrigger(a, true);
    EXPECT_EQ(Step(), Changes{"+a/b"});
}

TEST_F(ContactScene, ADisabledBodyReportsNoEndAndBeginsAgainWhenEnabledInside) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    BodyId jewel = Add("jewel", Sphere(0.5f), {0, 0, 0.5f}, false);
    EXPECT_EQ(Step(), Changes{"+hand/jewel"});
    world.SetEnabled(jewel, false);
    EXPECT_EQ(Step(), Changes{});
    // The hand leaves and returns while the jewel is disabled. Neither move may be reported, now
    // or later.
    world.SetPose(hand, At({0, 0, -5}));
    world.SetPose(hand, At({0, 0, 0}));
    EXPECT_EQ(Step(), Changes{});
    world.SetEnabled(jewel, true);
    EXPECT_EQ(Step(), Changes{"+hand/jewel"});
    // Disabled and enabled again between two updates: it begins again, as after any re-enable.
    world.SetEnabled(hand, false);
    world.SetEnabled(hand, true);
    EXPECT_EQ(Step(), Changes{"+hand/jewel"});
    EXPECT_EQ(Step(), Changes{});
}

TEST_F(ContactScene, ARemovedBodyReportsNothingFurther) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    BodyId jewel = Add("jewel", Sphere(0.5f), {0, 0, 0.5f}, false);
    Add("box", Box(), {0, 0, -0.5f}, false);
    // The hand touches both others, while jewel and box are solid and make no pair. The order of
    // the two begins is part of the expectation.
    EXPECT_EQ(Step(), (Changes{"+hand/jewel", "+box/hand"}));
    world.Remove(jewel);
    EXPECT_EQ(Step(), Changes{});
    world.SetPose(hand, At({0, 0, 20}));
    EXPECT_EQ(Step(), Changes{"-box/hand"});  // the live pair still ends
    world.Remove(hand);
    EXPECT_EQ(Step(), Changes{});
    EXPECT_EQ(world.ContactCount(), 0u);
}

TEST_F(ContactScene, ScaleGrowsIntoAContactAndAZeroScaleEndsIt) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    Add("box", Box(), {0, 0, 2}, false);
    EXPECT_EQ(Step(), Changes{});
    // The box starts at z 1.5. The radius of 0.5 falls short of it, but scaled by 3.5 it is 1.75
    // and reaches in. The next scale gives 1.8, still the same contact, so no second begin
    // follows.
    world.SetPose(hand, At({0, 0, 0}, {}, Vec3(3.5f)));
    EXPECT_EQ(Step(), Changes{"+box/hand"});
    world.SetPose(hand, At({0, 0, 0}, {}, Vec3(3.6f)));
    EXPECT_EQ(Step(), Changes{});
    world.SetPose(hand, At({0, 0, 0}, {}, {0, 1, 1}));
    EXPECT_EQ(Step(), Changes{"-box/hand"});
    world.SetPose(hand, At({0, 0, 0}, {}, Vec3(3.5f)));
    EXPECT_EQ(Step(), Changes{"+box/hand"});
}

TEST(CollisionWorldContacts, ShapeKindsOverlapWhereTheirSurfacesDo) {
    // A trigger of each kind held at the origin; a solid box (size 1) slid in along +z from z 3.
    struct Case {
        std::string name;
        ShapeDef shape;
        // This is the trigger's reach along z plus 0.5 for half the box. The capsule of height 3
        // along z gives 1.5 + 0.5 = 2, while along x just its radius faces the box, which gives
        // 0.5 + 0.5 = 1.
        float firstContactZ;  // the box centre at which they first touch
    } cases[] = {
        {"box", Box({1, 1, 2}), 1.5f},
        {"sphere", Sphere(1), 1.5f},
        {"capsule along z", Capsule(0.5f, 3, 2), 2.0f},
        {"capsule along x", Capsule(0.5f, 3, 0), 1.0f},
        {"mesh cube", {.kind = ShapeKind::Mesh, .mesh = CubeMesh()}, 1.0f},
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        BodyId trigger = world.Add(c.shape, At({0, 0, 0}), {.trigger = true});
        BodyId box = world.Add(Box(), At({0, 0, 3}));
        std::vector<ContactChange> changes;
        world.UpdateContacts(changes);
        EXPECT_TRUE(changes.empty()) << c.name;
        // The box stops 0.03 short of the touching point and then goes 0.03 past it, which pins
        // the contact distance from both sides.
        world.SetPose(box, At({0, 0, c.firstContactZ + 0.03f}));
        world.UpdateContacts(changes);
        EXPECT_TRUE(changes.empty()) << c.name << ": touches too early";
        world.SetPose(box, At({0, 0, c.firstContactZ - 0.03f}));
        world.UpdateContacts(changes);
        ASSERT_EQ(changes.size(), 1u) << c.name << ": no touch";
        EXPECT_TRUE(changes[0].begin);
        EXPECT_TRUE(world.InContact(trigger, box));
    }
}

// Pairs of shapes brought together along a line: apart just before the touching offset, in contact
// just after it. The touching offsets are worked out by hand.
TEST(CollisionWorldContacts, PairsTouchAtTheirExactOffset) {
    const float diag = std::sqrt(0.5f);  // half the diagonal of a unit square
    ShapeDef floor{.kind = ShapeKind::Mesh, .mesh = FloorSquare()};
    struct Case {
        std::string name;
        ShapeDef a;
        BodyPose aPose;
        ShapeDef b;
        // The turn of b before the pair is turned as a whole, so touch can be worked out along the
        // plain axes.
        Vec3 bEuler;
        Vec3 from;  // b's position at offset 0 ...
        Vec3 along; // ... and the line it comes in along
        // The sum of how far a and b reach towards each other, counted from the point in from. A
        // box corner lies sqrt(0.75) from the centre, so the sphere of radius 0.5 touches at 0.866
        // + 0.5 = 1.366. For the stretched floor the sphere stands at x and z 2.5, which is above
        // the mesh only because the scale of 3 widens it from 1 to 3.
        float touch;
    } cases[] = {
        {"box face to box face", Box(), {}, Box(), {}, {}, {1, 0, 0}, 1},
        {"box face to a turned box's edge", Box(), {}, Box(), {0, 45, 0}, {}, {1, 0, 0}, 0.5f + diag},
        {"edge across edge", Box(), At({}, {0, 45, 0}), Box(), {0, 0, 45}, {}, {1, 0, 0}, 2 * diag},
        {"box to a box turned about two axes", Box({2, 1, 1}), {}, Box({1, 1, 1}), {0, 90, 0}, {}, {0, 0, 1}, 1},
        {"sphere to box face", Box(), {}, Sphere(0.5f), {}, {}, {1, 0, 0}, 1},
        {"sphere to box corner", Box(), {}, Sphere(0.5f), {}, {}, Normalized({1, 1, 1}), 0.5f + std::sqrt(0.75f)},
        {"sphere to sphere", Sphere(0.3f), {}, Sphere(0.4f), {}, {}, {0, 1, 0}, 0.7f},
        {"capsule side to sphere", Capsule(0.25f, 2, 1), {}, Sphere(0.5f), {}, {0, 0.5f, 0}, {1, 0, 0}, 0.75f},
        {"capsule end to sphere", Capsule(0.25f, 2, 1), {}, Sphere(0.5f), {}, {}, {0, 1, 0}, 1.5f},
        {"capsule side to capsule side", Capsule(0.25f, 2, 1), {}, Capsule(0.25f, 2, 1), {}, {}, {1, 0, 0}, 0.5f},
        {"capsules crossed", Capsule(0.25f, 2, 2), {}, Capsule(0.25f, 2, 1), {}, {}, {1, 0, 0}, 0.5f},
        {"capsule side to box face", Box(), {}, Capsule(0.25f, 2, 2), {}, {}, {1, 0, 0}, 0.75f},
        {"capsule end to box face", Box(), {}, Capsule(0.25f, 2, 0), {}, {}, {1, 0, 0}, 1.5f},
        {"capsule side to a turned box's edge", Box(), At({}, {0, 45, 0}), Capsule(0.25f, 2, 2), {}, {}, {1, 0, 0}, diag + 0.25f},
        {"capsule across a box's edge", Box(), At({}, {0, 0, 45}), Capsule(0.25f, 4, 2), {}, {}, {1, 0, 0}, diag + 0.25f},
        {"sphere onto a floor mesh", floor, {}, Sphere(0.5f), {}, {0.3f, 0, 0.2f}, {0, 1, 0}, 0.5f},
        {"sphere below a floor mesh touches it too", floor, {}, Sphere(0.5f), {}, {0.3f, 0, 0.2f}, {0, -1, 0}, 0.5f},
        {"sphere past a floor mesh's edge", floor, {}, Sphere(0.5f), {}, {1, 0, 0}, {1, 0, 0}, 0.5f},
        {"sphere onto a stretched floor", floor, At({}, {}, {3, 1, 3}), Sphere(0.5f), {}, {2.5f, 0, 2.5f}, {0, 1, 0}, 0.5f},
        {"box edge onto a floor mesh", floor, {}, Box(), {0, 0, 45}, {}, {0, 1, 0}, diag},
        {"box face onto a turned floor mesh", floor, At({}, {0, 0, 90}), Box(), {}, {}, {1, 0, 0}, 0.5f},
        {"capsule lying on a floor mesh", floor, {}, Capsule(0.25f, 1, 0), {}, {}, {0, 1, 0}, 0.25f},
        {"capsule standing on a floor mesh", floor, {}, Capsule(0.25f, 1, 1), {}, {}, {0, 1, 0}, 0.5f},
        {"capsule end at a floor mesh's edge", floor, {}, Capsule(0.25f, 1, 0), {}, {1, 0, 0}, {1, 0, 0}, 0.5f},
    };
    // Each pair also turned as a whole, so that the line between them is no world axis and the
    // boxes' bounds overlap: the exact test alone must tell them apart.
    const Quat frames[] = {Quat(1, 0, 0, 0), QuatFromEuler({20, 30, 10})};
    for (const Case& c : cases) {
        for (Quat frame : frames) {
            // The direction in along has unit length, so delta is a real gap or depth. Two spheres
            // of radius 0.3 and 0.4 are tried at 0.71, where they must be apart, and at 0.69,
            // where they must touch.
            for (float delta : {0.01f, -0.01f}) {
                CollisionWorld world;
                BodyPose aPose = c.aPose;
                // Turning both positions and both rotations by the same frame moves the pair as
                // one rigid piece. Their relative placement stays the same, and so does the offset
                // at which they touch.
                aPose.position = frame * aPose.position;
                aPose.rotation = frame * aPose.rotation;
                BodyPose bPose = At(frame * (c.from + c.along * (c.touch + delta)));
                bPose.rotation = frame * QuatFromEuler(c.bEuler);
                BodyId a = world.Add(c.a, aPose, {.trigger = true});
                BodyId b = world.Add(c.b, bPose);
                std::vector<ContactChange> changes;
                world.UpdateContacts(changes);
                EXPECT_EQ(world.InContact(a, b), delta < 0)
                    << c.name << (frame.w == 1 ? "" : ", turned") << (delta < 0 ? ": should touch" : ": should be apart");
            }
        }
    }
}

TEST_F(ContactScene, MeshesDoNotTouchMeshes) {
    ShapeDef mesh{.kind = ShapeKind::Mesh, .mesh = CubeMesh()};
    // Both are triggers and overlap by 0.5, so the shape kind alone keeps them from making a
    // contact.
    Add("a", mesh, {0, 0, 0}, true);
    Add("b", mesh, {0, 0, 0.5f}, true);
    EXPECT_EQ(Step(), Changes{});
}

TEST_F(ContactScene, AShapeChangeIsTestedAgain) {
    BodyId hand = Add("hand", Sphere(0.5f), {0, 0, 0}, true);
    Add("box", Box(), {0, 0, 2}, false);
    EXPECT_EQ(Step(), Changes{});
    // The box starts at z 1.5, which a radius of 1.6 reaches although no body has moved.
    EXPECT_TRUE(world.SetShape(hand, Sphere(1.6f)));
    EXPECT_EQ(Step(), Changes{"+box/hand"});
    // The refused shape leaves the radius at 1.6, so the contact goes on and the next step reports
    // nothing. Had the hand lost its shape, an end would appear there.
    EXPECT_FALSE(world.SetShape(hand, Sphere(-1)));  // refused, nothing changes
    EXPECT_EQ(Step(), Changes{});
    EXPECT_TRUE(world.SetShape(hand, Box({1, 1, 1})));
    EXPECT_EQ(Step(), Changes{"-box/hand"});
}

// A world that went through many random changes (moves small and large, scale changes down to
// zero, shape changes, disabling, removal and new bodies) answers rays and contacts exactly as a
// world built afresh from where the bodies ended up: nothing about the history survives in its
// trees.
TEST(CollisionWorld, AnswersAsAFreshWorldAfterRandomChanges) {
    // The fixed seed lets a failure be run again with the same build. Another standard library may
    // draw other values, since the distributions are not fixed by the standard as the generator
    // is.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> pos(-12, 12), unit(0, 1), angle(0, 360);
    auto cube = CubeMesh();
    auto randomShape = [&] {
        // The limits split the draws into 40 percent boxes, 30 percent spheres, 23 percent
        // capsules and 7 percent meshes. Sizes have a lower bound above zero, so each shape is
        // valid; a capsule's height may come out near zero, which counts as a sphere.
        float k = unit(rng);
        if (k < 0.4f) return Box({0.3f + 2 * unit(rng), 0.3f + unit(rng), 0.3f + 2 * unit(rng)});
        if (k < 0.7f) return Sphere(0.2f + unit(rng));
        if (k < 0.93f) return Capsule(0.2f + 0.5f * unit(rng), 3 * unit(rng), static_cast<int>(rng() % 3));
        return ShapeDef{.kind = ShapeKind::Mesh, .mesh = cube};
    };
    auto randomPose = [&] {
        Vec3 scale(1.0f);
        // About one pose in five is scaled unevenly, with z either mirrored or doubled. Heights
        // lie within 2.4 of zero against 12 for x and z, which packs the bodies into a flat layer
        // where many overlap.
        if (unit(rng) < 0.2f) scale = Vec3(0.5f + unit(rng), 0.5f + unit(rng), unit(rng) < 0.5f ? -1.0f : 2.0f);
        return At({pos(rng), pos(rng) * 0.2f, pos(rng)}, {angle(rng), angle(rng), angle(rng)}, scale);
    };
    // The test's own record of what the world should hold for a body. Each change below is made to
    // both, so at the end these records alone are enough to build the comparison world.
    struct Live {
        ShapeDef shape;
        BodyPose pose;
        BodyDef def;
    };
    CollisionWorld world;
    std::map<BodyId, Live> live;  // ids grow with the order of addition
    auto add = [&] {
        Live l{randomShape(), randomPose(), {.layer = static_cast<int>(rng() % 3), .trigger = unit(rng) < 0.5f}};
        BodyId id = world.Add(l.shape, l.pose, l.def);
        // A failed assertion returns from this lambda, which is why it has no return value.
        ASSERT_NE(id, kNoBody);
        live[id] = l;
    };
    for (int i = 0; i < 120; ++i) add();
    std::vector<ContactChange> changes;
    world.UpdateContacts(changes);
    for (int step = 0; step < 600; ++step) {
        // The remainder needs at least one live body. The run starts with 120, and removing and
        // adding are equally likely at 9 percent each, so the number stays in that region.
        auto it = std::next(live.begin(), static_cast<std::ptrdiff_t>(rng() % live.size()));
        float r = unit(rng);
        // Moves of at most 0.05 along x and z, small against the bodies, so many contacts carry on
        // rather than begin or end.
        if (r < 0.35f) {  // a small step
            it->second.pose.position += Vec3(0.1f * (unit(rng) - 0.5f), 0, 0.1f * (unit(rng) - 0.5f));
            world.SetPose(it->first, it->second.pose);
        } else if (r < 0.55f) {
            it->second.pose = randomPose();
            // The body stays collapsed until this branch picks it again and gives it a whole new
            // pose; the small steps above change its position and leave the scale alone.
            if (unit(rng) < 0.1f) it->second.pose.scale.y = 0;  // collapsed for a while
            world.SetPose(it->first, it->second.pose);
        } else if (r < 0.65f) {
            it->second.shape = randomShape();
            ASSERT_TRUE(world.SetShape(it->first, it->second.shape));
        } else if (r < 0.75f) {
            it->second.def.enabled = !it->second.def.enabled;
            world.SetEnabled(it->first, it->second.def.enabled);
        } else if (r < 0.82f) {
            it->second.def.trigger = !it->second.def.trigger;
            world.SetTrigger(it->first, it->second.def.trigger);
        } else if (r < 0.91f) {
            // The world is told first, because the id is read from the map entry that erase then
            // destroys.
            world.Remove(it->first);
            live.erase(it);
        } else {
            add();
        }
        // Updating every seventh step lets several changes pile up in between, such as a body
        // moved and then disabled, or one removed before its last move was looked at.
        if (step % 7 == 0) world.UpdateContacts(changes);
    }
    // The last steps may not have been seen by an update yet. Without this call the old world
    // would be compared with contacts that are out of date.
    world.UpdateContacts(changes);

    CollisionWorld fresh;
    std::map<BodyId, BodyId> same;  // fresh id -> world id
    // The map runs in the order of addition, so the fresh world receives the surviving bodies in
    // the same relative order. The definition carries the current layer, trigger and enabled
    // state.
    for (const auto& [id, l] : live) same[fresh.Add(l.shape, l.pose, l.def)] = id;
    fresh.UpdateContacts(changes);

    // The count complements the pair loop below, which looks at surviving bodies alone. A contact
    // left over from a removed body would show up here and nowhere in the loop.
    EXPECT_EQ(world.ContactCount(), fresh.ContactCount());
    for (auto a = same.begin(); a != same.end(); ++a)
        for (auto b = std::next(a); b != same.end(); ++b)
            ASSERT_EQ(world.InContact(a->second, b->second), fresh.InContact(a->first, b->first))
                << "bodies in slots " << a->second.slot << " and " << b->second.slot;

    int hits = 0;
    for (int r = 0; r < 300; ++r) {
        // The small y part keeps the rays nearly level, so that they run through the flat layer of
        // bodies instead of leaving it at once.
        Vec3 origin(pos(rng), pos(rng) * 0.2f, pos(rng));
        Vec3 direction(pos(rng), pos(rng) * 0.1f, pos(rng));
        // One ray in five sees layer 0 alone, where about a third of the bodies are, so the layer
        // filter is compared as well.
        std::uint32_t mask = r % 5 == 0 ? 1u : kAllLayers;
        auto got = world.CastRay(origin, direction, kInfinity, mask);
        auto want = fresh.CastRay(origin, direction, kInfinity, mask);
        ASSERT_EQ(got.has_value(), want.has_value()) << "ray " << r;
        if (got) {
            EXPECT_EQ(got->body, same[want->body]) << "ray " << r;
            // Compared without a tolerance: the same body at the same pose has to give the very
            // same float, whatever happened to it before.
            EXPECT_EQ(got->distance, want->distance) << "ray " << r;
            ++hits;
        }
        // The length of 8 cuts off part of the layer, so the limit takes part in the comparison.
        // The loop below compares place by place, which checks the order of the hits too.
        auto all = world.CastRayAll(origin, direction, 8.0f, mask);
        auto allFresh = fresh.CastRayAll(origin, direction, 8.0f, mask);
        ASSERT_EQ(all.size(), allFresh.size()) << "ray " << r;
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].body, same[allFresh[i].body]) << "ray " << r;
    }
    EXPECT_GT(hits, 50);  // the rays are not all misses
    // Two worlds without contacts would agree as well, so this makes sure that the comparison
    // above had something to compare.
    EXPECT_GT(world.ContactCount(), 5u);
}

}  // namespace
}  // namespace lootline
