// A whole scene drawn headless: cameras, lights, meshes and the UI layer over them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/AssetRoot.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Register.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/ui/Register.h"
#include "tests/support/Loaded.h"

namespace lootline {
namespace {

// A quarter of 1080 x 1920 each way, so sizes in canvas units divide by four on the screen: the
// bar's 200 units become 50 pixels, the label's 300 become 75.
constexpr int kWidth = 270, kHeight = 480;

class SceneRendering : public ::testing::Test {
protected:
    // The types are registered before Load parses a scene that names them, and the screen size is
    // set before Load steps the first frame.
    SceneRendering() : db(LOOTLINE_SOURCE_DIR "/assets") {
        RegisterAssetTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        SetAssetRoot(LOOTLINE_SOURCE_DIR "/assets");
        scene.Input().SetScreenSize(kWidth, kHeight);
    }
    void SetUp() override {
        // Done here and not in the constructor, because an ASSERT macro returns from its function,
        // which a constructor does not allow. A failure here also keeps the test body from running
        // without a renderer.
        context = GlContext::CreateHeadless(GlFlavour::Desktop33, scene.GetLog());
        ASSERT_TRUE(context);
        renderer = std::make_unique<GlRenderer>(*context, RendererSettings{{}, {}, true}, scene.GetLog());
        ASSERT_TRUE(renderer->ShadersOk());
    }
    // Takes the objects as a comma-separated list without brackets, wraps them into a whole level
    // text, and steps one frame so that the spawned components have started before a test draws.
    void Load(const std::string& objects) {
        LoadError error;
        source = Loaded(db.TemplateFromText(R"({"objects": [)" + objects + "]}", "levels/test.json"), error);
        ASSERT_TRUE(source) << error.Message();
        scene.SpawnAll(*source);
        scene.Frame(1.0f / 60);
    }
    // The image counts its rows from the top, so the row is turned over: of 480 rows, yFromBottom
    // 0 is row 479 and 470 is row 9.
    std::array<int, 3> Pixel(const Image& img, int x, int yFromBottom) const {
        const int y = img.height - 1 - yFromBottom;
        return {img.At(x, y, 0), img.At(x, y, 1), img.At(x, y, 2)};
    }

    // Destroyed from the last to the first: the renderer goes before the context it was built on,
    // and both before the scene whose log they were given.
    AssetDatabase db;
    Scene scene;
    std::shared_ptr<Template> source;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
};

TEST_F(SceneRendering, TheUiDrawsOverTheWorldInItsPlace) {
    Load(R"(
        {"name": "camera", "position": [0, 0, -6], "components": [{"type": "Camera", "backgroundColor": [0, 0, 0]}]},
        {"name": "crate", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [3, 3, 1]},
            "materials": [{"color": [1, 0, 0], "lit": false}]}]},
        {"name": "canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "bar", "components": [
                {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 200]},
                {"type": "UiImage", "color": [0, 0, 1]}]},
            {"name": "label", "components": [
                {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 300]},
                {"type": "UiText", "text": "Level: 3", "fontSize": 200, "color": [1, 1, 0]}]}]})");
    // Straight to the screen, with the 3D picture at a quarter of the screen's pixels, stretched
    // under the UI (a page that lowers its drawing cost), and at full size through the edge
    // filter: the same picture but for the 3D edges.
    struct Case {
        float sceneScale;
        bool edgeFilter;
    };
    // Filled by the first case, which must therefore stay first in the list; the others are
    // compared with it.
    int inkAtFullScale = 0;
    for (const auto [sceneScale, edgeFilter] : {Case{1, false}, Case{0.25f, false}, Case{1, true}, Case{0.25f, true}}) {
        SCOPED_TRACE(testing::Message() << sceneScale << (edgeFilter ? ", edge filter" : ""));
        SceneRenderer draw(renderer.get());
        draw.sceneScale = sceneScale;
        draw.edgeFilter = edgeFilter;
        draw.Render(scene, kWidth, kHeight);
        const Image img = renderer->ReadScreen();
        // The canvas is 1080 x 1920 scaled to a quarter: the bar is the top 50 pixels.
        EXPECT_EQ(Pixel(img, kWidth / 2, kHeight - 10), (std::array<int, 3>{0, 0, 255}));
        // Row 240 lies between the label, which ends at 75, and the bar, which begins at 430, so
        // the crate shows here; being unlit, its red comes out exact.
        EXPECT_EQ(Pixel(img, kWidth / 2, kHeight / 2), (std::array<int, 3>{255, 0, 0}));
        // Yellow ink in the bottom 75 pixels, nowhere else; as much of it at either scale.
        int inkBelow = 0, inkElsewhere = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto p = Pixel(img, x, y);
                // Neither the crate's red nor the bar's blue passes, and a yellow pixel half
                // blended with black, at about 128, is not counted either.
                const bool yellow = p[0] > 200 && p[1] > 200 && p[2] < 60;
                (y < 75 ? inkBelow : inkElsewhere) += yellow;
            }
        }
        EXPECT_GT(inkBelow, 300);
        EXPECT_EQ(inkElsewhere, 0);
        if (sceneScale == 1 && !edgeFilter) inkAtFullScale = inkBelow;
        // Two percent, by whole-number division: with 400 yellow pixels, 8 may be missing or
        // extra.
        EXPECT_NEAR(inkBelow, inkAtFullScale, inkAtFullScale / 50) << "the text is drawn at the screen's pixels";
        ASSERT_EQ(draw.Frames().size(), 1u);
        // The scale applies to the side: 270 * 0.25 is 67.5, which rounds to 68.
        EXPECT_FLOAT_EQ(draw.Frames()[0].view.pose.pixels.width, std::round(kWidth * sceneScale));
        // One mesh batch, its shadow, (the 3D picture copied to the screen,) the bar, the text.
        EXPECT_EQ(renderer->Stats().drawCalls, sceneScale == 1 && !edgeFilter ? 4 : 5);
    }
}

TEST_F(SceneRendering, ACameraDrawingIntoATextureIsShownWhenNoneDrawsToTheScreen) {
    Load(R"(
        {"name": "camera", "position": [0, 0, -6], "components": [{"type": "Camera", "backgroundColor": [0, 1, 0],
            "targetTexture": {"width": 100, "height": 100}}]},
        {"name": "crate", "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box"},
            "materials": [{"color": [1, 0, 0], "lit": false}]}]})");
    SceneRenderer draw(renderer.get());
    draw.Render(scene, kWidth, kHeight);
    const Image img = renderer->ReadScreen();
    // The crate in the middle and this camera's own green in the corner show that its 100 x 100
    // picture reached the screen, not just a cleared one.
    EXPECT_EQ(Pixel(img, kWidth / 2, kHeight / 2), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(img, 3, 3), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(SceneRendering, SwitchingARendererOffTakesItOffTheScreen) {
    Load(R"(
        {"name": "camera", "position": [0, 0, -6], "components": [{"type": "Camera", "backgroundColor": [0, 0, 0]}]},
        {"name": "arm", "components": [{"type": "LineRenderer", "points": [[-3, 0, 0], [3, 0, 0]], "width": 1,
            "material": {"color": [0, 1, 0], "lit": false}}]})");
    SceneRenderer draw(renderer.get());
    draw.Render(scene, kWidth, kHeight);
    EXPECT_EQ(Pixel(renderer->ReadScreen(), kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 255, 0}));
    scene.FindObject("arm")->GetComponent<LineRenderer>()->SetEnabled(false);
    // No frame is stepped in between, and the same SceneRenderer draws again: the switch has to
    // count at the very next Render.
    draw.Render(scene, kWidth, kHeight);
    EXPECT_EQ(Pixel(renderer->ReadScreen(), kWidth / 2, kHeight / 2), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace lootline
