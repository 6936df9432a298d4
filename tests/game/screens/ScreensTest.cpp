// The game's screens (assets/game/ui/screens.json) in the small scene that places them
// (game/ui/preview.json): the hint of each steering style, the loot counter where the money flies,
// the game-over and finish screens with their controls, and the layout at small, large and
// landscape window sizes.
#include <gmock/gmock.h>

#include <cstdlib>

#include "engine/assets/Assets.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/loot/JewelManager.h"
#include "game/settings/PlayerSettings.h"
#include "tests/game/flow/FlowFixture.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

class Screens : public FlowTest {
protected:
    Screens() {
        RegisterEngineAndGameTypes();
        const char* assets = std::getenv("LOOTLINE_ASSETS");
        db = std::make_unique<AssetDatabase>(assets ? assets : LOOTLINE_SOURCE_DIR "/assets");
        LoadError error;
        preview = Loaded(db->LoadTemplate("game/ui/preview.json"), error);
        EXPECT_TRUE(preview) << error.Message();
    }
    // The scene with the hand steered in `style`, after its first frame.
    bool Start(InputType style = InputType::Runner, int width = 540, int height = 960) {
        if (!preview) return false;
        scene->Input().SetScreenSize(width, height);
        scene->SpawnAll(*preview);
        if (HandController* hand = scene->FindFirst<HandController>(true)) hand->inputType = style;
        Frame();
        return true;
    }
    SceneObject& Find(const std::string& name) {
        SceneObject* o = scene->FindObject(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    std::string Text(const std::string& object) { return Find(object).GetComponent<UiText>()->Text(); }
    PixelRect Rect(const std::string& object) { return Find(object).GetComponent<UiRect>()->ScreenRect(); }
    // A press and a release at the element's centre, a frame each, as a finger or the mouse.
    void Tap(const std::string& object) {
        Vec2 at;
        ASSERT_TRUE(FindUiElementCenter(*scene, object, at)) << object;
        scene->Input().PointerDown(at);
        Frame();
        scene->Input().PointerUp();
        Frame();
    }

    std::unique_ptr<AssetDatabase> db;
    std::shared_ptr<Template> preview;
};

TEST_F(Screens, EachSteeringStyleShowsItsOwnHint) {
    struct Case {
        InputType style;
        const char* hint;
    };
    const Case cases[] = {
        {InputType::Standart, "Hold to move, drag sideways to turn"},
        {InputType::Runner, "Drag left and right to steer"},
        {InputType::LerpRunner, "Slide left and right to steer"},
        {InputType::Rotater, "Swipe left or right to turn a corner"},
    };
    for (const Case& c : cases) {
        scene = std::make_unique<Scene>();
        scene->SetStore(&store);
        ASSERT_TRUE(Start(c.style));
        EXPECT_EQ(Text("Hint"), c.hint);
    }
}

TEST_F(Screens, TheLootCounterStandsWhereTheMoneyFliesAndCountsTheRoundsJewels) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Text("LootText"), "0");
    // The collection point the jewels fly to lies inside the counter's badge.
    const Vec2 place = Find("CollectionPoint").GetComponent<UiRect>()->ScreenPosition();
    EXPECT_TRUE(Rect("LootBadge").Contains(place));
    JewelManager::AddJewel(JewelType::money, Vec3(0), nullptr);
    JewelManager::AddJewel(JewelType::clock, Vec3(0), nullptr);
    Frame();
    EXPECT_EQ(Text("LootText"), "2");
    Manager::GameOver();
    Manager::CameraHasBringCloserGameOver();
    Tap("RetryButton");
    EXPECT_EQ(Text("LootText"), "0");  // a new round, a new count
}

TEST_F(Screens, RetryAndNextButtonsCarryTheRoundsOnAndTheFinishShowsTheLoot) {
    ASSERT_TRUE(Start());
    Manager::CameraAnimStartComplete();
    EXPECT_TRUE(Find("StartScreen").ActiveSelf());
    Manager::StartHide();
    EXPECT_FALSE(Find("StartScreen").ActiveSelf());

    Manager::GameOver();
    Manager::CameraHasBringCloserGameOver();
    ASSERT_TRUE(Find("GameOverScreen").ActiveSelf());
    Tap("RetryButton");
    EXPECT_FALSE(Find("GameOverScreen").ActiveSelf());
    EXPECT_EQ(Text("LevelText"), "Level: 1");
    EXPECT_EQ(Lines("GameStart").size(), 2u);

    JewelManager::AddJewel(JewelType::brilliant, Vec3(0), nullptr);
    Manager::FinishRound();
    Manager::ArrowHasUp();
    ASSERT_TRUE(Find("FinishScreen").ActiveSelf());
    EXPECT_EQ(Text("LootValue"), "Loot: 0");  // no arrow has risen in this test
    EXPECT_EQ(Text("JewelsTaken"), "Jewels taken: 1");
    Tap("NextButton");
    EXPECT_FALSE(Find("FinishScreen").ActiveSelf());
    EXPECT_EQ(Text("LevelText"), "Level: 2");
}

// The finish says it can be skipped once it has run a second, and stops saying so when the
// finish screen opens or a tap skips it.
TEST_F(Screens, TheFinishOffersTheSkipAfterASecond) {
    ASSERT_TRUE(Start());
    Manager::CameraAnimStartComplete();
    Manager::StartHide();
    SceneObject& hint = Find("SkipHint");
    EXPECT_FALSE(hint.ActiveSelf());
    Manager::FinishRound();
    for (int i = 0; i < 110; ++i) Frame();
    EXPECT_FALSE(hint.ActiveSelf()) << "before a second";
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_TRUE(hint.ActiveSelf()) << "after a second";
    Manager::ArrowHasUp();
    Frame();
    EXPECT_FALSE(hint.ActiveSelf()) << "on the finish screen";

    Tap("NextButton");
    Manager::CameraAnimStartComplete();
    Manager::StartHide();
    Manager::FinishRound();
    for (int i = 0; i < 130; ++i) Frame();
    ASSERT_TRUE(hint.ActiveSelf());
    Tap("SkipHint");
    EXPECT_FALSE(hint.ActiveSelf()) << "after the tap";
}

// The settings screen names each style as a player reads it, with its line of description, while a
// tap on its button still chooses the style by its identifier (what the store keeps).
TEST_F(Screens, TheSteeringButtonsShowThePlayersNamesAndChooseByIdentifier) {
    struct Case {
        const char* button;
        const char* label;
        const char* description;
        InputType style;
    };
    const Case cases[] = {
        {"StandartButton", "Hold and turn", "Moves while you hold; drag to turn", InputType::Standart},
        {"RunnerButton", "Runner", "Runs by itself; drag to slide", InputType::Runner},
        {"LerpRunnerButton", "Smooth runner", "Runs by itself; slides further, smoothly", InputType::LerpRunner},
        {"RotaterButton", "Quarter turns", "Runs by itself; swipe to turn a corner", InputType::Rotater},
    };
    ASSERT_TRUE(Start());
    Manager::CameraAnimStartComplete();
    Tap("SettingsButton");
    ASSERT_TRUE(Find("SettingsScreen").ActiveSelf());
    for (const Case& c : cases) {
        const std::vector<UiText*> texts = Find(c.button).GetComponentsInChildren<UiText>(true);
        ASSERT_EQ(texts.size(), 2u) << c.button;
        EXPECT_EQ(texts[0]->Text(), c.label);
        EXPECT_EQ(texts[1]->Text(), c.description);
        // Both lines fit inside the button on this 540-wide window (about 0.55 em a character).
        const float width = Rect(c.button).Width();
        EXPECT_LT(0.55f * 23 * 0.5f * static_cast<float>(std::string(c.label).size()), width) << c.label;
        EXPECT_LT(0.55f * 15.5f * static_cast<float>(std::string(c.description).size()), width) << c.description;
        Tap(c.button);
        EXPECT_EQ(PlayerSettings::Style(*scene), c.style) << c.button;
    }
    // A button for every row of the table, each inside the buttons' group (above the reset) and
    // clear of the one before.
    const PixelRect group = Rect("StyleButtons");
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const std::string name = std::string(SteeringStyles()[i].name) + "Button";
        const PixelRect r = Rect(name);
        EXPECT_TRUE(r.min.x >= group.min.x - 0.5f && r.max.x <= group.max.x + 0.5f && r.min.y >= group.min.y - 0.5f &&
                    r.max.y <= group.max.y + 0.5f)
            << name;
        if (i == 0) continue;
        const PixelRect before = Rect(std::string(SteeringStyles()[i - 1].name) + "Button");
        EXPECT_TRUE(r.max.y <= before.min.y + 0.5f || r.min.y >= before.max.y - 0.5f) << name << " overlaps the one before";
    }
}

// On a small and a large portrait window and a landscape one, every part is on screen, the
// buttons and badges keep their proportions of the screen and nothing overlaps what it must not.
TEST_F(Screens, TheLayoutScalesWithTheWindow) {
    struct Size {
        int width, height;
        float scale;  // canvas to screen pixels (FitInside on 1080 x 1920)
    };
    const Size sizes[] = {{540, 960, 0.5f}, {1080, 1920, 1.0f}, {1920, 1080, 0.5625f}, {360, 800, 1.0f / 3}};
    for (const Size& s : sizes) {
        scene = std::make_unique<Scene>();
        scene->SetStore(&store);
        ASSERT_TRUE(Start(InputType::Runner, s.width, s.height));
        Manager::CameraAnimStartComplete();
        Manager::GameOver();
        Manager::CameraHasBringCloserGameOver();
        Find("FinishScreen").SetActive(true);
        Frame();
        const PixelRect screen{Vec2(0), Vec2(static_cast<float>(s.width), static_cast<float>(s.height))};
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        for (const char* part : {"LevelBadge", "LootBadge", "StartScreen", "RetryButton", "NextButton", "CaughtBanner", "FinishBanner"}) {
            const PixelRect r = Rect(part);
            EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= screen.max.x && r.max.y <= screen.max.y)
                << part << " at " << size;
        }
        EXPECT_NEAR(Rect("RetryButton").Height(), 190 * s.scale, 0.5f) << size;
        EXPECT_NEAR(Rect("LootBadge").Width(), 270 * s.scale, 0.5f) << size;
        // The two badges of the top edge do not meet.
        EXPECT_LT(Rect("LevelBadge").max.x, Rect("LootBadge").min.x) << size;
    }
}

}  // namespace
}  // namespace lootline::test
