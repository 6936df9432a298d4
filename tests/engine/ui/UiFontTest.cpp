// A font that cannot be used is reported once per font, at start, whether or not anything draws.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/FrameBuilder.h"
#include "engine/render/Register.h"
#include "engine/render/Text3D.h"
#include "engine/ui/UiFrame.h"
#include "tests/engine/ui/UiFixture.h"

namespace lootline::testing {
namespace {

int LinesNaming(const Log& log, const std::string& what) {
    return static_cast<int>(std::count_if(log.Recent().begin(), log.Recent().end(),
                                          [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}

TEST_F(UiFixture, AFontFaultIsReportedOncePerFontBeforeAnythingDraws) {
    RegisterRenderTypes();
    scene.GetLog().SetEcho(false, false);
    // Three texts share a missing font, two name one outside the assets folder; a 3D text shares
    // the missing one.
    for (const char* font : {"fonts/missing.ttf", "fonts/missing.ttf", "../fonts/x.ttf", "fonts/missing.ttf",
                             "../fonts/x.ttf"}) {
        UiText& t = Element(std::string("text ") + font, {}).AddComponent<UiText>();
        t.text = "Level: 1";
        t.font = font;
    }
    SceneObject& sign = scene.CreateObject("sign");
    Text3D& sign3d = sign.AddComponent<Text3D>();
    sign3d.text = "150";
    sign3d.font = "fonts/missing.ttf";

    // A headless run that never draws: the scene only steps.
    for (int i = 0; i < 3; ++i) scene.Frame(1.0f / 60);
    EXPECT_EQ(LinesNaming(scene.GetLog(), "fonts/missing.ttf"), 1) << ::testing::PrintToString(scene.GetLog().Recent());
    EXPECT_EQ(LinesNaming(scene.GetLog(), "../fonts/x.ttf"), 1) << ::testing::PrintToString(scene.GetLog().Recent());
    EXPECT_EQ(scene.GetLog().Warnings(), 2);

    // Drawing frames afterwards adds nothing, and the texts draw with the built-in font.
    ScreenFrame frame;
    for (int i = 0; i < 3; ++i) BuildUiFrame(scene, frame);
    EXPECT_EQ(scene.GetLog().Warnings(), 2);
    ASSERT_GT(frame.count, 0u);
    EXPECT_TRUE(frame.batches[frame.count - 1].font->IsBuiltIn());
    EXPECT_TRUE(sign3d.LoadedFont()->IsBuiltIn());
}

}  // namespace
}  // namespace lootline::testing
