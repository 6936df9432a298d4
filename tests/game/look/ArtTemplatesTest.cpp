// The templates that place the game's models (assets/art): every renderer has one material per
// slot of its mesh, every level piece has the slots its kind's look fills, and the clips play the
// states the game's components trigger.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "game/Register.h"
#include "game/look/LevelViewItem.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

std::string AssetsRoot() {
    const char* assets = std::getenv("LOOTLINE_ASSETS");
    return assets ? assets : LOOTLINE_SOURCE_DIR "/assets";
}

// Every template file of the art folder, the preview scene among them, as asset paths.
std::vector<std::string> ArtTemplateFiles() {
    std::vector<std::string> out;
    for (const char* folder : {"art/prefabs", "art/pieces", "art/jewels"}) {
        for (const auto& e : std::filesystem::directory_iterator(AssetsRoot() + "/" + folder)) {
            if (e.path().extension() == ".json") out.push_back(std::string(folder) + "/" + e.path().filename().string());
        }
    }
    out.push_back("art/preview.json");
    std::sort(out.begin(), out.end());
    return out;
}

class ArtTemplates : public ::testing::Test {
protected:
    ArtTemplates() : db(AssetsRoot()) { RegisterEngineAndGameTypes(); }

    std::vector<SceneObject*> Spawn(const std::string& path) {
        LoadError error;
        auto t = Loaded(db.LoadTemplate(path), error);
        EXPECT_TRUE(t) << error.Message();
        if (!t) return {};
        return scene.SpawnAll(*t);
    }
    SceneObject& Find(SceneObject& root, const std::string& name) {
        for (Transform* t : root.Xform().Children()) {
            if (t->Owner().Name() == name) return t->Owner();
        }
        ADD_FAILURE() << name << " not below " << root.Name();
        return root;
    }
    void Play(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 120)); ++i) scene.Frame(1.0f / 120);
    }

    AssetDatabase db;
    Scene scene;
};

// Lowest y of the triangles one slot draws, in the mesh's own space.
float LowestOf(const Mesh& m, int slot) {
    const SubMesh s = m.SubMeshAt(slot);
    float low = 1e30f;
    for (uint32_t i = s.firstIndex; i < s.firstIndex + s.indexCount; ++i) low = std::min(low, m.positions[m.indices[i]].y);
    return low;
}

TEST_F(ArtTemplates, EveryRendererHasOneMaterialPerSlotOfItsMesh) {
    const auto paths = ArtTemplateFiles();
    ASSERT_GT(paths.size(), 20u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        for (SceneObject* root : Spawn(path)) {
            for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
                SCOPED_TRACE(r->Owner().Name());
                ASSERT_TRUE(r->mesh);
                EXPECT_EQ(r->mesh->loadError, "");
                EXPECT_EQ(static_cast<int>(r->Materials().size()), r->mesh->SubMeshCount());
                for (const auto& m : r->Materials()) EXPECT_TRUE(m);
            }
        }
    }
}

TEST_F(ArtTemplates, LevelPiecesHaveTheSlotsTheirKindsLookFills) {
    int pieces = 0;
    for (const std::string& path : ArtTemplateFiles()) {
        if (path.rfind("art/pieces/", 0) != 0) continue;
        SCOPED_TRACE(path);
        for (SceneObject* root : Spawn(path)) {
            for (LevelViewItem* item : root->GetComponentsInChildren<LevelViewItem>(true)) {
                ++pieces;
                ASSERT_TRUE(item->meshRenderer);
                const Mesh& mesh = *item->meshRenderer->mesh;
                switch (item->GetViewItemType()) {
                    case ViewItemType::DB1:
                    case ViewItemType::DB2:
                    case ViewItemType::DB3: EXPECT_EQ(mesh.SubMeshCount(), 3); break;
                    // The pot is the slot the look paints, and it is what stands on the floor.
                    case ViewItemType::Flower1:
                        ASSERT_EQ(mesh.SubMeshCount(), 4);
                        EXPECT_NEAR(LowestOf(mesh, 2), mesh.bounds.min.y, 1e-4);
                        break;
                    case ViewItemType::Flower2:
                        ASSERT_EQ(mesh.SubMeshCount(), 5);
                        EXPECT_NEAR(LowestOf(mesh, 0), mesh.bounds.min.y, 1e-4);
                        break;
                    default: EXPECT_EQ(mesh.SubMeshCount(), 1); break;
                }
            }
        }
    }
    EXPECT_EQ(pieces, 13);  // walls, obstacle, floor, safe floor, 3 final walls, smoke, 2 flowers, 3 DB
}

// The bench and the bookcase have a front (their model's -z); along either side of every level's
// corridor they show it to the corridor, not their backs.
TEST_F(ArtTemplates, EveryLevelsBenchesAndBookcasesFaceIntoTheCorridor) {
    int pieces = 0;
    for (const auto& e : std::filesystem::directory_iterator(AssetsRoot() + "/game/levels")) {
        const std::string path = "game/levels/" + e.path().filename().string();
        SCOPED_TRACE(path);
        for (SceneObject* root : Spawn(path)) {
            for (LevelViewItem* item : root->GetComponentsInChildren<LevelViewItem>(true)) {
                const ViewItemType kind = item->GetViewItemType();
                if (kind != ViewItemType::DB1 && kind != ViewItemType::DB2) continue;
                SCOPED_TRACE(item->Owner().Xform().Parent() ? item->Owner().Xform().Parent()->Owner().Name() : "");
                ++pieces;
                const Transform& x = item->Owner().Xform();
                const Vec3 front = x.TransformDirection({0, 0, -1});
                const float side = x.Position().x;
                ASSERT_GT(std::abs(side), 3.2f);  // beyond the side walls
                EXPECT_LT(front.x * side, -0.9f * std::abs(side)) << "at x " << side << " it faces x " << front.x;
            }
        }
    }
    EXPECT_GT(pieces, 24);
}

TEST_F(ArtTemplates, TheThiefStretchesItsArmAndHidesItsOwnHandThenStandsIdle) {
    auto roots = Spawn("art/prefabs/thief.json");
    ASSERT_EQ(roots.size(), 1u);
    auto* animator = roots[0]->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    SceneObject& arm = Find(Find(Find(*roots[0], "Rig"), "Body"), "Arm");
    SceneObject& fist = Find(arm, "Fist");
    Play(0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_GT(animator->ClipLength("HandToForward"), 0);

    animator->SetTrigger("HandToForward");
    Play(0.8f);
    EXPECT_EQ(animator->CurrentStateName(), "HandToForward");
    // The outstretched fist is where the steered hand starts (the thief's origin), so the arm
    // retracts to where it began; it points down the corridor, level.
    const Vec3 out = fist.Xform().Position() - roots[0]->Xform().Position();
    EXPECT_LT(glm::length(out), 0.03f) << out.x << " " << out.y << " " << out.z;
    const Vec3 ahead = fist.Xform().TransformDirection({0, 0, 1});
    EXPECT_GT(ahead.z, 0.97f);
    EXPECT_FALSE(fist.ActiveSelf());

    animator->SetTrigger("Idle");
    Play(0.5f);
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    const float x = arm.Xform().LocalEuler().x;
    EXPECT_LT(std::min(x, 360 - x), 10);  // hanging again
}

// World bounds of every mesh drawn below `root`.
Bounds DrawnBounds(SceneObject& root) {
    Bounds b;
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true))
        if (r->mesh && r->Owner().ActiveInHierarchy()) b.Encapsulate(r->mesh->bounds.Transformed(r->Owner().Xform().LocalToWorld()));
    return b;
}

// Placed as in the game (its origin at the hand's height of 1, an officer's on the floor), the
// thief stands on the floor and about as tall as the officers it sneaks past.
TEST_F(ArtTemplates, TheThiefStandsOnTheFloorAsTallAsAnOfficer) {
    auto thief = Spawn("art/prefabs/thief.json");
    auto officer = Spawn("art/prefabs/officer.json");
    ASSERT_EQ(thief.size(), 1u);
    ASSERT_EQ(officer.size(), 1u);
    thief[0]->Xform().SetPosition({0, 1, 0});
    Play(0.1f);
    const Bounds t = DrawnBounds(*thief[0]), o = DrawnBounds(*officer[0]);
    EXPECT_NEAR(t.min.y, 0, 0.02f);
    EXPECT_NEAR(o.min.y, 0, 0.02f);
    EXPECT_GT(t.Size().y, 0.9f * o.Size().y) << t.Size().y << " beside " << o.Size().y;
    EXPECT_LT(t.Size().y, 1.1f * o.Size().y) << t.Size().y << " beside " << o.Size().y;
}

TEST_F(ArtTemplates, TheOfficerPlaysEachTriggerItIsSent) {
    auto roots = Spawn("art/prefabs/officer.json");
    ASSERT_EQ(roots.size(), 1u);
    auto* animator = roots[0]->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    SceneObject& arm = Find(Find(*roots[0], "Body"), "Arm");
    Play(0.1f);
    for (const char* trigger : {"Follow", "Punch", "Idle"}) {
        SCOPED_TRACE(trigger);
        animator->SetTrigger(trigger);
        Play(0.5f);
        EXPECT_EQ(animator->CurrentStateName(), trigger);
        EXPECT_GT(animator->ClipLength(trigger), 0);
        if (std::string(trigger) == "Punch") {
            EXPECT_NEAR(arm.Xform().LocalEuler().x, 275, 2);  // the fist out front
        }
    }
}

TEST_F(ArtTemplates, TheSafeDoorSwingsOpenAndCloses) {
    auto roots = Spawn("art/prefabs/safe.json");
    ASSERT_EQ(roots.size(), 1u);
    auto* animator = roots[0]->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    SceneObject& door = Find(*roots[0], "Door");
    Play(0.1f);
    EXPECT_NEAR(door.Xform().LocalEuler().y, 0, 0.5);
    animator->SetTrigger("Open");
    Play(animator->ClipLength("Unlock") + animator->ClipLength("Open") + 0.1f);
    EXPECT_EQ(animator->CurrentStateName(), "Open");
    EXPECT_NEAR(door.Xform().LocalEuler().y, 255, 1);  // -105: swung out towards the hand
    animator->SetTrigger("Reset");
    Play(0.5f);
    EXPECT_EQ(animator->CurrentStateName(), "Reset");
    EXPECT_NEAR(door.Xform().LocalEuler().y, 0, 0.5);
}

}  // namespace
}  // namespace lootline::test
