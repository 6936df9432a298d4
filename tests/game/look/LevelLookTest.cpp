// A level's look: materials by kind of piece, the ambient light, and both applied when the
// manager creates a level object.
#include <gmock/gmock.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/scene/Scene.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"
#include "game/look/LevelViewItem.h"
#include "game/look/LevelViewSettings.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using MaterialRef = std::shared_ptr<Material>;

// Each call makes a new material, so two with the same name are still different objects. The tests
// tell materials apart by name alone, which is why names within one test must differ wherever a
// mix-up should show.
MaterialRef Named(const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
}

// The names of a renderer's materials, "-" for an empty slot.
std::vector<std::string> Names(const MeshRenderer& r) {
    std::vector<std::string> out;
    // One entry is written per slot, empty ones included, so comparing the result with ElementsAre
    // checks the length of the material list as well as its order.
    for (const auto& m : r.Materials()) out.push_back(m ? m->name : "-");
    return out;
}

// A level root with settings and pieces below it, each piece with its own renderer.
class LevelLook : public ::testing::Test {
protected:
    LevelLook() : root(scene.CreateObject("Level")), settings(root.AddComponent<LevelViewSettings>()) {}

    // A piece of `kind` whose renderer starts with materials named "own0", "own1", ...
    MeshRenderer& Piece(ViewItemType kind, size_t slots, SceneObject* parent = nullptr) {
        // Without a parent the piece goes directly below the level root, where the settings look
        // for pieces; the address taken is that of the chosen object's transform.
        SceneObject& o = scene.CreateObject("Piece", &(parent ? parent : &root)->Xform());
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        for (size_t i = 0; i < slots; ++i) r.materials.push_back(Named("own" + std::to_string(i)));
        LevelViewItem& item = o.AddComponent<LevelViewItem>();
        item.type = kind;
        // The item reaches its renderer through this pointer, so it has to be set by hand even
        // though both sit on the same object.
        item.meshRenderer = &r;
        return r;
    }

    // Members are built in the order they are declared: the scene has to come first, since the two
    // references below are bound to an object and a component created in it.
    Scene scene;
    SceneObject& root;
    LevelViewSettings& settings;
};

// Each row pairs a kind with a pointer to the settings member that serves it, so one loop can fill
// the fields and another can read them back.
TEST_F(LevelLook, SingleMaterialKindsTakeTheirOwnField) {
    const struct {
        ViewItemType kind;
        MaterialRef LevelViewSettings::*field;
    } cases[] = {
        {ViewItemType::Wall, &LevelViewSettings::wallMaterial},
        {ViewItemType::Floor, &LevelViewSettings::floorMaterial},
        {ViewItemType::SafeFloor, &LevelViewSettings::safeFloorMaterial},
        {ViewItemType::FinalWall_1, &LevelViewSettings::finalWall1Material},
        {ViewItemType::FinalWall_2, &LevelViewSettings::finalWall2Material},
        {ViewItemType::FinalWall_3, &LevelViewSettings::finalWall3Material},
        {ViewItemType::Smoke, &LevelViewSettings::smokeMaterial},
    };
    std::vector<MeshRenderer*> pieces;
    for (const auto& c : cases) {
        // Two slots, so that a material written to the whole list instead of the first slot would
        // be noticed.
        pieces.push_back(&Piece(c.kind, 2));
        // The material is named after its kind, so a piece served from another kind's field shows
        // the wrong name. The null pointer only carries the enum's type to pick the table.
        settings.*c.field = Named(EnumTableOf(static_cast<ViewItemType*>(nullptr)).NameOf(static_cast<int32_t>(c.kind)));
    }
    settings.ApplyMaterial();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string kind = (settings.*cases[i].field)->name;
        EXPECT_THAT(Names(*pieces[i]), ElementsAre(kind, "own1")) << kind;  // only the first slot
    }
}

TEST_F(LevelLook, EmptyFieldsLeaveSingleMaterialPiecesAlone) {
    MeshRenderer& wall = Piece(ViewItemType::Wall, 1);
    // A filled field of another kind must not reach the wall, and the wall's own empty field must
    // not clear its slot.
    settings.floorMaterial = Named("floor");
    settings.ApplyMaterial();
    EXPECT_THAT(Names(wall), ElementsAre("own0"));
}

TEST_F(LevelLook, MultiMaterialKindsKeepTheirOwnSlotWhereAFieldIsEmpty) {
    MeshRenderer& db1 = Piece(ViewItemType::DB1, 3);
    MeshRenderer& db2 = Piece(ViewItemType::DB2, 3);
    MeshRenderer& db3 = Piece(ViewItemType::DB3, 3);
    settings.DB1_Mat1 = Named("a1");
    settings.DB1_Mat2 = Named("a2");
    settings.DB1_Mat3 = Named("a3");
    // The gap is in the middle: b3 still has to land in the third slot rather than move up into
    // the second, which keeps own1.
    settings.DB2_Mat1 = Named("b1");
    settings.DB2_Mat3 = Named("b3");
    settings.ApplyMaterial();
    EXPECT_THAT(Names(db1), ElementsAre("a1", "a2", "a3"));
    EXPECT_THAT(Names(db2), ElementsAre("b1", "own1", "b3"));
    EXPECT_THAT(Names(db3), ElementsAre("own0", "own1", "own2"));
}

// The pot's slot depends on the kind: index 2 of 4 for Flower1, index 0 of 5 for Flower2.
TEST_F(LevelLook, FlowerPotGoesIntoItsSlot) {
    MeshRenderer& flower1 = Piece(ViewItemType::Flower1, 4);
    MeshRenderer& flower2 = Piece(ViewItemType::Flower2, 5);
    settings.flowerPot = Named("pot");
    settings.ApplyMaterial();
    EXPECT_THAT(Names(flower1), ElementsAre("own0", "own1", "pot", "own3"));
    EXPECT_THAT(Names(flower2), ElementsAre("pot", "own1", "own2", "own3", "own4"));
}

TEST_F(LevelLook, WithoutAPotFlowersAreUntouched) {
    // The counts 2 and 7 differ from the 4 and 5 these kinds take once a pot is set, so this also
    // shows that an empty field neither grows nor cuts the list.
    MeshRenderer& flower1 = Piece(ViewItemType::Flower1, 2);
    MeshRenderer& flower2 = Piece(ViewItemType::Flower2, 7);
    settings.ApplyMaterial();
    EXPECT_THAT(Names(flower1), ElementsAre("own0", "own1"));
    EXPECT_EQ(Names(flower2).size(), 7u);
}

// A renderer with too few slots for its kind: the list is grown to the stated length and keeps
// what it had; a longer one is cut to that length.
TEST_F(LevelLook, ListsTakeExactlyTheLengthOfTheirKind) {
    const struct {
        ViewItemType kind;
        size_t slots;
        std::vector<std::string> expected;
    } cases[] = {
        {ViewItemType::Flower1, 1, {"own0", "-", "pot", "-"}},
        {ViewItemType::Flower1, 0, {"-", "-", "pot", "-"}},
        {ViewItemType::Flower2, 2, {"pot", "own1", "-", "-", "-"}},
        {ViewItemType::Flower2, 6, {"pot", "own1", "own2", "own3", "own4"}},
        {ViewItemType::DB1, 1, {"own0", "m2", "-"}},
        {ViewItemType::DB1, 4, {"own0", "m2", "own2"}},
    };
    settings.flowerPot = Named("pot");
    // Only the middle DB1 field is set, and that is enough to bring the list to three: one slot
    // becomes own0, m2, empty, while four slots lose own3 and have own1 replaced by m2.
    settings.DB1_Mat2 = Named("m2");
    std::vector<MeshRenderer*> pieces;
    for (const auto& c : cases) pieces.push_back(&Piece(c.kind, c.slots));
    settings.ApplyMaterial();
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_THAT(Names(*pieces[i]), ElementsAreArray(cases[i].expected)) << i;
}

TEST_F(LevelLook, InactivePiecesAreServedAndOthersAreNot) {
    SceneObject& hidden = scene.CreateObject("Hidden", &root.Xform());
    // Only the parent is switched off; the piece below it is inactive through its parent and must
    // still be found.
    hidden.SetActive(false);
    MeshRenderer& inside = Piece(ViewItemType::Wall, 1, &hidden);
    // This object is in the same scene and its piece is of the same kind, but it is not below the
    // settings' object, so its wall keeps own0.
    SceneObject& elsewhere = scene.CreateObject("Elsewhere");
    MeshRenderer& outside = Piece(ViewItemType::Wall, 1, &elsewhere);
    settings.wallMaterial = Named("wall");
    settings.ApplyMaterial();
    EXPECT_THAT(Names(inside), ElementsAre("wall"));
    EXPECT_THAT(Names(outside), ElementsAre("own0"));
}

TEST_F(LevelLook, PieceWithoutARendererIsSkipped) {
    SceneObject& o = scene.CreateObject("Bare", &root.Xform());
    // The renderer pointer stays unset, while the kind does have a material to receive, so the
    // pass really has something to apply here. The wall added after it shows that the other pieces
    // are still served.
    o.AddComponent<LevelViewItem>().type = ViewItemType::Flower2;
    MeshRenderer& wall = Piece(ViewItemType::Wall, 1);
    settings.flowerPot = Named("pot");
    settings.wallMaterial = Named("wall");
    settings.ApplyMaterial();
    EXPECT_THAT(Names(wall), ElementsAre("wall"));
}

TEST_F(LevelLook, SetMaterialMakesASlotOnAnEmptyList) {
    MeshRenderer& r = Piece(ViewItemType::Wall, 0);
    // Called on the item directly, without the settings: an empty list gets its first slot instead
    // of the material being dropped.
    r.Owner().GetComponent<LevelViewItem>()->SetMaterial(Named("wall"));
    EXPECT_THAT(Names(r), ElementsAre("wall"));
}

TEST_F(LevelLook, LightSettingsSetTheSceneAmbientAndShadowColours) {
    // Four different colours reveal any swapped pair, and the red of 2 shows that values above 1
    // arrive unclamped.
    settings.skyColor = {2, 0, 0, 1};
    settings.equatorColor = {0, 1, 0, 1};
    settings.groundColor = {0, 0, 1, 1};
    settings.shadowColor = {0.5f, 0.5f, 0.5f, 1};
    settings.ApplyLightSettings();
    const SceneLighting& light = scene.Service<SceneLighting>();
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(light.AmbientSky(), (Color{2, 0, 0, 1}));
    EXPECT_EQ(light.AmbientEquator(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(light.AmbientGround(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(light.ShadowColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
}

// ---- through the manager ----

// Level 0 carries a look (red sky, a wall material for its one wall); level 1 carries none.
class LevelLookInFlow : public ::testing::Test {
protected:
    LevelLookInFlow() {
        auto withLook = std::make_shared<Template>();
        SceneObject& root0 = withLook->CreateObject("Level0");
        LevelViewSettings& look = root0.AddComponent<LevelViewSettings>();
        look.skyColor = {1, 0, 0, 1};
        look.wallMaterial = Named("levelWall");
        SceneObject& wall = withLook->CreateObject("Wall", &root0);
        MeshRenderer& r = wall.AddComponent<MeshRenderer>();
        r.materials = {Named("savedWall")};
        // The kind is left at its default, and the first test below relies on that default taking
        // the wall material.
        LevelViewItem& item = wall.AddComponent<LevelViewItem>();
        // This links two components of the template; the level's spawned copy has to refer to its
        // own renderer for the look to show in the scene.
        item.meshRenderer = &r;
        auto plain = std::make_shared<Template>();
        plain->CreateObject("Level1");
        manager = &scene.CreateObject("Manager").AddComponent<Manager>();
        // The data is set after the component is added but before the first frame, by the end of
        // which the tests expect the level object to exist.
        manager->levelData = std::make_shared<LevelData>(std::vector<LevelDataItem>{{withLook}, {plain}});
    }
    Scene scene;
    Manager* manager = nullptr;
};

TEST_F(LevelLookInFlow, NewLevelObjectTakesItsLightAndMaterials) {
    scene.Frame(1.0f / 120);
    EXPECT_EQ(scene.Service<SceneLighting>().AmbientSky(), (Color{1, 0, 0, 1}));
    const auto renderers = scene.FindAll<MeshRenderer>();
    // Just one renderer is expected, the wall of level 0, whose savedWall material has been
    // replaced by the level's.
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_THAT(Names(*renderers[0]), ElementsAre("levelWall"));
}

TEST_F(LevelLookInFlow, LevelWithoutSettingsKeepsTheLightBeforeIt) {
    scene.Frame(1.0f / 120);
    // The round is finished before the next is asked for. Level 1 has no settings to write new
    // colours, so the red sky set for level 0 stays in the scene's lighting.
    Manager::FinishRound();
    manager->NextRound();
    scene.Frame(1.0f / 120);
    EXPECT_EQ(scene.Service<SceneLighting>().AmbientSky(), (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace lootline::test
