// The physics service in small scenes: colliders following their objects, trigger contacts at
// their point of the frame, ray casts, and what happens with bad data.
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/glue/Register.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Register.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "tests/support/Loaded.h"
#include "tests/support/Misuse.h"

namespace lootline {
namespace {

// Writes "<own object>+<other object>" for a begin and "-" for an end into a shared list.
struct Listener : Component {
    // Points at the fixture's list. Every callback here writes through it unchecked, so it must be
    // set before the first frame runs; Listen does that.
    std::vector<std::string>* log = nullptr;
    std::string tag;  // told apart when an object has several
    std::function<void(Collider&)> onBegin;
    // The tag goes on the listener's own side only, so with the tag "#1" a begin reads
    // "hand#1+jewel", while the other object is named without one.
    void Write(const char* sign, const Collider& other) {
        log->push_back(OwnerName() + tag + sign + other.OwnerName());
    }
    void OnStart() override { log->push_back(OwnerName() + tag + " start"); }
    void OnUpdate() override { log->push_back(OwnerName() + tag + " update"); }
    // The line is written before onBegin runs, so a begin stays in the log even when the handler
    // then disables, deactivates or destroys one of the two objects. Nothing reads the other
    // collider after the handler.
    void OnTriggerBegin(Collider& other) override {
        Write("+", other);
        if (onBegin) onBegin(other);
    }
    void OnTriggerEnd(Collider& other) override { Write("-", other); }
};

// Each test gets a fresh scene and an empty log. Tests change the scene, call Frame and compare
// the lines it returns; a change to an object shows up as contacts only through such a frame.
class PhysicsScene : public ::testing::Test {
protected:
    using Log = std::vector<std::string>;

    // The object is hung under its parent first and placed afterwards. Tests that pass a parent
    // keep it at the origin at this moment, so the position means the same in the world and
    // relative to the parent.
    SceneObject& Object(const std::string& name, Vec3 at, Transform* parent = nullptr) {
        SceneObject& o = scene.CreateObject(name, parent);
        o.Xform().SetPosition(at);
        return o;
    }
    // The log is filled in right after the component is added, ahead of the frame in which OnStart
    // writes its first line.
    Listener& Listen(SceneObject& o, std::string tag = "") {
        auto& l = o.AddComponent<Listener>();
        l.log = &log;
        l.tag = std::move(tag);
        return l;
    }
    // The trigger flag is set once the collider is already on its object. That is early enough,
    // because the contacts are worked out in the next frame and use the flag as it stands then.
    template <class C>
    C& Add(SceneObject& o, bool trigger = false) {
        C& c = o.AddComponent<C>();
        c.isTrigger = trigger;
        return c;
    }
    // One frame; the contacts it sent (start and update lines left out unless asked).
    Log Frame(bool everything = false) {
        // Clearing first makes each expected list hold this frame's lines only, so an empty list
        // also proves that a lasting contact is not reported again.
        log.clear();
        scene.Frame(1.0f / 60);
        if (everything) return log;
        Log contacts;
        // Lines are sorted out by their text, so an object or tag containing " start" or " update"
        // would lose its contacts here.
        for (const std::string& line : log)
            if (line.find(" start") == std::string::npos && line.find(" update") == std::string::npos)
                contacts.push_back(line);
        return contacts;
    }
    Physics& Service() { return scene.Service<Physics>(); }
    // An empty result and a hit without a collider both read as "miss", which lets tables compare
    // names without checking the result first.
    std::string HitName(const std::optional<RayHit>& hit) {
        return hit && hit->collider ? hit->collider->OwnerName() : "miss";
    }

    Scene scene;
    Log log;
};

// A collider follows moves of its ancestors too, also after frames in which nothing moved.
TEST_F(PhysicsScene, ACollidersParentMovingCarriesItIntoContact) {
    SceneObject& arm = Object("arm", {0, 0, 0});
    SceneObject& hand = Object("hand", {0, 0, 1}, &arm.Xform());
    Add<SphereCollider>(hand, true);
    Listen(hand);
    // The unit box around z 5 begins at z 4.5. The hand, with radius 0.5 at z 1, reaches only z
    // 1.5 and stays clear of it.
    SceneObject& safe = Object("safe", {0, 0, 5});
    Add<BoxCollider>(safe);
    EXPECT_EQ(Frame(), Log{});
    EXPECT_EQ(Frame(), Log{});
    // Only the arm is moved. The hand ends up at z 4.5 and reaches z 5, half a unit into the box.
    arm.Xform().SetPosition({0, 0, 3.5f});
    EXPECT_EQ(Frame(), Log{"hand+safe"});
    // Half a turn puts the hand at z 3.5 - 1 = 2.5, reaching z 3 and so well short of the box at z
    // 4.5.
    arm.Xform().SetEuler({0, 180, 0});  // the hand swings behind the arm, out of the box
    EXPECT_EQ(Frame(), Log{"hand-safe"});
}

// Contacts are asked of the service of the colliders' own scene: a collider of another scene is
// misuse, answered false, even where its place in its own service holds a touching collider here.
TEST_F(PhysicsScene, InContactWithAColliderOfAnotherSceneIsMisuse) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    auto& handCollider = Add<SphereCollider>(hand, true);
    auto& safeCollider = Add<BoxCollider>(Object("safe", {0, 0, 0.5f}));
    // The frame brings the contacts up to date. The sphere reaches z 0.5 and the box spans z 0 to
    // 1, so the two overlap and the question below has a true answer to confuse.
    Frame();
    ASSERT_TRUE(Service().InContact(handCollider, safeCollider));
    Scene other;
    auto& stranger = other.CreateObject("stranger").AddComponent<BoxCollider>();  // first in its service, as the hand here
    other.Frame(1.0f / 60);
    EXPECT_MISUSE(EXPECT_FALSE(Service().InContact(stranger, safeCollider)), "InContact asked about a collider of another scene");
    // The refused question must leave the service usable: the valid pair is still answered true.
    EXPECT_TRUE(Service().InContact(handCollider, safeCollider));
}

// The hand (a trigger sphere of radius 0.5) and a jewel (a solid unit box at z 3).
TEST_F(PhysicsScene, TriggerContactsOverATableOfMoves) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    auto& handCollider = Add<SphereCollider>(hand, true);
    Listen(hand);
    SceneObject& jewel = Object("jewel", {0, 0, 3});
    auto& jewelCollider = Add<BoxCollider>(jewel);
    Listen(jewel);
    // The height z is captured by value, because the returned step runs long after this call has
    // ended; the hand is captured by reference.
    auto moveHand = [&](float z) { return [&, z] { hand.Xform().SetPosition({0, 0, z}); }; };
    // Both objects have a listener, so one contact gives two lines. The hand comes first because
    // its collider joined the service first.
    const Log begin{"hand+jewel", "jewel+hand"}, end{"hand-jewel", "jewel-hand"}, none{};
    // The steps build on one another and can't be reordered. The box spans z 2.5 to 3.5 and the
    // hand reaches 0.5 past its centre: at 1.8 it ends at 2.3, short of the box, and at 2.2 it
    // ends at 2.7, inside. A pair that ends because a side turns solid, is disabled or is
    // deactivated sends no end, and if it is still overlapping on its return it sends a new begin.
    // While either side stays a trigger the contact simply goes on.
    struct Step {
        const char* name;
        std::function<void()> act;
        Log expected;
    } steps[] = {
        {"apart", [] {}, none},
        {"approach", moveHand(1.8f), none},
        {"overlap", moveHand(2.2f), begin},
        {"stay", moveHand(2.5f), none},
        {"stay, unmoved", [] {}, none},
        {"leave", moveHand(1.0f), end},
        {"re-enter", moveHand(2.4f), begin},
        {"hand turned solid: both solid, dropped quietly", [&] { handCollider.isTrigger = false; }, none},
        {"leave while both solid", moveHand(0.0f), none},
        {"enter while both solid", moveHand(2.4f), none},
        {"hand a trigger again, inside", [&] { handCollider.isTrigger = true; }, begin},
        {"jewel a trigger too", [&] { jewelCollider.isTrigger = true; }, none},
        {"hand solid, the jewel still a trigger", [&] { handCollider.isTrigger = false; }, none},
        {"jewel collider disabled", [&] { jewelCollider.SetEnabled(false); }, none},
        {"leave and come back while disabled", moveHand(0.0f), none},
        {"back inside, still disabled", moveHand(2.4f), none},
        {"jewel collider enabled inside", [&] { jewelCollider.SetEnabled(true); }, begin},
        {"jewel object deactivated", [&] { jewel.SetActive(false); }, none},
        {"jewel object activated inside", [&] { jewel.SetActive(true); }, begin},
        {"jewel destroyed as the hand leaves", [&] {
             // Destroying one side and moving the other away in the same frame must not send an
             // end to the hand. The references to the jewel and its collider must not be used in
             // later steps.
             scene.Destroy(&jewel);
             hand.Xform().SetPosition({0, 0, 0});
         }, none},
        {"after the destruction", moveHand(2.4f), none},
    };
    for (const Step& s : steps) {
        // The change is made between frames, so the frame that follows is the one that has to
        // report it.
        s.act();
        EXPECT_EQ(Frame(), s.expected) << s.name;
    }
}

// A new object's OnStart runs before it hears of contacts, and OnUpdate runs after them, so a
// handler can rely on what OnStart prepared and an update sees this frame's contacts.
TEST_F(PhysicsScene, ContactsComeAfterFirstFrameStepsAndBeforePerFrameSteps) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    Add<SphereCollider>(hand, true);
    Listen(hand);
    SceneObject& jewel = Object("jewel", {0, 0, 0.5f});
    Add<SphereCollider>(jewel);
    EXPECT_EQ(Frame(true), (Log{"hand start", "hand+jewel", "hand update"}));
    // The contact lasts and the component has already started, so only the update is left.
    EXPECT_EQ(Frame(true), (Log{"hand update"}));
}

TEST_F(PhysicsScene, EveryActiveEnabledComponentOnBothObjectsHearsOnce) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    Add<SphereCollider>(hand, true);
    Listen(hand, "#1");
    Listen(hand, "#2");
    // This one is disabled before the first frame, so its tag must not turn up in the log.
    Listen(hand, "#off").SetEnabled(false);
    SceneObject& jewel = Object("jewel", {0, 0, 0.5f});
    Add<BoxCollider>(jewel);
    Add<SphereCollider>(jewel);  // a second collider of the same object makes a pair of its own
    Listen(jewel);
    // It stands in the middle of the contact but has no collider. Being near is not enough to be
    // told; the listener's own object must be part of the pair.
    SceneObject& bystander = Object("bystander", {0, 0, 0.5f});
    Listen(bystander);
    // The first three lines belong to the hand and the box, the last three to the hand and the
    // sphere. They read the same because the log names objects, not colliders.
    EXPECT_EQ(Frame(), (Log{"hand#1+jewel", "hand#2+jewel", "jewel+hand", "hand#1+jewel", "hand#2+jewel", "jewel+hand"}));
}

TEST_F(PhysicsScene, CollidersFollowTheirParentsAndScale) {
    SceneObject& arm = Object("arm", {0, 0, 0});
    SceneObject& hand = Object("hand", {0, 0, 1}, &arm.Xform());
    Add<SphereCollider>(hand, true);
    Listen(hand);
    // The box's near face is at z 3.5. The hand at z 3 with radius 0.5 just reaches it, so
    // touching already counts as a contact.
    SceneObject& safe = Object("safe", {0, 0, 4});
    Add<BoxCollider>(safe);
    EXPECT_EQ(Frame(), Log{});
    arm.Xform().SetPosition({0, 0, 2});  // hand at z 3, reaching z 3.5
    EXPECT_EQ(Frame(), Log{"hand+safe"});
    arm.Xform().SetPosition({0, 0, 0});
    EXPECT_EQ(Frame(), Log{"hand-safe"});
    // The scale works on both the offset and the shape: the offset of 1 becomes 3 and the radius
    // 0.5 becomes 1.5, so the hand reaches z 4.5.
    arm.Xform().SetLocalScale(Vec3(3.0f));  // hand at z 3, radius 1.5
    EXPECT_EQ(Frame(), Log{"hand+safe"});
    // The hand is now at z 0 and 3 units to the side, at least 2.5 from the box in x and 3.5 in z,
    // which is beyond its radius of 1.5 whichever way it swung.
    arm.Xform().SetEuler({0, 90, 0});  // hand swung to x 3 or -3
    EXPECT_EQ(Frame(), Log{"hand-safe"});
}

// Messages still waiting to be sent are checked against the current state. The jewel and the coin
// have listeners too, yet neither hears of the hand, since the hand's handler took each out first.
TEST_F(PhysicsScene, AHandlerThatTakesOneSideOutStopsEverythingAboutIt) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    Add<SphereCollider>(hand, true);
    Listener& handEars = Listen(hand);
    SceneObject& jewel = Object("jewel", {0, 0, 0.4f});
    auto& jewelCollider = Add<SphereCollider>(jewel);
    Listen(jewel);
    SceneObject& coin = Object("coin", {0, 0, -0.4f});
    Add<SphereCollider>(coin);
    Listen(coin);
    // Taking the jewel disables its collider, as collecting does; the coin is destroyed.
    handEars.onBegin = [&](Collider& other) {
        if (&other == &jewelCollider) jewelCollider.SetEnabled(false);
        // The coin stays in place until the end of the frame, so the collider passed to this
        // handler remains valid while the handler runs.
        if (other.OwnerName() == "coin") scene.Destroy(&coin);
    };
    EXPECT_EQ(Frame(), (Log{"hand+jewel", "hand+coin"}));
    EXPECT_EQ(Service().ColliderCount(), 1u);  // the coin went at the frame's end
    // Neither the disabled jewel nor the destroyed coin leaves an end behind for the hand.
    EXPECT_EQ(Frame(), Log{});
}

TEST_F(PhysicsScene, AHandlerThatDeactivatesItsOwnObjectHearsNothingMore) {
    SceneObject& hand = Object("hand", {0, 0, 0});
    Add<SphereCollider>(hand, true);
    Listener& first = Listen(hand, "#1");
    Listen(hand, "#2");
    // The handler of the first listener takes out its own object, so both the second listener on
    // the hand and the jewel's listener must be passed over.
    first.onBegin = [&](Collider&) { hand.SetActive(false); };
    SceneObject& jewel = Object("jewel", {0, 0, 0.4f});
    Add<SphereCollider>(jewel);
    Listen(jewel);
    EXPECT_EQ(Frame(), Log{"hand#1+jewel"});
    hand.SetActive(true);
    // Without this the first listener would switch the hand off again and cut the next frame's
    // messages short.
    first.onBegin = nullptr;
    // Back in, the hand's collider joined after the jewel's, so the jewel hears first.
    EXPECT_EQ(Frame(), (Log{"jewel+hand", "hand#1+jewel", "hand#2+jewel"}));
}

// Joining and leaving the service happen within the calls themselves: the collider count is
// checked straight after Spawn and DestroyNow, with no frame between.
TEST_F(PhysicsScene, ASpawnedCopyAndADestroyedObjectJoinAndLeave) {
    Template prefab;
    SceneObject& proto = prefab.CreateObject("jewel");
    proto.AddComponent<SphereCollider>().radius = 0.3f;
    SceneObject& hand = Object("hand", {0, 0, 0});
    Add<SphereCollider>(hand, true);
    Listen(hand);
    Frame();
    SceneObject* copy = scene.Spawn(prefab);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Service().ColliderCount(), 2u);
    EXPECT_EQ(Frame(), Log{"hand+jewel"});
    // The copy is gone when this returns, so the pointer must not be used again. The hand gets no
    // end for it in the next frame.
    scene.DestroyNow(copy);
    EXPECT_EQ(Service().ColliderCount(), 1u);
    EXPECT_EQ(Frame(), Log{});
}

// --- Ray casts -----------------------------------------------------------------------------------

class RayCastScene : public PhysicsScene {
protected:
    // Along +z from the officer at the origin: a low wall at z 3, the hand's trigger at z 6, a
    // crate at z 9 on the ray-skipping layer and the back wall at z 12.
    void SetUp() override {
        RegisterPhysicsTypes();
        SceneObject& officer = Object("officer", {0, 0, 0});
        Add<CapsuleCollider>(officer);
        // The wall covers y -1.5 to -0.5, so rays along z at y 0 pass over it and rays at y -1
        // meet its face at z 2.75.
        SceneObject& wall = Object("wall", {0, -1, 3});
        Add<BoxCollider>(wall).size = Vec3(4, 1, 0.5f);
        SceneObject& hand = Object("hand", {0, 0, 6});
        Add<SphereCollider>(hand, true);
        SceneObject& crate = Object("crate", {0, 0, 9});
        Add<BoxCollider>(crate);
        crate.SetLayer(Physics::kIgnoreRaysLayer);
        SceneObject& back = Object("back wall", {0, 0, 12});
        Add<BoxCollider>(back).size = Vec3(20, 5, 1);
        // The colliders take up their places in this frame; a ray cast before it could not count
        // on them.
        Frame();
    }
};

TEST_F(RayCastScene, FirstColliderAlongTheRay) {
    // Distances run to the near face. From the origin the hand's sphere begins at 6 - 0.5 = 5.5;
    // from z 7 the crate begins at 8.5, 1.5 away, and the back wall at 11.5, 4.5 away. A limit of
    // 1 stops short of the hand 1.5 ahead. A zero direction is a plain miss.
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float maxDistance;
        // Left empty, the service picks its own default, which skips the crate's layer. A given
        // mask replaces that default.
        std::optional<std::uint32_t> mask;
        const char* expected;
        float distance;
    } cases[] = {
        {"from inside the officer's own capsule", {0, 0, 0}, {0, 0, 1}, kInfinity, {}, "hand", 5.5f},
        {"the hand's trigger is hit", {0, 0, 4}, {0, 0, 1}, kInfinity, {}, "hand", 1.5f},
        {"the nearer of the wall and the hand", {0, -1, 0}, {0, 0, 1}, kInfinity, {}, "wall", 2.75f},
        {"the crate's layer is skipped by default", {0, 0, 7}, {0, 0, 1}, kInfinity, {}, "back wall", 4.5f},
        {"an explicit mask reaches the crate", {0, 0, 7}, {0, 0, 1}, kInfinity, Physics::MaskOf({Physics::kIgnoreRaysLayer}), "crate", 1.5f},
        {"a mask of the default layer only", {0, 0, 7}, {0, 0, 1}, kInfinity, Physics::MaskOf({"Default"}), "back wall", 4.5f},
        {"up into nothing", {0, 0, 0}, {0, 1, 0}, kInfinity, {}, "miss", 0},
        {"too short", {0, 0, 4}, {0, 0, 1}, 1.0f, {}, "miss", 0},
        {"zero direction", {0, 0, 4}, {0, 0, 0}, kInfinity, {}, "miss", 0},
    };
    for (const Case& c : cases) {
        auto hit = Service().CastRay(c.origin, c.direction, c.maxDistance, c.mask);
        // This stops the test on a wrong name, since the distance and point below mean nothing for
        // another collider.
        ASSERT_EQ(HitName(hit), c.expected) << c.name;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
        // The point must lie on the ray at the expected distance, so point and distance are held
        // to agree with each other.
        EXPECT_NEAR(glm::distance(hit->point, c.origin + Normalized(c.direction) * c.distance), 0, 1e-3f) << c.name;
    }
}

TEST_F(RayCastScene, AllCollidersAlongTheRayNearestFirst) {
    std::vector<std::string> names;
    // All layers are asked for, so the crate appears. The officer is left out because the ray
    // starts inside its capsule, and the wall because the ray passes over it.
    for (const RayHit& h : Service().CastRayAll({0, 0, 0}, {0, 0, 1}, kInfinity, kAllLayers))
        names.push_back(h.collider->OwnerName());
    EXPECT_EQ(names, (std::vector<std::string>{"hand", "crate", "back wall"}));
}

TEST_F(RayCastScene, RaysSeeMovesFromTheNextFrameOrAfterASync) {
    SceneObject* hand = scene.FindObject("hand");
    ASSERT_NE(hand, nullptr);
    // The sphere's near side is now at z 1.5, but the service still has it at 5.5 until a frame or
    // SyncTransforms carries the move over.
    hand->Xform().SetPosition({0, 0, 2});
    EXPECT_NEAR(Service().CastRay({0, 0, 0}, {0, 0, 1})->distance, 5.5f, 1e-3f);
    Service().SyncTransforms();
    EXPECT_NEAR(Service().CastRay({0, 0, 0}, {0, 0, 1})->distance, 1.5f, 1e-3f);
    hand->SetActive(false);  // leaving takes effect at once
    // With the hand gone the ray goes on past the crate, whose layer is skipped by default, to the
    // back wall.
    EXPECT_EQ(HitName(Service().CastRay({0, 0, 0}, {0, 0, 1})), "back wall");
}

TEST_F(RayCastScene, AComponentCanCastInItsFirstFrameStep) {
    struct Looker : Component {
        std::string seen;
        void OnStart() override {
            // The service must already know the places of objects made since the last frame, or
            // this cast would go past them.
            auto hit = Physics::Of(*this).CastRay(Xform().Position(), Xform().Forward());
            seen = hit ? hit->collider->OwnerName() : "miss";
        }
    };
    // From z 10.5 the late sphere begins at z 10.8, ahead of the back wall at 11.5. Seeing "back
    // wall" would mean the new collider was not yet in place.
    SceneObject& eye = Object("eye", {0, 0, 10.5f});
    auto& looker = eye.AddComponent<Looker>();
    SceneObject& late = Object("late", {0, 0, 11});  // made after the last frame
    Add<SphereCollider>(late).radius = 0.2f;
    Frame();
    EXPECT_EQ(looker.seen, "late");
}

// --- Bad data ------------------------------------------------------------------------------------

TEST(PhysicsLoading, TheLoaderRefusesSizesOutOfRangeNamingFileAndField) {
    RegisterPhysicsTypes();
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    struct Case {
        const char* component;
        const char* path;
    } cases[] = {
        {R"({"type": "BoxCollider", "size": [1, 0, 1]})", "/components/0/size"},
        {R"({"type": "BoxCollider", "size": [1, -2, 1]})", "/components/0/size"},
        {R"({"type": "BoxCollider", "size": [1, 1]})", "/components/0/size"},
        {R"({"type": "SphereCollider", "radius": 0})", "/components/0/radius"},
        {R"({"type": "SphereCollider", "radius": -0.5})", "/components/0/radius"},
        {R"({"type": "CapsuleCollider", "radius": 0.5, "height": -1})", "/components/0/height"},
        {R"({"type": "CapsuleCollider", "direction": "W"})", "/components/0/direction"},
        {R"({"type": "BoxCollider", "isTrigger": "yes"})", "/components/0/isTrigger"},
    };
    for (const Case& c : cases) {
        // A new error for each case keeps one case's file and path from passing for the next.
        LoadError err;
        // The component is wrapped as the only one of a single object, hence the index 0 in each
        // expected path. The text is passed in directly, and the file name serves as the label
        // that errors must repeat.
        auto t = Loaded(db.TemplateFromText(std::string(R"({"name": "thing", "components": [)") + c.component + "]}", "levels/bad.json"), err);
        EXPECT_EQ(t, nullptr) << c.component;
        EXPECT_EQ(err.file, "levels/bad.json") << c.component;
        EXPECT_EQ(err.path, c.path) << c.component << ": " << err.Message();
        EXPECT_FALSE(err.expected.empty()) << c.component;
    }
}

TEST(PhysicsLoading, AuthoredCollidersLoadAndWork) {
    RegisterPhysicsTypes();
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    LoadError err;
    auto t = Loaded(db.TemplateFromText(R"({"objects": [
        {"name": "wall", "position": [0, 0, 5], "components": [
            {"type": "BoxCollider", "size": [4, 2, 0.5], "center": [0, 1, 0]}]},
        {"name": "off", "position": [0, 0, 3], "components": [
            {"type": "SphereCollider", "radius": 0.5, "enabled": false}]},
        {"name": "pole", "position": [0, 0, 2], "layer": "IgnoreRays", "components": [
            {"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": "Z", "isTrigger": true}]}
    ]})", "levels/good.json"), err);
    ASSERT_NE(t, nullptr) << err.Message();
    Scene scene;
    scene.SpawnAll(*t);
    scene.Frame(1.0f / 60);
    auto& physics = scene.Service<Physics>();
    // The wall and the pole count; the sphere authored as disabled does not.
    EXPECT_EQ(physics.ColliderCount(), 2u);
    auto hit = physics.CastRay({0, 1, -10}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->OwnerName(), "wall");
    // The centre offset lifts the box to y 0 to 2, so the ray at y 1 meets it. Its front is at z 5
    // - 0.25 = 4.75, which is 14.75 from z -10.
    EXPECT_NEAR(hit->distance, 14.75f, 1e-3f);
    EXPECT_FALSE(physics.CastRay({0, -0.1f, -10}, {0, 0, 1}));  // under the wall: only the skipped pole
    auto pole = physics.CastRay({0, -0.1f, -10}, {0, 0, 1}, kInfinity, kAllLayers);
    ASSERT_TRUE(pole);
    EXPECT_EQ(pole->collider->OwnerName(), "pole");
    // The height of 3 includes the round ends, so the pole spans z 0.5 to 3.5 and its front cap is
    // centred at z 0.75, 10.75 from the start. The ray runs 0.1 below the axis and meets the cap
    // sqrt(0.0625 - 0.01), about 0.229, earlier: roughly 10.521.
    EXPECT_NEAR(pole->distance, 10.75f - std::sqrt(0.25f * 0.25f - 0.01f), 1e-3f);
}

TEST_F(PhysicsScene, ABadShapeAtRunTimeIsSkippedWithOneWarning) {
    SceneObject& wall = Object("wall", {0, 0, 5});
    auto& box = Add<BoxCollider>(wall);
    SceneObject& floor = Object("floor", {0, -1, 0});
    auto& mesh = Add<MeshCollider>(floor);  // no mesh
    Frame();
    int warnings = scene.GetLog().Warnings();
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(scene.GetLog().Recent().back(),
              "MeshCollider on 'floor' is skipped: it needs a mesh (it has none, and its object no mesh renderer with one)");
    // What a collider needs, or nothing.
    const auto needs = [](const Collider& c) { return c.ShapeProblem() ? std::string() : c.ShapeProblem().Error().expected; };
    EXPECT_EQ(needs(box), "");
    // The size is written directly into the field, so nothing refuses it at this point; the
    // service finds out when it next looks at the shape.
    box.size = Vec3(1, -1, 1);
    EXPECT_EQ(needs(box), "a size above 0 and finite");
    Frame();
    Frame();
    // Two frames with the same bad size add just one warning, so a lasting problem doesn't fill
    // the log.
    EXPECT_EQ(scene.GetLog().Warnings(), warnings + 1);
    EXPECT_FALSE(Service().CastRay({0, 0, 0}, {0, 0, 1}));
    // A skipped collider is not lost: once its shape is valid again it is back with the next
    // frame.
    box.size = Vec3(1, 1, 1);
    Frame();
    EXPECT_EQ(HitName(Service().CastRay({0, 0, 0}, {0, 0, 1})), "wall");
    // The mesh collider starts working once it is given a mesh.
    mesh.mesh = std::make_shared<Mesh>(MakeBox({10, 1, 10}));
    EXPECT_EQ(needs(mesh), "");
    Frame();
    EXPECT_EQ(HitName(Service().CastRay({0, 5, 0}, {0, -1, 0})), "floor");
    auto broken = std::make_shared<Mesh>(MakeBox());
    // One index beyond the box's vertices is enough to make the mesh broken.
    broken->indices.push_back(999);
    mesh.mesh = broken;
    EXPECT_EQ(needs(mesh).rfind("a whole mesh (its mesh is broken: ", 0), 0u) << needs(mesh);
    Frame();
    // The earlier good mesh must not linger: a collider given a broken one is out of ray casts
    // until it gets a whole one.
    EXPECT_EQ(HitName(Service().CastRay({0, 5, 0}, {0, -1, 0})), "miss");
    // One of the two is for the box's size, the other for the broken mesh. The first warning,
    // about having no mesh, is already in the starting count.
    EXPECT_EQ(scene.GetLog().Warnings(), warnings + 2);
    bool named = false;
    for (const std::string& line : scene.GetLog().Recent()) named = named || line.find("MeshCollider on 'floor'") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(PhysicsScene, AMeshColliderWithoutAMeshTakesTheRenderersAndSkipsOneThatFailed) {
    RegisterEngineGlue();  // the link from a mesh collider to its object's renderer
    SceneObject& crate = Object("crate", {0, 0, 5});
    crate.AddComponent<MeshRenderer>().mesh = std::make_shared<Mesh>(MakeBox({2, 2, 2}));
    Add<MeshCollider>(crate);
    SceneObject& ghost = Object("ghost", {0, 0, 2});
    auto failed = std::make_shared<Mesh>(MakeBox());
    // The geometry itself is a whole box, so it is the load error alone that must keep this
    // collider out.
    failed->loadError = "meshes/ghost.glb: no such file";
    Add<MeshCollider>(ghost).mesh = failed;
    Frame();
    auto hit = Service().CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(HitName(hit), "crate");
    // The crate's front is at 5 - 1 = 4. The ghost stands in the way at z 2 and would have been
    // hit first had it not been skipped.
    EXPECT_NEAR(hit->distance, 4, 1e-3f);
    ASSERT_EQ(scene.GetLog().Warnings(), 1);
    EXPECT_NE(scene.GetLog().Recent().back().find("meshes/ghost.glb"), std::string::npos);
}

TEST(PhysicsLoading, AMeshColliderLoadsAMeshDescription) {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    LoadError err;
    auto t = Loaded(db.TemplateFromText(R"({"name": "ramp", "position": [0, 0, 5], "components": [
        {"type": "MeshCollider", "mesh": {"primitive": "box", "size": [4, 4, 4]}}]})", "levels/ramp.json"), err);
    ASSERT_NE(t, nullptr) << err.Message();
    Scene scene;
    scene.Spawn(*t);
    scene.Frame(1.0f / 60);
    auto hit = scene.Service<Physics>().CastRay({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    // The box is 4 deep around z 5, so its front is at z 3.
    EXPECT_NEAR(hit->distance, 3, 1e-3f);
    EXPECT_EQ(scene.GetLog().Warnings(), 0);
    LoadError bad;
    EXPECT_EQ(Loaded(db.TemplateFromText(R"({"name": "ramp", "components": [
        {"type": "MeshCollider", "mesh": {"primitive": "box", "size": [4, -4, 4]}}]})", "levels/bad.json"), bad), nullptr);
    // Only the beginning of the path is compared, as the error may point at a field within the
    // mesh description.
    EXPECT_EQ(bad.path.rfind("/components/0/mesh", 0), 0u) << bad.Message();
}

TEST_F(PhysicsScene, AMeshColliderMeetsPrimitivesOnItsSurface) {
    SceneObject& floor = Object("floor", {0, 0, 0});
    Add<MeshCollider>(floor).mesh = std::make_shared<Mesh>(MakeBox({10, 1, 10}));
    SceneObject& ball = Object("ball", {0, 2, 0});
    Add<SphereCollider>(ball, true).radius = 0.3f;
    Listen(ball);
    EXPECT_EQ(Frame(), Log{});
    // The floor's top is at y 0.5 and the ball now reaches down to 0.4, so it cuts through the
    // surface.
    ball.Xform().SetPosition({0, 0.7f, 0});
    EXPECT_EQ(Frame(), Log{"ball+floor"});
    // The ball spans y -0.3 to 0.3 and the floor's faces lie at -0.5 and 0.5. A mesh collider is
    // its surface, not a filled body, so sinking in counts as leaving.
    ball.Xform().SetPosition({0, 0, 0});  // wholly inside the closed mesh: touching nothing
    EXPECT_EQ(Frame(), Log{"ball-floor"});
}

}  // namespace
}  // namespace lootline
