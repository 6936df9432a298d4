// The renderer's components as a level file holds them, and what a camera gathers from them.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Text3D.h"
#include "tests/engine/render/TempDir.h"
#include "tests/support/Loaded.h"

namespace lootline {
namespace {

// Each test gets a fresh fixture. Load turns scene text into spawned objects, Gather runs them
// through the main camera into a RenderFrame, and the test counts and measures what came out.
// Files a scene names are written into dir before Load.
class RenderComponents : public ::testing::Test {
protected:
    // Types are registered and the asset root is set before a test body can load anything, since
    // scene text names components by type and files by relative path. This runs once per test, so
    // the register calls must stand being repeated in one process.
    RenderComponents() : db(dir.Path()) {
        RegisterAssetTypes();
        RegisterRenderTypes();
        SetAssetRoot(dir.Path());
        // The expected numbers rest on this size: the 540 / 960 aspect decides which boxes are in
        // view, and the camera rectangles are counted in these pixels.
        scene.Input().SetScreenSize(540, 960);
    }
    // The asset root is not held by the fixture and would outlive it, so it is pointed back at the
    // source tree for whatever runs next in the process.
    ~RenderComponents() override { SetAssetRoot(LOOTLINE_SOURCE_DIR "/assets"); }

    // Spawns the objects of a scene file; fails the test on a load error.
    void Load(const std::string& objects) {
        LoadError error;
        // The caller passes bare objects, separated by commas, and the wrapping makes them a whole
        // level. The template is kept in a member, so it lives as long as the fixture or until the
        // next Load.
        source = Loaded(db.TemplateFromText(R"({"objects": [)" + objects + "]}", "levels/test.json"), error);
        // ASSERT needs a function returning void and leaves just this one: after a load error the
        // test body still goes on, with nothing spawned.
        ASSERT_TRUE(source) << error.Message();
        scene.SpawnAll(*source);
    }
    // Expects the text to be refused and hands back the error for closer checks. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
    LoadError LoadFails(const std::string& objects) {
        LoadError error;
        EXPECT_FALSE(Loaded(db.TemplateFromText(R"({"objects": [)" + objects + "]}", "levels/bad.json"), error));
        return error;
    }
    // Builds a new frame from the scene as it is now, so a test can change an object and gather
    // again. Without a camera the test fails and the frame comes back empty, with no null
    // dereferenced.
    RenderFrame Gather() {
        RenderFrame f;
        Camera* camera = Camera::Main(scene);
        EXPECT_TRUE(camera);
        if (camera) BuildFrame(scene, *camera, f);
        return f;
    }

    // Must stay declared before db: members are constructed in this order, and db is built from
    // dir.Path().
    TempDir dir;
    AssetDatabase db;
    Scene scene;
    std::shared_ptr<Template> source;
    // A camera 10 units behind the origin, looking down +z.
    static constexpr const char* kCamera =
        R"({"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})";
};

TEST_F(RenderComponents, MeshRenderersBecomeOneDrawPerMaterialSlot) {
    dir.Write("wall.json", R"({"name": "wall", "color": [0.5, 0.5, 0.5], "gloss": 0.2})");
    Load(std::string(kCamera) + R"(,
        {"name": "a", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}, "materials": ["wall.json"]}]},
        {"name": "b", "position": [2, 0, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}, "materials": ["wall.json"]}]},
        {"name": "glass", "position": [0, 0, 3], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "sphere"},
            "materials": [{"color": [1, 1, 1, 0.3], "transparent": true}], "castShadows": false}]},
        {"name": "bare", "position": [-2, 0, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "gem"}}]})");
    const RenderFrame f = Gather();
    // Opaque are the two walls and the bare gem. The glass goes to the other list because its
    // material is marked transparent.
    ASSERT_EQ(f.opaque.size(), 3u);
    ASSERT_EQ(f.transparent.size(), 1u);
    // Both boxes share their mesh and their material (loaded once from its file): one batch.
    auto* a = scene.FindObject("a")->GetComponent<MeshRenderer>();
    auto* b = scene.FindObject("b")->GetComponent<MeshRenderer>();
    EXPECT_EQ(a->mesh, b->mesh);
    EXPECT_EQ(a->GetMaterial(), b->GetMaterial());
    EXPECT_EQ(a->GetMaterial()->gloss, 0.2f);
    // The two walls make one batch, the gem and the glass one each: 3 batches from 4 draws.
    EXPECT_EQ(f.BatchCount(), 3);
    // A slot without a material shows magenta.
    int fallbacks = 0;
    for (const MeshDraw& d : f.opaque) fallbacks += d.material->IsFallback();
    EXPECT_EQ(fallbacks, 1);
    EXPECT_FALSE(f.transparent[0].castsShadow);
    // From the camera at z -10 to the glass at z 3, straight ahead, is 13.
    EXPECT_NEAR(f.transparent[0].distance, 13, 1e-4f);
}

// Pieces naming one model file share its mesh, so they batch; a model of several parts (one draw
// a part) throws its shadow once, from one of its draws: the shadow pass flattens the whole mesh.
TEST_F(RenderComponents, PiecesOfOneModelFileBatchAndCastOneShadowEach) {
    std::string model;
    // A real model is copied from the source tree, because the fixture's database and asset root
    // look in the temporary directory.
    ASSERT_TRUE(ReadFileBytes(LOOTLINE_SOURCE_DIR "/assets/art/flower-1.glb", model));
    dir.Write("flower.glb", model);
    // Four slots, one for each part of the model. The text also closes the object, so the scene
    // below just opens each one with its name and position.
    const std::string piece = R"("components": [{"type": "MeshRenderer", "mesh": {"file": "flower.glb"},
        "materials": ["m.json", "m.json", "m.json", "m.json"]}]})";
    dir.Write("m.json", R"({"name": "m", "color": [0.5, 0.5, 0.5]})");
    Load(std::string(kCamera) + R"(, {"name": "a", )" + piece + R"(, {"name": "b", "position": [1, 0, 0], )" + piece);
    auto* a = scene.FindObject("a")->GetComponent<MeshRenderer>();
    auto* b = scene.FindObject("b")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(a->mesh);
    // The counts below follow from this one: 2 pieces of 4 parts give 8 draws, a part of one piece
    // batches with the same part of the other, giving 4 batches, and one caster a piece gives 2.
    ASSERT_EQ(a->mesh->SubMeshCount(), 4);
    EXPECT_EQ(a->mesh, b->mesh);
    const RenderFrame f = Gather();
    ASSERT_EQ(f.opaque.size(), 8u);
    EXPECT_EQ(f.BatchCount(), 4);
    int casters = 0;
    for (const MeshDraw& d : f.opaque) casters += d.castsShadow;
    EXPECT_EQ(casters, 2);
}

TEST_F(RenderComponents, WhatTheCameraCannotSeeOrIsSwitchedOffIsLeftOut) {
    Load(std::string(kCamera) + R"(,
        {"name": "seen", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]},
        {"name": "behind", "position": [0, 0, -20], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]},
        {"name": "far left", "position": [-40, 0, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]},
        {"name": "beyond far", "position": [0, 0, 2000], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]},
        {"name": "hidden", "active": false, "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]},
        {"name": "off", "components": [{"type": "MeshRenderer", "enabled": false, "mesh": {"primitive": "box"}}]},
        {"name": "edge", "position": [-4.6, 0, 0], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"}}]})");
    // The view's half-width 9.5 units ahead is 9.5 tan 30 * 540 / 960 = 3.1; the box at x -4.6
    // reaches to -3.7 even with its bounding sphere: outside. At -3.5 it is inside.
    EXPECT_EQ(Gather().opaque.size(), 1u);
    scene.FindObject("off")->GetComponent<MeshRenderer>()->SetEnabled(true);
    // The box's bounding sphere now reaches to about -3.5 + 0.87 = -2.6, inside the half-width of
    // 3.1.
    scene.FindObject("edge")->Xform().SetPosition({-3.5f, 0, 0});
    // The box in plain view, the one just enabled and the one just moved. Visibility is judged
    // anew at each gather.
    EXPECT_EQ(Gather().opaque.size(), 3u);
}

TEST_F(RenderComponents, AMeshFileThatDoesNotLoadIsAMagentaBoxWithAMessage) {
    Load(std::string(kCamera) + R"(,
        {"name": "thief", "components": [{"type": "MeshRenderer", "mesh": {"file": "meshes/thief.glb"},
            "materials": [{"color": [0, 1, 0]}]}]})");
    auto* r = scene.FindObject("thief")->GetComponent<MeshRenderer>();
    // A failed load still leaves a mesh to draw, with the reason in its loadError, so drawing code
    // meets no null here.
    ASSERT_TRUE(r->mesh);
    EXPECT_NE(r->mesh->loadError.find("meshes/thief.glb"), std::string::npos) << r->mesh->loadError;
    bool reported = false;
    // The failure must also reach the scene's log, naming the file, so that it is noticed without
    // inspecting the component.
    for (const std::string& line : scene.GetLog().Recent()) reported |= line.find("meshes/thief.glb") != std::string::npos;
    EXPECT_TRUE(reported);
    const RenderFrame f = Gather();
    ASSERT_EQ(f.opaque.size(), 1u);
    // The authored green material is passed over, so the failure stands out on screen.
    EXPECT_TRUE(f.opaque[0].material->IsFallback());
    // A box: 6 faces of 2 triangles.
    EXPECT_EQ(f.opaque[0].mesh->TriangleCount(), 12u);
}

TEST_F(RenderComponents, WrongDescriptionsAreLoadErrorsNamingTheField) {
    // One wrong component, the path where the error must lie and a piece of the text that must
    // describe what was wanted.
    struct Case {
        const char* component;
        const char* path;
        const char* expected = "";
    };
    const Case cases[] = {
        // Counts beyond the range would take gigabytes, or wrap round in the conversion to int.
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "sphere", "segments": 1e7}})",
         "/objects/0/components/0/mesh/segments", "a whole number from 1 to 256"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "cylinder", "segments": 2147483647}})",
         "/objects/0/components/0/mesh/segments", "a whole number from 1 to 256"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "sphere", "rings": 2.5}})",
         "/objects/0/components/0/mesh/rings", "a whole number"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "gem", "facets": 0}})",
         "/objects/0/components/0/mesh/facets", "a whole number from 1"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "capsule", "radius": 1e20}})",
         "/objects/0/components/0/mesh/radius", "above 0 and at most 10000"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1, 1, 2e4]}})",
         "/objects/0/components/0/mesh/size", "at most 10000"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "teapot"}})", "/objects/0/components/0/mesh"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [1, -2, 1]}})", "/objects/0/components/0/mesh"},
        {R"({"type": "MeshRenderer", "mesh": {"primitive": "sphere", "radius": "big"}})", "/objects/0/components/0/mesh"},
        {R"({"type": "MeshRenderer", "materials": [{"colour": [1, 0, 0]}]})", "/objects/0/components/0/materials/0"},
        {R"({"type": "Camera", "fieldOfView": 180})", "/objects/0/components/0/fieldOfView"},
        {R"({"type": "LineRenderer", "width": -1})", "/objects/0/components/0/width"},
        {R"({"type": "Text3D", "anchor": "Sideways"})", "/objects/0/components/0/anchor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // The component is wrapped as the sole one of a sole object, which is why the paths above
        // begin with /objects/0/components/0.
        const LoadError e = LoadFails(std::string(R"({"name": "x", "components": [)") + c.component + "]}");
        EXPECT_EQ(e.file, "levels/bad.json");
        // rfind from position 0 tests for a prefix: a case may name just the mesh while the error
        // points at a field inside it.
        EXPECT_EQ(e.path.rfind(c.path, 0), 0u) << e.Message();
        EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.Message();
    }
}

TEST_F(RenderComponents, LinesBecomeRibbonsInWorldOrLocalSpace) {
    Load(std::string(kCamera) + R"(,
        {"name": "arm", "components": [{"type": "LineRenderer", "points": [[0, 0, 0], [0, 0, 4]], "width": 0.5}]},
        {"name": "local", "position": [3, 0, 0], "components": [{"type": "LineRenderer", "useWorldSpace": false,
            "points": [[0, 0, 0], [0, 1, 0]], "material": {"color": [1, 0, 0, 0.5], "transparent": true}}]},
        {"name": "short", "components": [{"type": "LineRenderer", "points": [[0, 0, 0]]}]})");
    const RenderFrame f = Gather();
    // The line with a single point has no segment to draw and is left out.
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_FALSE(f.lines[0].material->transparent);  // opaque lines first
    EXPECT_TRUE(f.lines[1].material->transparent);
    // Two vertices a point, one on each edge of the ribbon: 2 lines of 2 points make 8.
    ASSERT_EQ(f.lineVertices.size(), 8u);
    // The first two vertices are the edges at the arm's first point, so they lie one width apart.
    EXPECT_NEAR(glm::distance(f.lineVertices[0].position, f.lineVertices[1].position), 0.5f, 1e-4f);
    // The local line is placed by its object.
    EXPECT_NEAR(f.lineVertices[6].position.y, 1, 1e-4f);
    // Vertices 6 and 7 are the edges at the local line's second point. Their middle is the
    // authored (0, 1, 0) moved by the object's x of 3.
    EXPECT_NEAR((f.lineVertices[6].position.x + f.lineVertices[7].position.x) / 2, 3, 1e-4f);
    for (const LineDraw& l : f.lines) {
        // The lines share one index array, each drawing its own range of it, and no index may
        // point past the 8 vertices.
        for (uint32_t i = l.firstIndex; i < l.firstIndex + l.indexCount; ++i) ASSERT_LT(f.lineIndices[i], 8u);
    }
}

TEST_F(RenderComponents, LinePointsAreEditedLikeTheArmPathNeeds) {
    Load(R"({"name": "arm", "components": [{"type": "LineRenderer", "points": [[1, 1, 1], [2, 2, 2], [3, 3, 3]]}]})");
    auto* line = scene.FindObject("arm")->GetComponent<LineRenderer>();
    line->SetPositionCount(1);  // only the first point is left, where it was
    ASSERT_EQ(line->PositionCount(), 1);
    EXPECT_EQ(line->GetPosition(0), (Vec3{1, 1, 1}));
    line->SetPositionCount(3);
    // Growing adds points at zero. The old third point (3, 3, 3), cut off by the shrink, does not
    // come back.
    EXPECT_EQ(line->GetPosition(2), Vec3{0});
    line->SetPosition(2, {5, 5, 5});
    line->SetPosition(7, {9, 9, 9});   // outside: nothing
    // Reading outside the count answers zero, which also shows that the write to 7 did not
    // lengthen the line.
    EXPECT_EQ(line->GetPosition(7), Vec3{0});
    EXPECT_EQ(line->GetPosition(-1), Vec3{0});
    EXPECT_EQ(line->GetPosition(2), (Vec3{5, 5, 5}));
    line->SetPositionCount(-4);
    // A negative count is taken as zero and empties the line.
    EXPECT_EQ(line->PositionCount(), 0);
}

TEST_F(RenderComponents, TheSeeThroughLayerIsMarkedForSilhouettes) {
    Load(std::string(kCamera) + R"(,
        {"name": "jewel", "layer": "VisibleThroughTheWall", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "gem"}, "materials": [{}]}]},
        {"name": "plain", "layer": "Jewel", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "gem"}, "materials": [{}]}]})");
    RenderFrame f = Gather();
    ASSERT_EQ(f.opaque.size(), 2u);
    int marked = 0;
    // The marks are summed, not read by index, so the test does not depend on the order of the
    // draws.
    for (const MeshDraw& d : f.opaque) marked += d.throughWalls;
    EXPECT_EQ(marked, 1);
    // The layer is read while gathering, so a change shows in the next frame without reloading.
    scene.FindObject("jewel")->SetLayer("Default");
    f = Gather();
    EXPECT_FALSE(f.opaque[0].throughWalls || f.opaque[1].throughWalls);
}

TEST_F(RenderComponents, TextStandsInItsObjectsPlaneAnchoredAsAuthored) {
    Load(std::string(kCamera) + R"(,
        {"name": "score", "position": [0, 2, 0], "components": [{"type": "Text3D", "text": "150", "size": 0.5,
            "alignment": "Left", "anchor": "Bottom", "color": [1, 1, 0]}]},
        {"name": "empty", "components": [{"type": "Text3D"}]})");
    const RenderFrame f = Gather();
    ASSERT_EQ(f.texts.size(), 1u);
    // A quad for each character of "150", and 4 vertices a quad make the 12 below. The object
    // without text adds no entry.
    EXPECT_EQ(f.texts[0].quadCount, 3u);
    ASSERT_EQ(f.textVertices.size(), 12u);
    float minX = 1e9f, minY = 1e9f, maxY = -1e9f;
    for (const TextVertex& v : f.textVertices) {
        EXPECT_NEAR(v.position.z, 0, 1e-5f);
        minX = std::min(minX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
        // The scene gives three colour numbers; alpha is filled in as 1.
        EXPECT_EQ(v.color, (Color{1, 1, 0, 1}));
    }
    // Left-aligned from the object; the block sits on it and is about one em (0.5) high.
    EXPECT_GE(minX, -0.01f);
    EXPECT_GE(minY, 2 - 0.01f);
    // The base at 2 plus one em of 0.5, with 0.1 of leeway.
    EXPECT_LT(maxY, 2.6f);
    auto* text = scene.FindObject("score")->GetComponent<Text3D>();
    text->SetText("1500");
    // The new text has a fourth character, and the next gather must pick it up.
    EXPECT_EQ(Gather().texts[0].quadCount, 4u);
}

TEST_F(RenderComponents, LightingIsHeldPerSceneAndSetByDataOrCode) {
    Load(std::string(kCamera) + R"(,
        {"name": "sun", "rotation": [90, 0, 0], "components": [{"type": "DirectionalLight", "intensity": 0.5}]},
        {"name": "look", "components": [{"type": "LightingSettings", "ambientSky": [0.1, 0.2, 0.3], "shadowColor": [0.5, 0.5, 0.6]}]})");
    // This is the same object the LightingSettings component wrote to and BuildFrame reads from,
    // so the setters below reach the next frame.
    auto& lighting = scene.Service<SceneLighting>();
    EXPECT_EQ(lighting.AmbientSky(), (Color{0.1f, 0.2f, 0.3f, 1}));
    lighting.SetAmbientGround({0.7f, 0.1f, 0.1f, 1});
    // The scene data set this too, to (0.5, 0.5, 0.6). The later call wins.
    lighting.SetShadowColor({0.2f, 0.2f, 0.2f, 1});
    const RenderFrame f = Gather();
    EXPECT_EQ(f.lighting.ambientGround, (Color{0.7f, 0.1f, 0.1f, 1}));
    EXPECT_EQ(f.lighting.shadowColor, (Color{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(f.lighting.lightIntensity, 0.5f);
    // Pitched 90 degrees: the light points straight down.
    EXPECT_NEAR(f.lighting.lightDirection.y, -1, 1e-5f);
    // Another scene keeps its own.
    Scene other;
    // Nothing was loaded into or set on this scene, so its ground colour must differ from the red
    // given to the first.
    EXPECT_NE(other.Service<SceneLighting>().AmbientGround(), lighting.AmbientGround());
}

TEST_F(RenderComponents, CamerasMeasureTheScreenOrTheirTexture) {
    Load(R"({"name": "main", "position": [0, 0, -10], "components": [{"type": "Camera", "depth": 1, "viewportRect": [0, 0.5, 1, 0.5]}]},
            {"name": "second", "components": [{"type": "Camera", "depth": 0, "targetTexture": {"width": 64, "height": 32}}]},
            {"name": "third", "components": [{"type": "Camera", "depth": 2}]})");
    Camera* main = Camera::Main(scene);
    ASSERT_TRUE(main);
    // The second camera has a lower depth, 0, but draws to a texture and does not count. That
    // leaves 1 against 2.
    EXPECT_EQ(main->OwnerName(), "main");  // the lowest depth of those drawing to the screen
    // The rectangle's fractions times the screen: y and height are both 0.5 * 960 = 480.
    EXPECT_EQ(main->Pose().pixels, (ViewRect{0, 480, 540, 480}));
    scene.Input().SetScreenSize(1080, 1920);
    EXPECT_EQ(main->PixelWidth(), 1080);
    // The middle of the camera's rectangle at depth 10 is straight ahead.
    const Vec3 ahead = main->ScreenToWorld({540, 1440, 10});
    EXPECT_NEAR(glm::distance(ahead, Vec3{0, 0, 0}), 0, 1e-4f);
    EXPECT_NEAR(main->WorldToScreen({0, 0, 0}).y, 1440, 1e-3f);

    Camera* second = scene.FindObject("second")->GetComponent<Camera>();
    ASSERT_TRUE(second->TargetTexture());
    EXPECT_EQ(second->Pose().pixels, (ViewRect{0, 0, 64, 32}));
    // Sizes are measured when asked for: resizing the texture changes this camera's pixels, as
    // resizing the screen did for the main one.
    second->TargetTexture()->SetSize(1080, 1920);
    EXPECT_EQ(second->PixelHeight(), 1920);
    const auto order = CamerasInOrder(scene);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], second);  // texture cameras draw first
    EXPECT_EQ(order[1], main);
}

}  // namespace
}  // namespace lootline
