// The example main scene of assets/flow, loaded as the game loads it, played through a loss, a
// retry, a win and the next level with its own screens' buttons.
#include <gmock/gmock.h>

#include <cstdlib>

#include "FlowFixture.h"
#include "engine/assets/Assets.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/ui/UiButton.h"
#include "game/Register.h"
#include "game/look/LevelViewItem.h"
#include "game/look/LevelViewSettings.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;

// Loads the main scene template from the assets, spawns it into the fixture's scene and plays it
// by calling Manager's static events and clicking the buttons found in it. Results are read back
// from the trace, the log, the store and the texts and materials on show. A failed load in the
// constructor is only recorded, leaving nothing spawned, so each test asserts main before its
// first frame.
class ExampleScene : public FlowTest {
protected:
    ExampleScene() {
        RegisterEngineAndGameTypes();
        // Only an unset variable falls back to the source tree's assets; one that is set but empty
        // is used as it stands.
        const char* assets = std::getenv("LOOTLINE_ASSETS");
        db = std::make_unique<AssetDatabase>(assets ? assets : LOOTLINE_SOURCE_DIR "/assets");
        LoadError error;
        main = Loaded(db->LoadTemplate("flow/main.json"), error);
        EXPECT_TRUE(main) << error.Message();
        if (main) scene->SpawnAll(*main);
    }
    SceneObject& Find(const std::string& name) {
        SceneObject* o = scene->FindObject(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // After a level change the old pieces can still be listed while their root waits to be
    // destroyed, so those are passed over and the first remaining floor answers. With no such
    // floor the name is empty.
    std::string FloorMaterial() {
        for (LevelViewItem* item : scene->FindAll<LevelViewItem>())
            if (item->GetViewItemType() == ViewItemType::Floor && !item->Owner().Xform().Root().Owner().DestroyPending())
                return item->meshRenderer->GetMaterial()->name;
        return "";
    }
    std::string Text(const std::string& object) { return Find(object).GetComponent<UiText>()->Text(); }

    std::unique_ptr<AssetDatabase> db;
    std::shared_ptr<Template> main;
};

TEST_F(ExampleScene, StartsWithTheStartUpReportsThenTheFirstRound) {
    ASSERT_TRUE(main);
    Frame();
    EXPECT_THAT(Events({"OnGameStarted", "level", "levelText", "GameStart"}),
                ElementsAre("OnGameStarted", "level", "OnGameStarted", "levelText", "GameStart"));
    const auto started = Lines("OnGameStarted");
    EXPECT_EQ(started[0]["level"], 1);  // the stand-alone hook
    EXPECT_EQ(started[1]["level"], 0);  // the manager, the index from 0
    // The text counts from 1: index 0 reads "Level: 1", and the stored index 1 later reads "Level:
    // 2".
    EXPECT_EQ(Text("LevelText"), "Level: 1");
    EXPECT_EQ(LogCount("Start"), 1);
    EXPECT_EQ(LogCount("StartRound"), 1);
    EXPECT_EQ(scene->GetLog().Warnings(), 0);
    EXPECT_EQ(FloorMaterial(), "floor-stone");
    EXPECT_EQ(scene->Service<SceneLighting>().AmbientSky(), (Color{0.7f, 0.74f, 0.86f, 1}));
}

TEST_F(ExampleScene, ScreensCarryTheRoundsFromALossToTheNextLevel) {
    ASSERT_TRUE(main);
    Frame();
    // The test sends the camera's and the arrow's reports itself, so no frames are spent waiting
    // for their moves.
    Manager::CameraAnimStartComplete();
    EXPECT_TRUE(Find("StartScreen").ActiveSelf());
    Manager::StartHide();
    EXPECT_FALSE(Find("StartScreen").ActiveSelf());

    Manager::GameOver();
    Manager::CameraHasBringCloserGameOver();
    ASSERT_TRUE(Find("GameOverScreen").ActiveSelf());
    Find("RetryButton").GetComponent<UiButton>()->Click();
    Frame();
    EXPECT_FALSE(Find("GameOverScreen").ActiveSelf());
    EXPECT_EQ(Text("LevelText"), "Level: 1");
    // A loss writes no index, so the retry plays the same level.
    EXPECT_FALSE(store.HasKey("LevelIndex"));

    Manager::FinishRound();
    // The win stores the next index at once, before the finish screen appears or its button is
    // clicked.
    EXPECT_EQ(store.GetInt("LevelIndex", 0), 1);
    Manager::ArrowHasUp();
    ASSERT_TRUE(Find("FinishScreen").ActiveSelf());
    Find("NextButton").GetComponent<UiButton>()->Click();
    Frame();
    EXPECT_FALSE(Find("FinishScreen").ActiveSelf());
    EXPECT_EQ(Text("LevelText"), "Level: 2");
    EXPECT_EQ(FloorMaterial(), "floor-parquet");
    EXPECT_EQ(scene->FindAll<LevelViewSettings>().size(), 1u);  // the first level is gone
    const auto pieces = scene->FindAll<LevelViewItem>();
    for (LevelViewItem* item : pieces) {
        if (item->GetViewItemType() != ViewItemType::Flower1) continue;
        const auto& slots = item->meshRenderer->Materials();
        // Stops the test here on another slot count, keeping the reads of slots 2 and 0 in range.
        ASSERT_EQ(slots.size(), 4u);
        EXPECT_EQ(slots[2]->name, "flower-pot");
        EXPECT_EQ(slots[0]->name, "leaf");  // the level's look leaves the other slots as they are
    }
    EXPECT_EQ(Manager::StartRoundClicked(), true);
}

TEST_F(ExampleScene, QuitReportsAFinishedLevel) {
    ASSERT_TRUE(main);
    Frame();
    // The key press takes effect in the next frame, which raises the quit request; the test then
    // sends the quit notice itself.
    scene->Input().PressKey(kKeyEscape);
    Frame();
    ASSERT_TRUE(Application::Get().QuitRequested());
    scene->NotifyQuit();
    const auto finished = Lines("OnGameFinished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]["levelComplete"], true);
    EXPECT_EQ(LogCount("Finish"), 1);
}

}  // namespace
}  // namespace lootline::test
