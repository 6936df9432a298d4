// The canvas scales with the screen; rectangles are placed by anchors, pivot, position and size.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiFixture.h"

namespace lootline::testing {
namespace {

// Checks the path from canvas scale to placed rectangles, and then that drawing, text placement
// and hit testing agree with that geometry. Most tests build elements under the fixture's 1080 x
// 1920 canvas, change the screen size through the scene's input and read the rectangles straight
// away, so layout has to follow the screen without a frame in between. Canvas pixels become screen
// pixels by one scale factor, with y growing upwards from the bottom-left. Where a test also taps,
// the shared journal shows which element was reached.
void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST(CanvasScale, EachRuleScalesTheReferenceToTheScreen) {
    struct Case {
        CanvasScaleMode mode;
        Vec2 screen;
        float scale;
        Vec2 canvasSize;
    };
    // The expected canvas size is the screen divided by the scale. A 1920 x 1080 window fitted
    // inside takes the smaller of 1920/1080 and 1080/1920, 0.5625, which gives 3413.333 x 1920.
    // Matching the width instead gives 1.7778 and leaves only 607.5 of height. With no screen the
    // scale is 0 and the size falls back to the reference.
    const std::vector<Case> cases = {
        // The portrait desktop window: half the reference in both directions.
        {CanvasScaleMode::FitInside, {540, 960}, 0.5f, {1080, 1920}},
        // A taller phone: the width decides; the extra height becomes canvas room.
        {CanvasScaleMode::FitInside, {1080, 2340}, 1.0f, {1080, 2340}},
        // A landscape window: the height decides, so the whole reference layout still fits.
        {CanvasScaleMode::FitInside, {1920, 1080}, 0.5625f, {3413.333f, 1920}},
        {CanvasScaleMode::MatchWidth, {1920, 1080}, 1920.0f / 1080, {1080, 607.5f}},
        {CanvasScaleMode::MatchHeight, {1080, 2340}, 2340.0f / 1920, {886.154f, 1920}},
        // No screen (a minimised window): nothing on screen, and no division by zero.
        {CanvasScaleMode::FitInside, {0, 0}, 0.0f, {1080, 1920}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << EnumTableOf(static_cast<CanvasScaleMode*>(nullptr)).NameOf(static_cast<int32_t>(c.mode))
                                          << " on " << c.screen.x << "x" << c.screen.y);
        // A bare canvas without a scene is enough, because both functions take the screen as an
        // argument. The cases rely on its default reference size being 1080 x 1920.
        Canvas canvas;
        canvas.scaleMode = c.mode;
        EXPECT_NEAR(canvas.ScaleFor(c.screen), c.scale, 1e-5f);
        ExpectNear(canvas.SizeFor(c.screen), c.canvasSize, "canvas size");
    }
}

class UiLayout : public UiFixture {
protected:
    // Element adds a UiRect to what it creates, so the lookup can be dereferenced without a check.
    UiRect& Rect(const std::string& name, Placement p, SceneObject* parent = nullptr) {
        return *Element(name, p, parent).GetComponent<UiRect>();
    }
};

// One layout seen on two screens: the reference-sized phone and the half-sized desktop window.
TEST_F(UiLayout, RectanglesFollowAnchorsPivotAndSizeOnTwoScreens) {
    // The anchor is the canvas's top-right, (1080, 1920). The position moves the pivot to (1060,
    // 1900), and pivot {1, 1} makes that the rectangle's max corner, so it starts at (860, 1800).
    UiRect& corner = Rect("corner", {.position = {-20, -20}, .size = {200, 100}, .anchorMin = {1, 1}, .anchorMax = {1, 1},
                                     .pivot = {1, 1}});
    // The anchor point (540, 960) plus the position gives a centre of (540, 1060), and half the
    // size on either side gives x 340..740 and y 960..1160.
    UiRect& centred = Rect("centred", {.position = {0, 100}, .size = {400, 200}, .anchorMin = {0.5f, 0.5f},
                                       .anchorMax = {0.5f, 0.5f}, .pivot = {0.5f, 0.5f}});
    // Where the anchors span the parent, the size is added to the span: 1080 - 40 = 1040 wide. The
    // middle pivot shares the 40 out evenly, giving x 20..1060. In y the anchors coincide, so 300
    // is the plain height.
    UiRect& banner = Rect("banner", {.position = {0, 0}, .size = {-40, 300}, .anchorMin = {0, 0}, .anchorMax = {1, 0},
                                     .pivot = {0.5f, 0}});
    // Placed from the bottom-left of its parent, not of the canvas: (340, 960) + (10, 10) = (350,
    // 970).
    UiRect& inner = Rect("inner", {.position = {10, 10}, .size = {50, 50}}, &centred.Owner());

    struct Expect {
        UiRect* rect;
        PixelRect screen;
    };
    struct Screen {
        Vec2 size;
        std::vector<Expect> rects;
    };
    const std::vector<Screen> screens = {
        {{1080, 1920},
         {{&corner, {{860, 1800}, {1060, 1900}}},
          {&centred, {{340, 960}, {740, 1160}}},
          {&banner, {{20, 0}, {1060, 300}}},
          {&inner, {{350, 970}, {400, 1020}}}}},
        {{540, 960},
         {{&corner, {{430, 900}, {530, 950}}},
          {&centred, {{170, 480}, {370, 580}}},
          {&banner, {{10, 0}, {530, 150}}},
          {&inner, {{175, 485}, {200, 510}}}}},
    };
    // Both screens have the reference's 9:16 shape, so width / 1080 is the canvas scale and the
    // canvas rectangle stays the same. A screen of another shape would break the scaled comparison
    // at the end of the loop.
    for (const Screen& s : screens) {
        scene.Input().SetScreenSize(static_cast<int>(s.size.x), static_cast<int>(s.size.y));
        for (const Expect& e : s.rects) {
            SCOPED_TRACE(e.rect->OwnerName() + " on " + std::to_string(static_cast<int>(s.size.x)));
            const PixelRect r = e.rect->ScreenRect();
            ExpectNear(r.min, e.screen.min, "min");
            ExpectNear(r.max, e.screen.max, "max");
            // The canvas rectangle does not change with the screen.
            ExpectNear(e.rect->CanvasRect().min * (s.size.x / 1080.0f), r.min, "canvas min scaled");
        }
    }
}

TEST_F(UiLayout, WidthAndCentreAreInScreenPixels) {
    // A touch surface over the whole width: a drag across the screen must equal its width.
    UiRect& surface = Rect("surface", {.size = {0, 0}, .anchorMin = {0, 0}, .anchorMax = {1, 1}});
    scene.Input().SetScreenSize(540, 960);
    EXPECT_FLOAT_EQ(surface.Width(), 540);
    EXPECT_FLOAT_EQ(surface.Height(), 960);
    ExpectNear(surface.ScreenCenter(), {270, 480}, "centre");
    scene.Input().SetScreenSize(1080, 2340);
    EXPECT_FLOAT_EQ(surface.Width(), 1080);
    ExpectNear(surface.ScreenCenter(), {540, 1170}, "centre on a tall phone");
}

TEST_F(UiLayout, ThePositionOnScreenIsThePivotsPoint) {
    // Pivot {0, 1} is the top-left corner, so the rectangle hangs below its position: x 100..180,
    // y 160..200 in canvas pixels. At scale 0.5 the pivot lands on (50, 100) and the centre (140,
    // 180) on (70, 90).
    UiRect& place = Rect("place", {.position = {100, 200}, .size = {80, 40}, .pivot = {0, 1}});
    scene.Input().SetScreenSize(540, 960);
    ExpectNear(place.ScreenPosition(), {50, 100}, "pivot point");
    ExpectNear(place.ScreenCenter(), {70, 90}, "centre");
}

TEST_F(UiLayout, GroupsWithoutARectanglePassTheirParentsRectangleOn) {
    UiRect& panel = Rect("panel", {.position = {100, 100}, .size = {400, 400}});
    // The group has no UiRect, so the stretched child has to resolve its anchors against the panel
    // further up, whose rectangle is (100, 100) to (500, 500).
    SceneObject& group = scene.CreateObject("group", &panel.Owner().Xform());
    UiRect& fill = Rect("fill", {.size = {0, 0}, .anchorMin = {0, 0}, .anchorMax = {1, 1}}, &group);
    EXPECT_EQ(fill.CanvasRect(), (PixelRect{{100, 100}, {500, 500}}));
}

TEST_F(UiLayout, AMarginWiderThanTheParentLeavesAnEmptyRectangleNotAnInvertedOne) {
    UiRect& panel = Rect("panel", {.position = {100, 100}, .size = {200, 200}});
    // The width would be 200 - 300 = -100 and is held at 0, while the height is 200 - 40 = 160.
    // The pivot lies at x = 100 + 0.5 * 200 = 200.
    UiRect& inset = Rect("inset", {.size = {-300, -40}, .anchorMin = {0, 0}, .anchorMax = {1, 1}, .pivot = {0.5f, 0.5f}},
                         &panel.Owner());
    const PixelRect r = inset.CanvasRect();
    EXPECT_FLOAT_EQ(r.Width(), 0);
    EXPECT_FLOAT_EQ(r.Height(), 160);
    EXPECT_FLOAT_EQ(r.min.x, 200);  // collapsed onto the pivot
    // The tap falls exactly on the collapsed rectangle's x. The inset is the topmost element, yet
    // a rectangle without area must not catch the pointer, so the panel gets both notifications.
    Tap({200, 200});
    EXPECT_THAT(Journal(), ::testing::ElementsAre("panel.press at 200,200", "panel.release at 200,200"));
}

TEST_F(UiLayout, ARectangleWithoutACanvasIsNotLaidOutNorHit) {
    // Built by hand because Element falls back to the fixture's canvas when it is given no parent.
    SceneObject& loose = scene.CreateObject("loose");
    UiRect& r = loose.AddComponent<UiRect>();
    loose.AddComponent<UiImage>();
    loose.AddComponent<Probe>();
    EXPECT_EQ(r.FindCanvas(), nullptr);
    EXPECT_EQ(r.ScreenRect(), PixelRect{});
    Tap({50, 50});
    EXPECT_TRUE(Journal().empty());
}

TEST_F(UiLayout, ANestedCanvasCoversTheWholeScreenAgain) {
    UiRect& panel = Rect("panel", {.position = {100, 100}, .size = {200, 200}});
    SceneObject& overlay = scene.CreateObject("overlay", &panel.Owner().Xform());
    // Children of this object are laid out against its own canvas, so the panel's 200 x 200 area
    // plays no part. On 540 x 1200 the scale is 0.5 and the canvas 1080 x 2400, which maps back to
    // the full screen.
    overlay.AddComponent<Canvas>().scaleMode = CanvasScaleMode::MatchWidth;
    UiRect& full = Rect("full", {.size = {0, 0}, .anchorMin = {0, 0}, .anchorMax = {1, 1}}, &overlay);
    scene.Input().SetScreenSize(540, 1200);
    EXPECT_EQ(full.ScreenRect(), (PixelRect{{0, 0}, {540, 1200}}));
}

TEST_F(UiLayout, ScriptsFindAnElementsCentreByName) {
    scene.Input().SetScreenSize(540, 960);
    Rect("retry", {.position = {200, 400}, .size = {100, 50}});
    SceneObject& hidden = Element("hidden", {.position = {0, 0}});
    hidden.SetActive(false);
    Vec2 at{-1};
    ASSERT_TRUE(FindUiElementCenter(scene, "retry", at));
    // The rectangle spans 200..300 by 400..450 in canvas pixels, so its centre (250, 425) at scale
    // 0.5 is (125, 212.5).
    ExpectNear(at, {125, 212.5f}, "centre");
    EXPECT_FALSE(FindUiElementCenter(scene, "hidden", at));
    EXPECT_FALSE(FindUiElementCenter(scene, "nobody", at));
    // Pressing there reaches the element.
    Tap(FindUiElementCenter(scene, "retry", at) ? at : Vec2{-1});
    // Probe cuts coordinates down to whole numbers, so 212.5 is written as 212.
    EXPECT_EQ(Journal().front(), "retry.press at 125,212");
}

// Canvases are sorted by their order first, whatever their creation order. Within a canvas a
// parent comes before its children and earlier siblings before later ones, and an object's image
// comes before its own text.
TEST_F(UiLayout, TheDrawListRunsBackToFrontWithImagesUnderTheirText) {
    SceneObject& panel = Element("panel", {.size = {500, 500}});
    UiText& label = panel.AddComponent<UiText>();
    SceneObject& child = Element("child", {.size = {100, 100}}, &panel);
    SceneObject& off = Element("off", {.size = {100, 100}});
    off.GetComponent<UiImage>()->SetEnabled(false);
    UiImage& clear = *Element("clear", {.size = {100, 100}}).GetComponent<UiImage>();
    clear.color.a = 0;  // invisible, but still drawn (and hit)
    SceneObject& top = scene.CreateObject("TopCanvas");
    top.AddComponent<Canvas>().order = 1;
    SceneObject& overlay = Element("overlay", {.size = {100, 100}}, &top);
    // A later canvas of a lower order goes under everything above.
    SceneObject& bottom = scene.CreateObject("BottomCanvas");
    bottom.AddComponent<Canvas>().order = -1;
    SceneObject& under = Element("under", {.size = {100, 100}}, &bottom);

    std::vector<UiDrawItem> items;
    CollectUiDrawList(scene, items);
    std::vector<std::string> order;
    // Exactly one of image and text is expected to be set in an item, so the null test decides
    // both the owner and the suffix.
    for (const UiDrawItem& i : items)
        order.push_back((i.image ? i.image->OwnerName() : i.text->OwnerName()) + (i.image ? "/image" : "/text"));
    EXPECT_THAT(order, ::testing::ElementsAre("under/image", "panel/image", "panel/text", "child/image", "clear/image",
                                              "overlay/image"));
    EXPECT_EQ(items[2].text, &label);
    (void)child;
    (void)overlay;
    (void)under;
}

TEST_F(UiLayout, TextIsPlacedInsideItsRectangleByItsAlignment) {
    scene.Input().SetScreenSize(540, 960);  // scale 0.5
    SceneObject& o = Element("label", {.position = {100, 100}, .size = {600, 200}});
    UiText& text = o.AddComponent<UiText>();
    text.text = "Level: 1\nof 12";
    text.fontSize = 40;  // 20 screen px
    const std::shared_ptr<const Font> font = Font::BuiltIn();
    const PixelRect box = o.GetComponent<UiRect>()->ScreenRect();
    // The origins in the table are worked out from this box, so the test stops here if it is
    // wrong. The canvas rectangle is (100, 100) to (700, 300), halved by the scale.
    ASSERT_EQ(box, (PixelRect{{50, 50}, {350, 150}}));
    // The font measures in units of the font size, so 40 canvas pixels at scale 0.5 means a factor
    // of 20.
    const float blockHeight = font->Measure(text.text).y * 20;

    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        Vec2 origin;  // where the font's (0, 0), the top of the first line at its alignment x, lands
    };
    // The y axis points up while lines run down from the origin. Top alignment therefore starts at
    // the box's max y, 150, and bottom alignment starts one block height above its min y, 50.
    const std::vector<Case> cases = {
        {HorizontalAlign::Left, VerticalAlign::Top, {50, 150}},
        {HorizontalAlign::Center, VerticalAlign::Middle, {200, 100 + blockHeight / 2}},
        {HorizontalAlign::Right, VerticalAlign::Bottom, {350, 50 + blockHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        text.horizontalAlign = c.h;
        text.verticalAlign = c.v;
        std::vector<GlyphQuad> quads, em;
        text.LayoutIn(*font, box, 0.5f, quads);
        // The same text laid out at unit size gives the reference quads. Each placed glyph must be
        // its reference times 20 plus the origin, with the texture coordinates untouched.
        font->Layout(text.text, text.LineAlign(), em);
        ASSERT_EQ(quads.size(), em.size());
        ASSERT_FALSE(quads.empty());
        for (size_t i = 0; i < quads.size(); ++i) {
            ExpectNear(quads[i].min, c.origin + em[i].min * 20.0f, "glyph min");
            ExpectNear(quads[i].max, c.origin + em[i].max * 20.0f, "glyph max");
            EXPECT_EQ(quads[i].uvMin, em[i].uvMin);
        }
    }
}

// Runs `work` on a thread with a small stack (256 KB): a walk that took a stack frame per level
// of a deep tree would not fit in it.
void OnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing so that it converts to the plain function pointer pthread_create
    // takes; the work travels through the void pointer and is cast back to const.
    auto run = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    // Waiting here keeps `work` and whatever it captured by reference alive while the thread runs,
    // and makes its results readable by the caller afterwards.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Laying out, drawing and hit testing walk the tree without recursion: a chain of thousands of
// nested rectangles, each a little inside its parent, is placed all the way down.
TEST_F(UiLayout, AThousandsDeepTreeIsLaidOutDrawnAndHit) {
    const int depth = 5000;
    SceneObject* at = &canvas;
    for (int i = 0; i < depth; ++i) {
        SceneObject& o = scene.CreateObject("level", &at->Xform());
        UiRect& r = o.AddComponent<UiRect>();
        r.anchorMin = Vec2(0);
        r.anchorMax = Vec2(1);
        r.size = Vec2(-0.2f);  // 0.1 px in on every side
        at = &o;
    }
    // Only the innermost object has an image, so the draw list must hold one item and the hit can
    // be no other object.
    UiImage& image = at->AddComponent<UiImage>();
    PixelRect deepest;
    std::vector<UiDrawItem> items;
    SceneObject* hit = nullptr;
    // The tree is built on the test's own thread; just the three walks under test run on the small
    // stack.
    OnSmallStack([&] {
        deepest = at->GetComponent<UiRect>()->ScreenRect();
        CollectUiDrawList(scene, items);
        hit = scene.Service<UiSystem>().HitTest({540, 960});
    });
    // 5000 levels of 0.1 px come to 500, so the innermost rectangle still spans about x 500..580
    // and y 500..1420 and contains the screen centre used for the hit. The tolerance of 1 allows
    // for rounding that adds up over the levels.
    const float inset = 0.1f * depth;
    EXPECT_NEAR(deepest.min.x, inset, 1);
    EXPECT_NEAR(deepest.max.y, 1920 - inset, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image, &image);
    EXPECT_EQ(hit, at);
}

}  // namespace
}  // namespace lootline::testing
