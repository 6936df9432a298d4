// Frames drawn headless (EGL surfaceless, Mesa's software GL): known objects must show in their
// expected place and colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/core/File.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/Renderer.h"
#include "tests/engine/render/TempDir.h"
#include "tests/support/Misuse.h"

namespace lootline {
namespace {

constexpr int kSize = 200;

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const Image& img, int x, int yFromBottom) {
    const int y = img.height - 1 - yFromBottom;
    return {img.At(x, y, 0), img.At(x, y, 1), img.At(x, y, 2)};
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 12) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

std::string ShaderFolder() { return std::string(LOOTLINE_SOURCE_DIR) + "/assets/render/shaders"; }

std::shared_ptr<Material> Flat(Color c, bool lit = false) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->lit = lit;
    return m;
}

// A camera 5 units behind the origin looking along +z, and plain, even light.
RenderFrame Frame() {
    RenderFrame f;
    f.view.pose.position = {0, 0, -5};
    f.view.pose.pixels = {0, 0, kSize, kSize};
    f.view.clearColor = {0, 0, 0.5f, 1};
    f.lighting.shadows = false;
    return f;
}

// Looking straight down from 10 units above a floor at y = 0, shadows on, the light slanting
// towards +x (a caster's shadow falls beside it, where the camera sees it).
RenderFrame FromAbove(Color shadowColor) {
    RenderFrame f = Frame();
    f.view.pose.position = {0, 10, 0};
    f.view.pose.rotation = QuatFromEuler({90, 0, 0});
    f.lighting.shadows = true;
    f.lighting.lightDirection = Normalized({1, -1, 0});
    f.lighting.shadowColor = shadowColor;
    return f;
}

MeshDraw Draw(std::shared_ptr<const Mesh> mesh, const Material* m, Vec3 at, Vec3 scale = Vec3{1}) {
    MeshDraw d;
    d.mesh = std::move(mesh);
    d.material = m;
    d.model = glm::scale(glm::translate(Mat4(1.0f), at), scale);
    return d;
}

class GlRendererTest : public ::testing::TestWithParam<GlFlavour> {
protected:
    void SetUp() override {
        context = GlContext::CreateHeadless(GetParam(), log);
        ASSERT_TRUE(context) << (log.Recent().empty() ? "" : log.Recent().back());
        renderer = std::make_unique<GlRenderer>(
            *context, RendererSettings{ShaderFolder(), std::string(LOOTLINE_SOURCE_DIR) + "/assets", true}, log);
        ASSERT_TRUE(renderer->ShadersOk()) << log.Recent().back();
    }
    Image Render(RenderFrame& f) {
        f.Sort();
        renderer->BeginScreen(kSize, kSize);
        renderer->Draw(f);
        return renderer->ReadScreen();
    }
    Log log;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    std::shared_ptr<const Mesh> box = std::make_shared<const Mesh>(MakeBox());
};

TEST_P(GlRendererTest, ALitBoxShowsWhereTheCameraMathSaysInItsLitColour) {
    auto red = Flat({1, 0, 0, 1}, true);
    RenderFrame f = Frame();
    // Light travelling along +z: straight onto the face the camera sees; no ambient.
    f.lighting.lightDirection = {0, 0, 1};
    f.lighting.lightColor = {1, 1, 1, 1};
    f.lighting.lightIntensity = 1;
    f.lighting.ambientSky = f.lighting.ambientEquator = f.lighting.ambientGround = {0, 0, 0, 1};
    const Vec3 centre{1.2f, 0.5f, 0};  // right of and above the view's centre
    f.opaque.push_back(Draw(box, red.get(), centre));
    const Image img = Render(f);

    const Vec3 screen = f.view.pose.WorldToScreen(centre - Vec3{0, 0, 0.5f});  // the front face
    ASSERT_GT(screen.x, kSize / 2 + 20);  // +x is to the right on screen
    ASSERT_GT(screen.y, kSize / 2 + 5);   // +y is up
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(screen.x), static_cast<int>(screen.y)), {255, 0, 0}));
    // The front face spans 1 unit at 4.5 units: about 38 pixels; 25 pixels off centre is outside.
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(screen.x) + 25, static_cast<int>(screen.y)), {0, 0, 128}));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(screen.x), static_cast<int>(screen.y) - 25), {0, 0, 128}));
    EXPECT_TRUE(Near(Pixel(img, kSize / 2, kSize / 2), {0, 0, 128}));
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
}

TEST_P(GlRendererTest, AmbientComesFromSkyEquatorOrGroundByTheNormal) {
    // Seen from the front, a sphere's top faces the sky, its middle the horizon, its bottom the
    // ground; with no direct light each shows its own ambient colour.
    auto white = Flat({1, 1, 1, 1}, true);
    RenderFrame f = Frame();
    f.lighting.lightIntensity = 0;
    f.lighting.ambientSky = {0, 0, 1, 1};
    f.lighting.ambientEquator = {0, 1, 0, 1};
    f.lighting.ambientGround = {1, 0, 0, 1};
    f.opaque.push_back(Draw(std::make_shared<const Mesh>(MakeSphere(1, 48, 32)), white.get(), {0, 0, 0}));
    const Image img = Render(f);
    // Points on the sphere whose normals lean 0.85 up, straight out and 0.85 down.
    const Vec3 top = f.view.pose.WorldToScreen({0, 0.85f, -0.527f});
    const Vec3 middle = f.view.pose.WorldToScreen({0, 0, -1});
    const Vec3 bottom = f.view.pose.WorldToScreen({0, -0.85f, -0.527f});
    const Rgb t = Pixel(img, static_cast<int>(top.x), static_cast<int>(top.y));
    const Rgb m = Pixel(img, static_cast<int>(middle.x), static_cast<int>(middle.y));
    const Rgb b = Pixel(img, static_cast<int>(bottom.x), static_cast<int>(bottom.y));
    EXPECT_GT(t.b, 150);
    EXPECT_LT(t.r, 60);
    EXPECT_TRUE(Near(m, {0, 255, 0}, 15));
    EXPECT_GT(b.r, 150);
    EXPECT_LT(b.b, 60);
}

TEST_P(GlRendererTest, EqualMeshesWithOneMaterialAreOneDrawCall) {
    auto grey = Flat({0.5f, 0.5f, 0.5f, 1}, true);
    auto other = Flat({0.2f, 0.8f, 0.2f, 1}, true);
    RenderFrame f = Frame();
    for (int i = 0; i < 60; ++i) {
        f.opaque.push_back(Draw(box, i % 2 ? grey.get() : other.get(), {i % 10 * 0.3f - 1.5f, i / 10 * 0.3f - 1, 2}, Vec3{0.2f}));
    }
    Render(f);
    EXPECT_EQ(f.BatchCount(), 2);
    EXPECT_EQ(renderer->Stats().drawCalls, 2);
    EXPECT_EQ(renderer->Stats().meshInstances, 60);
}

TEST_P(GlRendererTest, AScreenQuadTooFaintToShowIsNotDrawn) {
    RenderFrame f = Frame();
    Render(f);
    // A touch surface over the whole screen (alpha 0) and a red square.
    renderer->DrawScreenQuads({ScreenQuad{{0, 0}, {kSize, kSize}, {0, 0}, {1, 1}, {1, 1, 1, 0}},
                               ScreenQuad{{0, 0}, {kSize / 4, kSize / 4}, {0, 0}, {1, 1}, {1, 0, 0, 1}}},
                              "");
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_EQ(renderer->Stats().triangles, 2);
    renderer->DrawScreenQuads({ScreenQuad{{0, 0}, {kSize, kSize}, {0, 0}, {1, 1}, {1, 1, 1, 0.001f}}}, "");
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    const Image img = renderer->ReadScreen();
    EXPECT_TRUE(Near(Pixel(img, 5, 5), {255, 0, 0}));
    EXPECT_TRUE(Near(Pixel(img, kSize / 2, kSize / 2), {0, 0, 128}));
}

// The overdraw view adds one step of red per shaded pixel over black; instances of one batch go near to
// far, so a near box hides a far one from the pixel shader, and the count of shaded pixels
// (desktop GL) is the picture's sum.
TEST_P(GlRendererTest, TheOverdrawViewCountsShadedPixelsAndANearInstanceHidesAFarOne) {
    renderer = std::make_unique<GlRenderer>(*context,
                                            RendererSettings{.shaderFolder = ShaderFolder(),
                                                             .assetRoot = std::string(LOOTLINE_SOURCE_DIR) + "/assets",
                                                             .offscreen = true,
                                                             .overdraw = true,
                                                             .countPixels = true},
                                            log);
    auto grey = Flat({0.5f, 0.5f, 0.5f, 1});
    RenderFrame f = Frame();
    MeshDraw far = Draw(box, grey.get(), {0, 0, 3}, Vec3{3});
    far.distance = 8;
    MeshDraw near = Draw(box, grey.get(), {0, 0, 0}, Vec3{1});
    near.distance = 5;
    f.opaque = {far, near};  // the far one first, as a scene might list them
    renderer->BeginScreen(kSize, kSize);
    f.Sort();
    renderer->Draw(f);
    renderer->FinishFrame();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    const Image img = renderer->ReadScreen();
    const int step = 64;  // 0.25 of 255
    EXPECT_NEAR(Pixel(img, kSize / 2, kSize / 2).r, step, 1);
    EXPECT_TRUE(Near(Pixel(img, 1, 1), {0, 0, 0}, 0));
    int64_t layers = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) layers += (Pixel(img, x, y).r + step / 2) / step;
    EXPECT_GT(layers, kSize * kSize / 10);  // the near box's face and the far box's rim
    if (GetParam() == GlFlavour::Desktop33) {
        EXPECT_EQ(renderer->Stats().pixelsShaded, layers);
    } else {
        EXPECT_EQ(renderer->Stats().pixelsShaded, -1);  // GLES has no query that counts
    }
}

TEST_P(GlRendererTest, ShadowsFallOnTheFloorUnderTheCasterTintedByTheShadowColour) {
    auto floor = Flat({1, 1, 1, 1}, false);
    auto caster = Flat({1, 0, 0, 1}, false);
    RenderFrame f = FromAbove({0.5f, 0.5f, 1, 1});
    f.opaque.push_back(Draw(box, floor.get(), {0, -0.05f, 0}, {20, 0.1f, 20}));
    // A small box high above the floor, off to the side: seen from straight above it would hide a
    // shadow straight below it, so the light slants.
    f.opaque.push_back(Draw(box, caster.get(), {-1, 1, 0}, Vec3{0.5f}));
    const Image img = Render(f);
    // The light moves the shadow 1 unit along +x from the box's footprint at x = -1.
    const Vec3 shadow = f.view.pose.WorldToScreen({0, 0, 0});
    const Vec3 open = f.view.pose.WorldToScreen({2, 0, 2});
    const Vec3 boxTop = f.view.pose.WorldToScreen({-1, 1.25f, 0});
    // White floor times the shadow colour; shadows of high casters are lighter, never other hues.
    const Rgb shaded = Pixel(img, static_cast<int>(shadow.x), static_cast<int>(shadow.y));
    EXPECT_EQ(shaded.r, shaded.g);
    EXPECT_LT(shaded.r, 180);
    EXPECT_GE(shaded.r, 128);
    EXPECT_GT(shaded.b, 245);
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(open.x), static_cast<int>(open.y)), {255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(boxTop.x), static_cast<int>(boxTop.y)), {255, 0, 0}));
}

TEST_P(GlRendererTest, OverlappingShadowsDarkenTheFloorOnceAndTheFloorCastsNone) {
    auto floor = Flat({1, 1, 1, 1}, false);
    RenderFrame f = FromAbove({0.5f, 0.5f, 0.5f, 1});
    f.opaque.push_back(Draw(box, floor.get(), {0, -0.05f, 0}, {20, 0.1f, 20}));
    // Two boxes of one height whose shadows overlap around x = 0.1: once darkened is about 0.6
    // of white, twice would be about 0.36.
    f.opaque.push_back(Draw(box, floor.get(), {-1, 1, 2}, Vec3{0.5f}));
    f.opaque.push_back(Draw(box, floor.get(), {-0.8f, 1, 2.2f}, Vec3{0.5f}));
    const Image img = Render(f);
    const Vec3 both = f.view.pose.WorldToScreen({0.1f, 0, 2.1f});
    const Vec3 open = f.view.pose.WorldToScreen({0, 0, -2});
    const Rgb shaded = Pixel(img, static_cast<int>(both.x), static_cast<int>(both.y));
    EXPECT_GT(shaded.r, 128);
    EXPECT_LT(shaded.r, 200);
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(open.x), static_cast<int>(open.y)), {255, 255, 255}));
}

// Where two shadows overlap, the first drawn sets the shade: the casters go in the frame's order
// (its batches near to far), whatever their meshes' places in memory.
TEST_P(GlRendererTest, TheShadowDrawnFirstSetsTheShadeOfAnOverlapByTheFramesOrder) {
    auto white = Flat({1, 1, 1, 1}, false);
    auto other = std::make_shared<const Mesh>(MakeBox());
    for (const bool lowFirst : {true, false}) {
        SCOPED_TRACE(lowFirst ? "the low box nearer" : "the high box nearer");
        RenderFrame f = FromAbove({0.5f, 0.5f, 0.5f, 1});
        MeshDraw floor = Draw(box, white.get(), {0, -0.05f, 0}, {20, 0.1f, 20});
        floor.distance = 10;
        // A low box (a dark shadow, x 0.4 to 1.2 beside it) and a high one (a light shadow, x 0.15
        // to 1.15): they overlap at x = 0.8, where neither box hides the floor from above.
        MeshDraw low = Draw(box, white.get(), {0, 0.4f, 0}, Vec3{0.8f});
        MeshDraw high = Draw(other, white.get(), {-1.6f, 2.25f, 0}, Vec3{0.5f});
        low.distance = lowFirst ? 5 : 6;
        high.distance = lowFirst ? 6 : 5;
        f.opaque = {floor, low, high};
        const Image img = Render(f);
        const Vec3 both = f.view.pose.WorldToScreen({0.8f, 0, 0});
        const int shade = Pixel(img, static_cast<int>(both.x), static_cast<int>(both.y)).r;
        if (lowFirst)
            EXPECT_LT(shade, 170);
        else
            EXPECT_GT(shade, 180);
    }
}

TEST_P(GlRendererTest, StillCastersShareOneShadowDrawAndOffScreenShadowsAreSkipped) {
    auto white = Flat({1, 1, 1, 1}, false);
    auto ball = std::make_shared<const Mesh>(MakeSphere(0.4f, 12, 8));
    auto post = std::make_shared<const Mesh>(MakeCylinder(0.3f, 1.5f, 12));
    RenderFrame f = FromAbove({0.5f, 0.5f, 0.5f, 1});
    f.opaque.push_back(Draw(box, white.get(), {0, -0.05f, 0}, {20, 0.1f, 20}));
    // Three casters of three meshes, and one far outside the view whose shadow is too.
    f.opaque.push_back(Draw(box, white.get(), {-2, 0.5f, 1}, Vec3{0.5f}));
    f.opaque.push_back(Draw(ball, white.get(), {1, 0.6f, -2}));
    f.opaque.push_back(Draw(post, white.get(), {-1, 0.75f, -1}));
    const auto drawsWith = [&](RenderFrame frame, Image* picture) {
        *picture = Render(frame);
        return renderer->Stats().drawCalls;
    };
    RenderFrame far = f;
    auto cone = std::make_shared<const Mesh>(MakeCone(0.3f, 1.5f, 12));
    far.opaque.push_back(Draw(cone, white.get(), {60, 0.75f, 0}));
    constexpr int kSurfaces = 4;  // the floor and the box (one mesh, one material), ball, post, cone
    Image first, again, moved;
    // A first frame: every caster is new, one draw a mesh on screen (box, ball, post).
    EXPECT_EQ(drawsWith(far, &first), kSurfaces + 3);
    // Nothing moved: the three shadows are one draw, and the same picture.
    EXPECT_EQ(drawsWith(far, &again), kSurfaces + 1);
    EXPECT_EQ(first.pixels, again.pixels);
    // One caster moves: it casts on its own, the still ones together.
    RenderFrame step = far;
    step.opaque[2].model = glm::translate(step.opaque[2].model, Vec3{0.2f, 0, 0});
    EXPECT_EQ(drawsWith(step, &moved), kSurfaces + 2);
}

TEST_P(GlRendererTest, ShadowsNeverDarkenTheBackground) {
    // A caster with no floor under it: the plane it would shade shows only the clear colour.
    auto caster = Flat({1, 0, 0, 1});
    RenderFrame f = FromAbove({0.2f, 0.2f, 0.2f, 1});
    f.opaque.push_back(Draw(box, caster.get(), {-1, 1, 0}, Vec3{0.5f}));
    const Image img = Render(f);
    const Vec3 underShadow = f.view.pose.WorldToScreen({0, 0, 0});
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(underShadow.x), static_cast<int>(underShadow.y)), {0, 0, 128}));
}

TEST_P(GlRendererTest, ALineIsARibbonOfItsWidthWithItsGradient) {
    auto unlit = Flat({1, 1, 1, 1}, false);
    RenderFrame f = Frame();
    const std::vector<Vec3> points = {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}};
    const std::vector<ColorKey> gradient = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    RibbonStyle style;
    style.width = 0.5f;
    style.gradient = &gradient;
    BuildRibbon(points, style, f.view.pose.position, f.lineVertices, f.lineIndices);
    f.lines.push_back({unlit.get(), 0, static_cast<uint32_t>(f.lineIndices.size())});
    const Image img = Render(f);
    const Vec3 left = f.view.pose.WorldToScreen({-1.8f, 0, 0});
    const Vec3 right = f.view.pose.WorldToScreen({1.8f, 0, 0});
    const Vec3 centre = f.view.pose.WorldToScreen({0, 0, 0});
    const Vec3 edge = f.view.pose.WorldToScreen({0, 0.2f, 0});
    const Vec3 outside = f.view.pose.WorldToScreen({0, 0.3f, 0});
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(left.x), static_cast<int>(left.y)), {242, 0, 13}, 16));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(right.x), static_cast<int>(right.y)), {13, 0, 242}, 16));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(centre.x), static_cast<int>(centre.y)), {128, 0, 128}, 16));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(edge.x), static_cast<int>(edge.y)), {128, 0, 128}, 16));
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(outside.x), static_cast<int>(outside.y)), {0, 0, 128}));
}

// The frame builder makes every line and text run from the frame's own indices and glyph quads;
// a run past them is misuse, and nothing of it is drawn.
TEST_P(GlRendererTest, LineAndTextRunsPastTheFramesDataAreMisuseAndNotDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the GL driver has threads of its own
    auto unlit = Flat({1, 1, 1, 1}, false);
    RenderFrame lines = Frame();
    RibbonStyle style;
    style.width = 1;
    BuildRibbon({{-2, 0, 0}, {2, 0, 0}}, style, lines.view.pose.position, lines.lineVertices, lines.lineIndices);
    lines.lines.push_back({unlit.get(), 0, static_cast<uint32_t>(lines.lineIndices.size()) + 6});
    RenderFrame texts = Frame();
    for (Vec2 corner : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}})
        texts.textVertices.push_back({Vec3(corner, 0), {0.5f, 0.5f}, {1, 1, 0, 1}});
    texts.texts.push_back({Font::Load(Font::kDefaultPath, log), 0, 2});
    const std::pair<RenderFrame*, const char*> cases[] = {{&lines, "a line draw past the frame's line indices"},
                                                          {&texts, "a text draw past the frame's glyph quads"}};
    for (const auto& [frame, message] : cases) {
        SCOPED_TRACE(message);
        Image img;
        EXPECT_MISUSE(img = Render(*frame), message);
        if (!kMisuseStops) {
            EXPECT_TRUE(Near(Pixel(img, kSize / 2, kSize / 2), {0, 0, 128}));
        }
    }
}

TEST_P(GlRendererTest, ASeeThroughObjectShowsItsSilhouetteThroughAWall) {
    auto wall = Flat({0, 0, 0, 1}, false);
    auto jewel = Flat({0, 1, 0, 1}, false);
    for (bool throughWalls : {false, true}) {
        SCOPED_TRACE(throughWalls);
        RenderFrame f = Frame();
        f.opaque.push_back(Draw(box, wall.get(), {0, 0, -1}, {3, 3, 0.2f}));
        MeshDraw gem = Draw(box, jewel.get(), {0, 0, 1}, Vec3{0.5f});
        gem.throughWalls = throughWalls;
        f.opaque.push_back(gem);
        const Image img = Render(f);
        const Rgb seen = Pixel(img, kSize / 2, kSize / 2);
        if (throughWalls) {
            EXPECT_GT(seen.g, 60);
            EXPECT_LT(seen.g, 200);
        } else {
            EXPECT_TRUE(Near(seen, {0, 0, 0}));
        }
    }
}

TEST_P(GlRendererTest, TransparentSurfacesBlendOverWhatIsBehind) {
    auto back = Flat({1, 0, 0, 1});
    auto glass = std::make_shared<Material>(*Flat({0, 0, 1, 0.5f}));
    glass->transparent = true;
    RenderFrame f = Frame();
    f.opaque.push_back(Draw(box, back.get(), {0, 0, 1}, {2, 2, 0.1f}));
    MeshDraw pane = Draw(box, glass.get(), {0, 0, 0}, {1, 1, 0.1f});
    pane.distance = 5;
    f.transparent.push_back(pane);
    const Image img = Render(f);
    EXPECT_TRUE(Near(Pixel(img, kSize / 2, kSize / 2), {128, 0, 128}));
}

TEST_P(GlRendererTest, ACameraWithARenderTextureDrawsIntoItAndTheTextureCanBeShown) {
    auto red = Flat({1, 0, 0, 1});
    // A multisampled texture is resolved before it is shown.
    for (const int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        auto texture = std::make_shared<RenderTexture>();
        texture->SetSize(64, 64);
        texture->samples = samples;
        RenderFrame f = Frame();
        f.view.target = texture;
        f.view.pose.pixels = {0, 0, 64, 64};
        f.view.clearColor = {0, 1, 0, 1};
        f.opaque.push_back(Draw(box, red.get(), {0, 0, 0}, Vec3{2}));
        f.Sort();
        renderer->BeginScreen(kSize, kSize);
        renderer->Draw(f);
        // Nothing reached the screen yet.
        EXPECT_TRUE(Near(Pixel(renderer->ReadScreen(), kSize / 2, kSize / 2), {0, 0, 0}));
        // Shown on the left half of the screen: green round the edge, red in the middle.
        renderer->DrawScreenRenderTexture({ScreenQuad{{0, 0}, {kSize / 2, kSize}, {0, 1}, {1, 0}, {}}}, texture);
        const Image img = renderer->ReadScreen();
        EXPECT_TRUE(Near(Pixel(img, kSize / 4, kSize / 2), {255, 0, 0}));
        EXPECT_TRUE(Near(Pixel(img, 2, kSize / 2), {0, 255, 0}));
        EXPECT_TRUE(Near(Pixel(img, 3 * kSize / 4, kSize / 2), {0, 0, 0}));
    }
}

TEST_P(GlRendererTest, OnlyAVisibleGlossDrawsTheHighlight) {
    // A grey ball lit from behind the camera: the highlight would sit in its middle.
    auto sphere = std::make_shared<const Mesh>(MakeSphere(1, 32, 24));
    const auto brightest = [&](float gloss) {
        auto m = Flat({0.4f, 0.4f, 0.4f, 1}, true);
        m->gloss = gloss;
        RenderFrame f = Frame();
        f.lighting.lightDirection = Normalized({0.1f, -0.1f, 1});
        f.opaque.push_back(Draw(sphere, m.get(), {0, 0, 0}));
        const Image img = Render(f);
        int most = 0;
        for (int y = kSize / 4; y < 3 * kSize / 4; ++y)
            for (int x = kSize / 4; x < 3 * kSize / 4; ++x) most = std::max(most, Pixel(img, x, y).r);
        return most;
    };
    const int matte = brightest(0);
    // A faint gloss is not worth its per-pixel cost: the same picture as none.
    EXPECT_EQ(brightest(0.3f), matte);
    EXPECT_GT(brightest(0.9f), matte + 40);
}

TEST_P(GlRendererTest, TheEdgeFilterSoftensASlantedEdgeAndLeavesFlatFacesExact) {
    // A red box turned 20 degrees on green: its sides are stair-stepped lines.
    auto red = Flat({1, 0, 0, 1});
    auto texture = std::make_shared<RenderTexture>();
    texture->SetSize(kSize, kSize);
    RenderFrame f = Frame();
    f.view.target = texture;
    f.view.clearColor = {0, 1, 0, 1};
    MeshDraw d = Draw(box, red.get(), {0, 0, 0}, Vec3{2.5f});
    d.model = d.model * glm::mat4_cast(QuatFromEuler({0, 0, 20}));
    f.opaque.push_back(d);
    f.Sort();
    const ScreenQuad whole{{0, 0}, {kSize, kSize}, {0, 1}, {1, 0}, {}};
    Image shown[2];
    for (const bool filtered : {false, true}) {
        renderer->BeginScreen(kSize, kSize);
        renderer->Draw(f);
        renderer->DrawScreenRenderTexture({whole}, texture, true, filtered);
        shown[filtered] = renderer->ReadScreen();
    }
    int changed = 0, between = 0, changedAwayFromEdges = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb a = Pixel(shown[0], x, y), b = Pixel(shown[1], x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            ++changed;
            // A blend of the two colours, not a new one.
            between += b.r > 20 && b.r < 235 && b.g > 20 && b.g < 235 && b.b < 10;
            // Only pixels beside the other colour may move.
            bool nearEdge = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int nx = std::clamp(x + dx, 0, kSize - 1), ny = std::clamp(y + dy, 0, kSize - 1);
                    nearEdge = nearEdge || (Pixel(shown[0], nx, ny).r > 128) != (a.r > 128);
                }
            changedAwayFromEdges += !nearEdge;
        }
    }
    EXPECT_GT(between, 40) << changed;
    EXPECT_EQ(changedAwayFromEdges, 0);
}

TEST_P(GlRendererTest, TextDrawsInkInItsColourWhereItIsLaidOut) {
    auto font = Font::Load(Font::kDefaultPath, log);
    std::vector<GlyphQuad> glyphs;
    font->Layout("IIII", TextAlign::Center, glyphs);
    std::vector<ScreenQuad> quads;
    for (const GlyphQuad& g : glyphs) {
        // 60 px text in the middle of the screen; the atlas's v runs down.
        const Vec2 at{kSize / 2.0f, kSize / 2.0f + 30};
        quads.push_back({at + g.min * 60.f, at + g.max * 60.f, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, {1, 1, 0, 1}});
    }
    renderer->BeginScreen(kSize, kSize);
    renderer->DrawScreenText(quads, font);
    const Image img = renderer->ReadScreen();
    int ink = 0, offInk = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = Pixel(img, x, y);
            const bool yellow = p.r > 200 && p.g > 200 && p.b < 50;
            const bool inBand = y > kSize / 2 - 40 && y < kSize / 2 + 40;
            (inBand ? ink : offInk) += yellow;
        }
    }
    EXPECT_GT(ink, 200);
    EXPECT_EQ(offInk, 0);
}

TEST_P(GlRendererTest, AScreenshotIsAPngOfTheScreen) {
    TempDir dir;
    auto red = Flat({1, 0, 0, 1});
    RenderFrame f = Frame();
    f.opaque.push_back(Draw(box, red.get(), {0, 0, 0}));
    Render(f);
    ASSERT_TRUE(renderer->SaveScreenshot(dir.File("shot.png")));
    const Result<Image> back = LoadImageFile(dir.File("shot.png"));
    ASSERT_TRUE(back) << back.Error().Message();
    EXPECT_EQ(back->pixels, renderer->ReadScreen().pixels);
    EXPECT_FALSE(renderer->SaveScreenshot(dir.File("missing/shot.png")));
}

TEST_P(GlRendererTest, UnsoundMeshesAndMissingTexturesShowMagentaWithAMessage) {
    auto broken = std::make_shared<Mesh>(MakeBox());
    broken->name = "crate";
    broken->indices[4] = 12345;
    auto white = Flat({1, 1, 1, 1});
    auto textured = std::make_shared<Material>(*white);
    textured->texture = "textures/no-such-picture.png";
    RenderFrame f = Frame();
    f.opaque.push_back(Draw(broken, white.get(), {-1, 0, 0}));
    f.opaque.push_back(Draw(box, textured.get(), {1, 0, 0}, Vec3{1.5f}));
    const Image img = Render(f);
    const Vec3 a = f.view.pose.WorldToScreen({-1, 0, -0.5f});
    EXPECT_TRUE(Near(Pixel(img, static_cast<int>(a.x), static_cast<int>(a.y)), {255, 0, 255}));
    // The checker: magenta and black cells.
    const Vec3 b = f.view.pose.WorldToScreen({1, 0, -0.75f});
    int magenta = 0, black = 0;
    for (int dy = -12; dy <= 12; dy += 3) {
        for (int dx = -12; dx <= 12; dx += 3) {
            const Rgb p = Pixel(img, static_cast<int>(b.x) + dx, static_cast<int>(b.y) + dy);
            magenta += Near(p, {255, 0, 255}, 30);
            black += Near(p, {0, 0, 0}, 30);
        }
    }
    EXPECT_GT(magenta, 5);
    EXPECT_GT(black, 5);
    std::string all;
    for (const std::string& line : log.Recent()) all += line + "\n";
    EXPECT_NE(all.find("crate"), std::string::npos) << all;
    EXPECT_NE(all.find("textures/no-such-picture.png"), std::string::npos) << all;
    // Reported once, however often it is drawn.
    const int warnings = log.Warnings();
    Render(f);
    EXPECT_EQ(log.Warnings(), warnings);
}

// The shaders share their Frame block through an #include of a file beside them. An include that
// cannot be met names the file and the fault, and the program falls back to magenta.
TEST_P(GlRendererTest, AShaderIncludeThatCannotBeMetNamesItAndDrawsMagenta) {
    std::string lit, frame;
    ASSERT_TRUE(ReadFileBytes(ShaderFolder() + "/lit.glsl", lit));
    ASSERT_TRUE(ReadFileBytes(ShaderFolder() + "/frame.glsl", frame));
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> write;
        const char* message;  // "": the shaders build
    };
    const auto copyAll = [&](const TempDir& d) {
        for (const char* name : {"line.glsl", "sprite.glsl", "edges.glsl"}) {
            std::string text;
            ASSERT_TRUE(ReadFileBytes(ShaderFolder() + "/" + name, text));
            d.Write(name, text);
        }
    };
    const auto replaced = [&](const std::string& with) {
        std::string text = lit;
        text.replace(text.find("#include \"frame.glsl\""), std::string("#include \"frame.glsl\"").size(), with);
        return text;
    };
    const std::vector<Case> cases = {
        {"the shipped folder", [&](const TempDir& d) { copyAll(d); d.Write("lit.glsl", lit); d.Write("frame.glsl", frame); }, ""},
        {"the included file missing", [&](const TempDir& d) { copyAll(d); d.Write("lit.glsl", lit); },
         "cannot read the included file frame.glsl"},
        {"a path out of the folder", [&](const TempDir& d) { copyAll(d); d.Write("lit.glsl", replaced("#include \"../frame.glsl\"")); },
         "#include of a file in the shader's own folder (not '../frame.glsl')"},
        // A link to a file outside the folder (a secret of the system's) is never read.
        {"a link out of the folder", [&](const TempDir& d) {
             copyAll(d);
             d.Write("lit.glsl", lit);
             std::filesystem::create_symlink("/etc/hostname", d.File("frame.glsl"));
         }, "#include of a file in the shader's own folder ('frame.glsl' leads out of it)"},
        {"a shader that is a link out of the folder", [&](const TempDir& d) {
             copyAll(d);
             d.Write("frame.glsl", frame);
             std::filesystem::create_symlink(ShaderFolder() + "/lit.glsl", d.File("lit.glsl"));
         }, "a file in the shader folder ('lit.glsl' leads out of it)"},
        {"an included file that includes", [&](const TempDir& d) {
             copyAll(d);
             d.Write("lit.glsl", lit);
             d.Write("frame.glsl", "#include \"frame.glsl\"\n");
         }, "an included file (frame.glsl) that includes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.write(dir);
        Log caseLog;
        GlRenderer r(*context, RendererSettings{dir.Path(), std::string(LOOTLINE_SOURCE_DIR) + "/assets", true}, caseLog);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(r.ShadersOk()) << (caseLog.Recent().empty() ? "" : caseLog.Recent().back());
            continue;
        }
        EXPECT_FALSE(r.ShadersOk());
        ASSERT_FALSE(caseLog.Recent().empty());
        EXPECT_NE(caseLog.Recent().front().find("lit.glsl"), std::string::npos) << caseLog.Recent().front();
        EXPECT_NE(caseLog.Recent().front().find(c.message), std::string::npos) << caseLog.Recent().front();
        // Drawn with the stand-in: magenta.
        auto grey = Flat({0.5f, 0.5f, 0.5f, 1});
        RenderFrame f = Frame();
        f.opaque.push_back(Draw(box, grey.get(), {0, 0, 0}));
        f.Sort();
        r.BeginScreen(kSize, kSize);
        r.Draw(f);
        EXPECT_TRUE(Near(Pixel(r.ReadScreen(), kSize / 2, kSize / 2), {255, 0, 255}, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(Flavours, GlRendererTest, ::testing::Values(GlFlavour::Desktop33, GlFlavour::Es30),
                         [](const ::testing::TestParamInfo<GlFlavour>& p) {
                             return p.param == GlFlavour::Es30 ? "Es30" : "Desktop33";
                         });

TEST(GlRendererShaders, AShaderThatFailsNamesItsFileAndDrawsMagenta) {
    TempDir dir;
    for (const char* file : {"line.glsl", "sprite.glsl"}) {
        std::filesystem::copy_file(ShaderFolder() + "/" + file, dir.File(file));
    }
    dir.Write("lit.glsl", "#ifdef VERTEX\nvoid main() { this is not glsl }\n#endif\n");
    Log log;
    auto context = GlContext::CreateHeadless(GlFlavour::Desktop33, log);
    ASSERT_TRUE(context);
    GlRenderer renderer(*context, RendererSettings{dir.Path(), "", true}, log);
    EXPECT_FALSE(renderer.ShadersOk());
    ASSERT_FALSE(log.Recent().empty());
    EXPECT_NE(log.Recent().front().find(dir.File("lit.glsl")), std::string::npos) << log.Recent().front();

    auto blue = Flat({0, 0, 1, 1}, true);
    RenderFrame f = Frame();
    f.opaque.push_back(Draw(std::make_shared<const Mesh>(MakeBox()), blue.get(), {0, 0, 0}));
    f.Sort();
    renderer.BeginScreen(kSize, kSize);
    renderer.Draw(f);
    EXPECT_TRUE(Near(Pixel(renderer.ReadScreen(), kSize / 2, kSize / 2), {255, 0, 255}));
}

TEST(GlRendererShaders, AMissingShaderFolderStillDraws) {
    Log log;
    auto context = GlContext::CreateHeadless(GlFlavour::Es30, log);
    ASSERT_TRUE(context);
    GlRenderer renderer(*context, RendererSettings{"/no/such/folder", "", true}, log);
    EXPECT_FALSE(renderer.ShadersOk());
    EXPECT_NE(log.Recent().front().find("/no/such/folder/lit.glsl"), std::string::npos);
    auto blue = Flat({0, 0, 1, 1});
    RenderFrame f = Frame();
    f.opaque.push_back(Draw(std::make_shared<const Mesh>(MakeBox()), blue.get(), {0, 0, 0}));
    renderer.BeginScreen(kSize, kSize);
    renderer.Draw(f);
    EXPECT_TRUE(Near(Pixel(renderer.ReadScreen(), kSize / 2, kSize / 2), {255, 0, 255}));
}

}  // namespace
}  // namespace lootline
