/*
 * Drives navigation components through whole scene frames, checking how agents walk, what gets
 * baked into a walkable mesh, and what is logged or refused. The fixture registers the types, then
 * builds a small level out of boxes; the first frame bakes the level's surface, and later frames
 * move the agents over it. Boxes reach the bake through source callbacks registered for their
 * component type, while the last test uses the engine's own renderers and colliders instead.
 * Several tests load their level from JSON text rather than building it in code. Anything meant to
 * shape the mesh is therefore placed before the first frame runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/glue/Register.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSources.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/nav/Register.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/scene/Scene.h"
#include "tests/support/Loaded.h"

namespace lootline {
namespace {

// A box that stands for a floor or a wall, so that these tests do not hang on the renderer's and
// the collision module's components.
struct TestBox : Component {
    LOOTLINE_TYPE(TestBox)
    Vec3 size{1.0f};
    bool isTrigger = false;
};
// The names given here are the keys that authored data uses: the JSON level further down sets
// "size" on its TestBox components by this name.
void TestBox::Describe(TypeBuilder<TestBox>& t) {
    t.Field("size", &TestBox::size);
    t.Field("isTrigger", &TestBox::isTrigger);
}

// The cast is unchecked, so this may only be given a TestBox; that holds because the callbacks
// using it are registered for that type alone. NavBox takes half extents: the level's floor, size
// (10, 0.5, 20) at (0, -0.25, 10) with scale 1, gives (5, 0.25, 10), so its top lies at y 0 and it
// spans z 0 to 20.
NavBox WorldBox(const Component& c) {
    const TestBox& b = static_cast<const TestBox&>(c);
    const Transform& x = b.Xform();
    return {x.Position(), x.LossyScale() * b.size * 0.5f, x.Rotation()};
}

void RegisterTestTypes() {
    RegisterNavTypes();
    RegisterAssetTypes();
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterEngineGlue();
    Registry::Get().Add<TestBox>();
    NavSource source;
    // Only the top of a floor box becomes walkable, and isTrigger is not looked at here: it
    // matters only when a box is offered as an obstacle.
    source.walkable = [](const Component& c, NavGeometry& out) { out.AddWalkableBoxTop(WorldBox(c)); };
    // Answers whether the component gave an obstacle. A trigger adds nothing and answers false;
    // any other box is pushed whole and answers true.
    source.obstacle = [](const Component& c, NavGeometry& out) {
        if (static_cast<const TestBox&>(c).isTrigger) return false;
        out.obstacleBoxes.push_back(WorldBox(c));
        return true;
    };
    RegisterNavSource<TestBox>(source);
}

constexpr float kDt = 1.0f / 60.0f;

// Distance on the ground plane. Height is ignored, so a target 3.5 above an agent counts as
// distance 0, and (3, 9, 4) is 5 away from the origin.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A level: a floor 10 x 20 (z 0..20), a wall across it at z 10 open on the right (x > 3), an
// officer at (-2, 0, 3).
class NavLevel : public ::testing::Test {
protected:
    // Runs before each test, so the registration functions are called again for every test in the
    // same process and have to bear repetition.
    void SetUp() override {
        RegisterTestTypes();
        scene.GetLog().SetEcho(false, false);
    }

    // The position is in world space even under a parent: the "Step" box, made under a floor
    // centred at z 10, is expected at z 6 and not at z 16.
    SceneObject& Box(const char* name, Vec3 position, Vec3 size, Transform* parent, bool trigger = false) {
        SceneObject& o = scene.CreateObject(name, parent);
        o.Xform().SetPosition(position);
        TestBox& b = o.AddComponent<TestBox>();
        b.size = size;
        b.isTrigger = trigger;
        return o;
    }

    // Children first, then the surface: as a level template's copy is put together.
    SceneObject& MakeLevel(const char* name = "Level") {
        SceneObject& level = scene.CreateObject(name);
        // The floor covers x -5 to 5. The wall made next is 8 wide around x -1, so it covers x -5
        // to 3 and z 9.75 to 10.25, leaving a gap from x 3 to 5 as the only way across.
        SceneObject& floor = Box("Floor", {0, -0.25f, 10}, {10, 0.5f, 20}, &level.Xform());
        Box("Wall", {-1, 1, 10}, {8, 2, 0.5f}, &level.Xform());
        NavSurface& s = level.AddComponent<NavSurface>();
        // Only the floor object is named here, so the wall beside it is taken as an obstacle and
        // not as ground.
        s.floors = {Ref<SceneObject>(floor)};
        return level;
    }

    NavAgent& MakeOfficer(Transform* parent, Vec3 at = {-2, 0, 3}) {
        SceneObject& o = scene.CreateObject("Officer", parent);
        o.Xform().SetPosition(at);
        return o.AddComponent<NavAgent>();
    }

    // Frames until the object stands within `near` of `goal` (ground plane) or `limit` seconds.
    float FramesUntil(const SceneObject& o, Vec3 goal, float near, float limit) {
        float t = 0;
        while (t < limit && Flat(o.Xform().Position(), goal) > near) {
            scene.Frame(kDt);
            t += kDt;
        }
        // On a timeout this has reached the limit, which is why callers check that the result is
        // less than the limit they passed. An object already near the goal gives 0 without a frame
        // being run.
        return t;
    }

    // Counts matching lines, not matches within a line, since each comparison adds 0 or 1. It does
    // not filter by severity, so tests that need the total also check log().Warnings().
    int WarningsContaining(const std::string& text) const {
        int n = 0;
        for (const std::string& line : log().Recent()) n += line.find(text) != std::string::npos;
        return n;
    }
    const Log& log() const { return const_cast<Scene&>(scene).GetLog(); }

    Scene scene;
};

TEST_F(NavLevel, AnOfficerWalksRoundTheWallAndStopsWhenTold) {
    SceneObject& level = MakeLevel();
    NavAgent& agent = MakeOfficer(&level.Xform());
    agent.SetDestination({-2, 0, 17});
    scene.Frame(kDt);
    const NavSurface* surface = level.GetComponent<NavSurface>();
    ASSERT_TRUE(surface && surface->Baked());
    ASSERT_TRUE(agent.OnMesh());

    // Halfway: told to stop, it stands still from the very next frame.
    const float t = FramesUntil(agent.Owner(), {4, 0, 10}, 1.0f, 10);
    ASSERT_LT(t, 10.0f);
    // Set while the agent is on its way through the gap at full walk. The comparison below is
    // exact, so even a single frame of braking would fail.
    agent.stopped = true;
    const Vec3 at = agent.Xform().Position();
    for (int i = 0; i < 30; ++i) {
        scene.Frame(kDt);
        ASSERT_EQ(agent.Xform().Position(), at) << "frame " << i;
    }
    agent.stopped = false;
    EXPECT_LT(FramesUntil(agent.Owner(), {-2, 0, 17}, 0.1f, 10), 10.0f);
    // One more second of frames shows that it stays at the goal instead of overshooting or
    // drifting off.
    for (int i = 0; i < 60; ++i) scene.Frame(kDt);
    EXPECT_LT(Flat(agent.Xform().Position(), {-2, 0, 17}), 0.1f);
    EXPECT_NEAR(agent.Xform().Position().y, 0.0f, 1e-4f);  // its own height, not the mesh's
}

TEST_F(NavLevel, TheAgentWritesYawAndKeepsTheObjectsOtherAngles) {
    SceneObject& level = MakeLevel();
    NavAgent& agent = MakeOfficer(&level.Xform(), {-4, 0, 5});
    agent.Xform().SetEuler({0, 0, 10});  // a slight lean the agent must not touch
    agent.SetDestination({2, 0, 5});     // along +x: yaw 90
    // Three seconds, enough to finish both the turn and the 6 unit walk before the angles are
    // read.
    for (int i = 0; i < 180; ++i) scene.Frame(kDt);
    const Vec3 e = agent.Xform().Euler();
    EXPECT_NEAR(e.y, 90, 1.0f);
    EXPECT_NEAR(e.z, 10, 1e-3f);
    EXPECT_NEAR(e.x, 0, 1e-3f);
}

TEST_F(NavLevel, TurnedByCodeItTurnsOnFromThere) {
    SceneObject& level = MakeLevel();
    NavAgent& agent = MakeOfficer(&level.Xform(), {-4, 0, 5});
    agent.SetDestination({3, 0, 5});
    for (int i = 0; i < 60; ++i) scene.Frame(kDt);
    ASSERT_NEAR(agent.Xform().Euler().y, 90, 1.0f);
    // An officer looking at the hand: code sets its heading.
    agent.Xform().SetEuler({0, 0, 0});
    scene.Frame(kDt);
    const float y = agent.Xform().Euler().y;
    EXPECT_GT(y, 0.0f);
    // At most one frame's turn away from the 0 set by code. Had the agent kept a heading of its
    // own, the yaw would have jumped back to about 90.
    EXPECT_LE(y, agent.angularSpeed * kDt + 1e-3f);
}

TEST_F(NavLevel, ADestinationOffTheMeshTakesTheAgentToTheNearestPoint) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 expected;
    };
    // The expected points lie a little inside the edges because the mesh keeps clear of them: the
    // wall's near face is at z 9.75 and the agent ends near 9.1; the floor ends at z 20 and it
    // ends near 19.4.
    const Case cases[] = {
        {"a hand in the air", {-2, 3.5f, 16}, {-2, 0, 16}},
        {"inside the wall", {-2, 1, 10}, {-2, 0, 9.1f}},
        {"past the end of the floor", {0, 0, 40}, {0, 0, 19.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& level = MakeLevel();
        NavAgent& agent = MakeOfficer(&level.Xform());
        agent.destination = c.target;  // writing the field is enough
        // The returned time is ignored on purpose: the position checked after another second of
        // frames decides the case.
        FramesUntil(agent.Owner(), c.expected, 0.3f, 15);
        for (int i = 0; i < 60; ++i) scene.Frame(kDt);
        EXPECT_LT(Flat(agent.Xform().Position(), c.expected), 0.3f);
        EXPECT_LT(Flat(agent.SteeringDestination(), c.expected), 0.3f);
        // Each case builds its level at the same place, so the old one, with its surface and
        // officer, must be gone before the next is made.
        scene.DestroyNow(&level);
    }
}

TEST_F(NavLevel, AnAgentPutBackByCodeContinuesFromThere) {
    SceneObject& level = MakeLevel();
    NavAgent& agent = MakeOfficer(&level.Xform());
    agent.SetDestination({-2, 0, 17});
    for (int i = 0; i < 90; ++i) scene.Frame(kDt);
    ASSERT_GT(agent.Xform().Position().x, -1.0f);  // on its way to the gap

    // An officer's restart: back to its start place and angles.
    agent.Xform().SetPosition({-2, 0, 3});
    agent.Xform().SetEuler({0, 180, 0});
    scene.Frame(kDt);
    // One frame's walk at most from the restart point. A larger distance would mean that the agent
    // had gone back to where it was before the move.
    EXPECT_LT(Flat(agent.Xform().Position(), {-2, 0, 3}), agent.speed * kDt + 1e-3f);
    // It turns from where it was put (180), not from where it faced before.
    EXPECT_GT(std::fabs(agent.Xform().Euler().y - 180.0f), 0.0f);
    EXPECT_LT(std::fabs(agent.Xform().Euler().y - 180.0f), agent.angularSpeed * kDt + 1e-3f);
    // No destination is set again after the move, so arriving shows that the old one was kept.
    EXPECT_LT(FramesUntil(agent.Owner(), {-2, 0, 17}, 0.1f, 15), 15.0f);
}

TEST_F(NavLevel, ASceneWithoutASurfaceLeavesTheAgentStandingWithOneWarning) {
    NavAgent& agent = MakeOfficer(nullptr, {1, 0, 2});
    agent.SetDestination({1, 0, 10});
    for (int i = 0; i < 30; ++i) scene.Frame(kDt);
    EXPECT_EQ(agent.Xform().Position(), Vec3(1, 0, 2));
    EXPECT_FALSE(agent.OnMesh());
    EXPECT_EQ(WarningsContaining("no navigation surface"), 1);
    // Thirty frames and a total of one warning: it is given once, not per frame, and nothing else
    // complained.
    EXPECT_EQ(log().Warnings(), 1);
}

TEST_F(NavLevel, AnAgentOffEveryMeshStaysWithOneWarningUntilPutOnOne) {
    SceneObject& level = MakeLevel();
    // The floor ends at x 5 and z 20, so this start is 25 units off its side, too far to be
    // snapped onto the mesh.
    NavAgent& agent = MakeOfficer(&level.Xform(), {30, 0, 30});
    agent.SetDestination({0, 0, 5});
    for (int i = 0; i < 30; ++i) scene.Frame(kDt);
    EXPECT_EQ(agent.Xform().Position(), Vec3(30, 0, 30));
    EXPECT_EQ(WarningsContaining("off every navigation mesh"), 1);
    EXPECT_EQ(log().Warnings(), 1);

    // Moving the object is all it takes: the agent finds the mesh on a following frame and walks
    // to the destination set earlier, 3 units away.
    agent.Xform().SetPosition({0, 0, 2});
    EXPECT_LT(FramesUntil(agent.Owner(), {0, 0, 5}, 0.1f, 5), 5.0f);
    EXPECT_EQ(log().Warnings(), 1);
}

TEST_F(NavLevel, ASurfaceWithoutFloorsBakesNothingAndSaysSo) {
    SceneObject& level = scene.CreateObject("Level");
    Box("Floor", {0, -0.25f, 10}, {10, 0.5f, 20}, &level.Xform());
    // The floor object exists, but floors is left empty, and a surface does not pick up ground by
    // itself. Two warnings follow, one from the surface and one from the agent that has nothing to
    // stand on.
    NavSurface& s = level.AddComponent<NavSurface>();
    NavAgent& agent = MakeOfficer(&level.Xform());
    agent.SetDestination({0, 0, 5});
    for (int i = 0; i < 10; ++i) scene.Frame(kDt);
    EXPECT_FALSE(s.Baked());
    EXPECT_EQ(WarningsContaining("names no floors"), 1);
    EXPECT_EQ(WarningsContaining("NavAgent on 'Officer'"), 1);
    EXPECT_EQ(agent.Xform().Position(), Vec3(-2, 0, 3));
}

TEST_F(NavLevel, WhatIsWalkableAndWhatIsCarved) {
    SceneObject& level = MakeLevel();
    Transform* root = &level.Xform();
    Box("Solid", {3, 1, 4}, {1, 2, 1}, root);
    Box("Trigger", {-3, 1, 4}, {1, 2, 1}, root, true);
    Box("Hidden", {0, 1, 15}, {1, 2, 1}, root).SetActive(false);
    SceneObject& disabled = Box("Disabled", {-3, 1, 15}, {1, 2, 1}, root);
    disabled.GetComponent<TestBox>()->SetEnabled(false);
    SceneObject& deep = scene.CreateObject("Group", root);
    Box("Nested", {3, 1, 15}, {1, 2, 1}, &deep.Xform());
    // A box on the floor object itself is floor: its top is walkable, nothing is carved.
    Box("Step", {0, 0.1f, 6}, {2, 0.2f, 2}, &level.Xform().Find("Floor")->Owner().Xform());
    // The boxes above were added after the surface component, and they count all the same because
    // baking waits for this frame.
    scene.Frame(kDt);
    const NavSurface* surface = level.GetComponent<NavSurface>();
    ASSERT_TRUE(surface && surface->Baked());
    const NavSurface& s = *surface;
    auto walkable = [&](Vec3 p) {
        // The search box is narrow sideways and taller in y, so a mesh lying slightly above or
        // below the floor is still found, while a point beside a hole is not taken for the hole.
        // No result means not walkable.
        auto q = s.Mesh()->NearestPointInBox(p, {0.05f, 0.5f, 0.05f});
        return q.has_value() && Flat(*q, p) < 0.05f;
    };
    EXPECT_FALSE(walkable({-2, 0, 10}));  // the wall
    EXPECT_FALSE(walkable({3, 0, 4}));    // a solid box
    EXPECT_FALSE(walkable({3, 0, 15}));   // a solid box deeper down
    EXPECT_TRUE(walkable({-3, 0, 4}));    // a trigger is no obstacle
    EXPECT_TRUE(walkable({0, 0, 15}));    // nor an inactive object's box
    EXPECT_TRUE(walkable({-3, 0, 15}));   // nor a disabled one
    EXPECT_TRUE(walkable({0, 0.2f, 6}));  // the step belongs to the floor
    EXPECT_EQ(s.Geometry().obstacleBoxes.size(), 3u);  // wall, solid, nested
}

TEST_F(NavLevel, AReplacedLevelFreesItsMeshAndTheNextLevelTakesTheAgents) {
    SceneObject& first = MakeLevel("Level 1");
    // An agent outside the level: it outlives it.
    NavAgent& agent = MakeOfficer(nullptr, {-2, 0, 3});
    agent.SetDestination({-2, 0, 17});
    for (int i = 0; i < 30; ++i) scene.Frame(kDt);
    ASSERT_TRUE(agent.OnMesh());
    NavigationSystem& nav = scene.Service<NavigationSystem>();
    ASSERT_EQ(nav.Surfaces().size(), 1u);

    // Takes effect by the next frame, unlike DestroyNow, so the list of surfaces is checked only
    // after one has run. The first level must not be used from here on.
    scene.Destroy(&first);
    scene.Frame(kDt);
    EXPECT_TRUE(nav.Surfaces().empty());
    EXPECT_FALSE(agent.OnMesh());
    const Vec3 at = agent.Xform().Position();
    scene.Frame(kDt);
    EXPECT_EQ(agent.Xform().Position(), at);  // stands where it was

    SceneObject& second = MakeLevel("Level 2");
    scene.Frame(kDt);
    ASSERT_EQ(nav.Surfaces().size(), 1u);
    EXPECT_EQ(nav.Surfaces().front(), second.GetComponent<NavSurface>());
    EXPECT_TRUE(agent.OnMesh());
    // The destination given before the first level went away still holds, so the agent carries on
    // over the second level's mesh without a new call.
    EXPECT_LT(FramesUntil(agent.Owner(), {-2, 0, 17}, 0.1f, 15), 15.0f);
}

TEST_F(NavLevel, ALevelFromAuthoredDataBakesAndItsOfficerWalks) {
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    LoadError error;
    // The entry in "floors" refers to the child's "id", not to its "name". The officer gets its
    // destination from the data too, so no code sets it. The way round the wall is roughly 18
    // units, under 4 seconds at speed 5, well within the 10 allowed.
    auto level = Loaded(db.TemplateFromText(R"({
        "name": "Level", "components": [{"type": "NavSurface", "cellSize": 0.25, "floors": ["floor"]}],
        "children": [
            {"name": "Floor", "id": "floor", "position": [0, -0.25, 10], "components": [{"type": "TestBox", "size": [10, 0.5, 20]}]},
            {"name": "Wall", "position": [-1, 1, 10], "components": [{"type": "TestBox", "size": [8, 2, 0.5]}]},
            {"name": "Officer", "position": [-2, 0, 3], "components": [{"type": "NavAgent", "speed": 5, "destination": [-2, 0, 17]}]}
        ]})", "level.json"), error);
    ASSERT_TRUE(level) << error.Message();
    SceneObject* o = scene.Spawn(*level);
    ASSERT_TRUE(o);
    NavAgent* agent = o->GetComponentInChildren<NavAgent>();
    ASSERT_TRUE(agent);
    EXPECT_LT(FramesUntil(agent->Owner(), {-2, 0, 17}, 0.1f, 10), 10.0f);
    EXPECT_EQ(log().Warnings(), 0);
}

TEST_F(NavLevel, TheLoaderRefusesFieldsOutOfRange) {
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    struct Case {
        const char* component;
        const char* field;
    };
    const Case cases[] = {
        {R"({"type": "NavAgent", "radius": 0})", "radius"},
        {R"({"type": "NavAgent", "speed": -1})", "speed"},
        {R"({"type": "NavSurface", "cellSize": 0})", "cellSize"},
        {R"({"type": "NavSurface", "maxSlope": 90})", "maxSlope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        LoadError error;
        auto t = Loaded(db.TemplateFromText(std::string(R"({"name": "X", "components": [)") + c.component + "]}", "bad.json"), error);
        EXPECT_FALSE(t);
        // The path has to name the bad field; otherwise a refusal for some other reason, such as a
        // mistake in the surrounding JSON, would pass as well.
        EXPECT_NE(error.path.find(c.field), std::string::npos) << error.Message();
    }
}

TEST_F(NavLevel, TheEnginesRenderersAndCollidersGiveFloorsAndObstacles) {
    // A floor drawn by a mesh renderer and one given by a box collider, side by side; on them a
    // wall (collider and renderer), a pillar (capsule), a ball (sphere), a jewel (trigger) and a
    // crate drawn without a collider.
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    LoadError error;
    // The drawn floor spans z 0 to 20 and the solid one z 20 to 40, so they meet exactly at z 20.
    // The crate has the same kind of component as the drawn floor, but is not named in "floors".
    auto level = Loaded(db.TemplateFromText(R"({
        "name": "Level", "components": [{"type": "NavSurface", "floors": ["drawn", "solid"]}],
        "children": [
            {"name": "Drawn floor", "id": "drawn", "position": [0, -0.25, 10],
             "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [10, 0.5, 20]}}]},
            {"name": "Solid floor", "id": "solid", "position": [0, -0.25, 30],
             "components": [{"type": "BoxCollider", "size": [10, 0.5, 20]}]},
            {"name": "Wall", "position": [-1, 1, 10], "components": [
                {"type": "BoxCollider", "size": [8, 2, 0.5]},
                {"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [8, 2, 0.5]}}]},
            {"name": "Pillar", "position": [2, 1, 25], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 2}]},
            {"name": "Ball", "position": [-2, 0.5, 25], "components": [{"type": "SphereCollider", "radius": 0.5}]},
            {"name": "Jewel", "position": [0, 0.5, 5], "components": [{"type": "SphereCollider", "radius": 0.5, "isTrigger": true}]},
            {"name": "Crate", "position": [0, 0.5, 15], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]}
        ]})", "level.json"), error);
    ASSERT_TRUE(level) << error.Message();
    SceneObject* o = scene.Spawn(*level);
    ASSERT_TRUE(o);
    scene.Frame(kDt);
    const NavSurface* surface = o->GetComponent<NavSurface>();
    ASSERT_TRUE(surface && surface->Baked()) << (log().Recent().empty() ? "" : log().Recent().back());
    const NavSurface& s = *surface;
    struct Case {
        const char* what;
        Vec3 at;
        bool walkable;
    };
    // The wall's right end is at x 3, so the point at x 3.2 is clear of the wall itself and fails
    // only because of the margin kept for the agent's radius.
    const Case cases[] = {
        {"the drawn floor", {0, 0, 3}, true},
        {"the solid floor", {0, 0, 35}, true},
        {"where the two floors meet", {0, 0, 20}, true},
        {"the wall", {-2, 0, 10}, false},
        {"beside the wall, within the radius", {3.2f, 0, 10}, false},
        {"the pillar", {2, 0, 25}, false},
        {"the ball", {-2, 0, 25}, false},
        {"the jewel (a trigger)", {0, 0, 5}, true},
        {"the crate (drawn only)", {0, 0, 15}, true},
    };
    for (const Case& c : cases) {
        auto q = s.Mesh()->NearestPointInBox(c.at, {0.05f, 0.5f, 0.05f});
        EXPECT_EQ(q.has_value() && Flat(*q, c.at) < 0.05f, c.walkable) << c.what;
    }
    // An officer crosses from one floor to the other, round the pillar.
    NavAgent& agent = MakeOfficer(&o->Xform(), {2, 0, 18});
    agent.SetDestination({2, 0, 32});
    EXPECT_LT(FramesUntil(agent.Owner(), {2, 0, 32}, 0.1f, 10), 10.0f);
}

}  // namespace
}  // namespace lootline
