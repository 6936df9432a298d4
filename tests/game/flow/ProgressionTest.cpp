// The level catalogue, the stored level index and the level object across rounds.
#include <gmock/gmock.h>

#include <climits>

#include "FlowFixture.h"
#include "game/arm/HandController.h"
#include "game/playfield/WallController.h"

namespace lootline::test {
namespace {

using ::testing::ElementsAre;

// ---- the wrap-round lookup ----

TEST(LevelDataLookup, WrapsTheIndexRoundTheList) {
    const auto data = MakeCatalogue(8);
    // The position is the index modulo the list's length of 8: 13 gives 5, and INT32_MAX,
    // 2147483647, gives 7. The lookup must return the very template stored at that position.
    const struct {
        int32_t index;
        int32_t position;
    } cases[] = {{0, 0}, {7, 7}, {8, 0}, {13, 5}, {INT32_MAX, INT32_MAX % 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(data->PositionOf(c.index), c.position) << c.index;
        EXPECT_EQ(data->GetCurrentPath(c.index), data->Levels()[static_cast<size_t>(c.position)].currentPath) << c.index;
    }
}

TEST(LevelDataLookup, GivesNoneRatherThanAPlaceOutsideTheList) {
    // An empty list has no length to divide by, so it needs its own answer: no template, and -1
    // for the position. A negative index needs one too, since in C++ -1 % 3 is -1, which is no
    // place in the list.
    EXPECT_EQ(LevelData().GetCurrentPath(0), nullptr);
    EXPECT_EQ(LevelData().PositionOf(3), -1);
    EXPECT_EQ(MakeCatalogue(3)->GetCurrentPath(-1), nullptr);
}

// ---- the level shown and the level played ----

struct LevelCase {
    const char* name;
    // When false, the key is left out of the store and storedIndex is not used, which stands for a
    // first run.
    bool stored;
    int storedIndex;
    int templates;
    const char* text;
    int position;
};

// Joins the scene fixture with a LevelCase, so every case starts from its own empty store and its
// own scene.
class LevelShown : public FlowTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelShown, TextCountsOnWhileTheLookupWraps) {
    const LevelCase& c = GetParam();
    // The index has to be in the store before the first frame, because that frame picks and
    // creates the level.
    if (c.stored) store.SetInt("LevelIndex", c.storedIndex);
    AddManager(c.templates);
    Frame();
    EXPECT_EQ(viewer->Text(), c.text);
    ASSERT_NE(LevelObject(), nullptr);
    EXPECT_EQ(LevelObject()->Name(), "Level" + std::to_string(c.position));
    const auto levels = Lines("level");
    // One line means that the level was created once in the frame. Its position is the wrapped
    // one, while the text above shows the unwrapped count.
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]["position"], c.position);
    EXPECT_EQ(levels[0]["template"], "levels/level" + std::to_string(c.position) + ".json");
}

// The text is the stored index plus one and the position is the index modulo 3: a stored 7 shows
// "Level: 8" and plays template 1. For INT32_MAX the text is 2147483648, which does not fit in 32
// signed bits, so the addition needs a wider type; its position is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelShown,
    ::testing::Values(LevelCase{"FirstRun", false, 0, 3, "Level: 1", 0},
                      LevelCase{"SevenOfThree", true, 7, 3, "Level: 8", 1},
                      LevelCase{"TwentyFourOfThree", true, 24, 3, "Level: 25", 0},
                      LevelCase{"Largest", true, INT32_MAX, 3, "Level: 2147483648", INT32_MAX % 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, FirstRunReadsZeroAndWritesNothing) {
    AddManager();
    Frame();
    // The missing key reads as index 0, shown as number 1, and that default is not written back.
    // The key first appears when a round is won.
    EXPECT_EQ(Lines("level")[0]["number"], 1);
    EXPECT_FALSE(store.HasKey("LevelIndex"));
    EXPECT_TRUE(Lines("store").empty());
}

// ---- wins, losses and restarts ----

TEST_F(FlowTest, TwoWinsInARowStoreOneThenTwo) {
    Manager& m = AddManager();
    Frame();
    Manager::FinishRound();
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(store.GetInt("LevelIndex", -1), 1);
    m.NextRound();
    Frame();
    Manager::FinishRound();
    EXPECT_EQ(store.GetInt("LevelIndex", -1), 2);
    // The capture covers the whole test, so two lines mean one write for each win and none from
    // the round starts between them.
    const auto writes = Lines("store");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]["key"], "LevelIndex");
    EXPECT_EQ(writes[0]["value"], 1);
    EXPECT_EQ(writes[1]["value"], 2);
    m.NextRound();
    // No frame runs after NextRound here, so the text must be up to date when the call returns:
    // stored index 2, shown as 3.
    EXPECT_EQ(viewer->Text(), "Level: 3");
}

TEST_F(FlowTest, RestartAfterAWinStartsWithTheNextLevel) {
    AddManager();
    Frame();
    Manager::FinishRound();
    // Quit before asking for the next level, and start the game again over the same store.
    scene = std::make_unique<Scene>();
    // The fixture's constructor prepared just the first scene, so the new one needs its store and
    // trace capture set again. The store is a member of the fixture and outlives the scene; it
    // holds 1 from the win, hence "Level: 2" and template 1.
    scene->SetStore(&store);
    scene->GetTrace().Capture(true);
    AddManager();
    Frame();
    EXPECT_EQ(viewer->Text(), "Level: 2");
    ASSERT_NE(LevelObject(), nullptr);
    EXPECT_EQ(LevelObject()->Name(), "Level1");
}

TEST_F(FlowTest, RetryKeepsTheLevelObjectTheNumberAndTheStore) {
    Manager& m = AddManager();
    AddSubscriber("A");
    Frame();
    // A Ref turns false once its object is destroyed, so survival can be checked without reading
    // through a dangling pointer.
    Ref<SceneObject> level(LevelObject());
    Manager::GameOver();
    Frame();
    m.RestartRound();
    Frame();
    EXPECT_TRUE(level);
    EXPECT_EQ(LevelObject(), level.Get());
    EXPECT_EQ(viewer->Text(), "Level: 1");
    EXPECT_FALSE(store.HasKey("LevelIndex"));
    // One line over two rounds: the retry starts the round again without looking up or creating a
    // level.
    EXPECT_EQ(Lines("level").size(), 1u);
    EXPECT_THAT(calls, ElementsAre("A.GameStart", "A.GameOver", "A.GameStart"));
}

TEST_F(FlowTest, NextRoundDestroysTheOldLevelAtTheEndOfTheFrame) {
    Manager& m = AddManager();
    Frame();
    Ref<SceneObject> old(LevelObject());
    Manager::FinishRound();
    // Runs the frame up to, but not including, its end, so that NextRound falls between the two
    // halves.
    scene->StepFrame(1.0f / 120);
    m.NextRound();  // as a screen's control would, in the middle of the frame
    EXPECT_TRUE(old);  // both level objects exist until the frame ends
    // Both levels are roots at this point. LevelObject passes over the one whose destruction is
    // pending and so finds the new one.
    EXPECT_EQ(LevelObject()->Name(), "Level1");
    scene->EndFrame();
    EXPECT_FALSE(old);
    EXPECT_EQ(viewer->Text(), "Level: 2");
}

TEST_F(FlowTest, AnAuthoredLevelObjectIsReplacedAtStart) {
    Manager& m = AddManager();
    SceneObject& authored = scene->CreateObject("EditedLevel");
    // `path` is where the manager keeps its level object, so a level placed there by hand is
    // treated as the old one. The name "EditedLevel" does not begin with "Level", so LevelObject
    // cannot mistake it for a created one.
    m.path = &authored;
    Ref<SceneObject> ref(authored);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(LevelObject()->Name(), "Level0");
}

// ---- the mended faults ----

TEST_F(FlowTest, NegativeStoredIndexPlaysFromTheStartWithOneWarningAndLeavesTheStore) {
    store.SetInt("LevelIndex", -5);
    AddManager();
    Frame();
    EXPECT_EQ(viewer->Text(), "Level: 1");
    EXPECT_EQ(LevelObject()->Name(), "Level0");
    EXPECT_EQ(scene->GetLog().Warnings(), 1);
    // The index counts as 0 for play, but the bad value stays in the store until a win replaces it
    // with 0 + 1 = 1.
    EXPECT_EQ(store.GetInt("LevelIndex", 0), -5);
    Manager::FinishRound();
    EXPECT_EQ(store.GetInt("LevelIndex", 0), 1);
}

TEST_F(FlowTest, EmptyCatalogueAtRunTimeCreatesNoLevelWarnsOnceAndPlaysOn) {
    Manager& m = AddManager(std::make_shared<LevelData>());
    AddSubscriber("A");
    Frame();
    EXPECT_EQ(LevelObject(), nullptr);
    EXPECT_EQ(scene->GetLog().Warnings(), 1);
    Manager::FinishRound();
    m.NextRound();
    Frame();
    // NextRound has tried the empty catalogue a second time by now, and the warning is not
    // repeated. The game events come as usual, so a round does not depend on having a level
    // object.
    EXPECT_EQ(scene->GetLog().Warnings(), 1);
    EXPECT_THAT(calls, ElementsAre("A.GameStart", "A.EndRound", "A.GameStart"));
}

TEST_F(FlowTest, NoCatalogueAtAllBehavesLikeAnEmptyOne) {
    // nullptr converts to a shared_ptr but not to an int, so this calls the overload that takes a
    // catalogue.
    AddManager(nullptr);
    Frame();
    EXPECT_EQ(LevelObject(), nullptr);
    EXPECT_EQ(scene->GetLog().Warnings(), 1);
    EXPECT_EQ(viewer->Text(), "Level: 1");
}

TEST_F(FlowTest, WinAtTheLargestIndexKeepsItRatherThanOverflow) {
    store.SetInt("LevelIndex", INT32_MAX);
    AddManager();
    Frame();
    // Adding one to INT32_MAX would overflow, which is undefined for signed integers, so the win
    // stores the same index again.
    Manager::FinishRound();
    EXPECT_EQ(store.GetInt("LevelIndex", 0), INT32_MAX);
}

// ---- each level's own side limits ----

// Two levels whose side walls stand at +-wallX[i]: the wide one first, then a narrow one.
class LevelLimitsTest : public FlowTest {
protected:
    // With the 1 that Limit takes off, the hand may go to 2.15 in the first level and 1.7 in the
    // second. The order matters: a hand that kept the wide level's limits would go 0.45 too far in
    // the narrow one.
    static constexpr float kWallX[] = {3.15f, 2.7f};
    // No wall template (width 1) and a clearance of 0.5: the limits lie 1 inside the walls.
    static float Limit(int level) { return kWallX[level] - 1; }

    void Build() {
        std::vector<LevelDataItem> items;
        for (int i = 0; i < 2; ++i) {
            auto t = std::make_shared<Template>();
            SceneObject& root = t->CreateObject("Level" + std::to_string(i));
            for (WallType side : {WallType::Left, WallType::Right}) {
                // The walls are children of the level's root, so they arrive with the level object
                // and leave with it.
                SceneObject& w = t->CreateObject("Wall", &root);
                w.Xform().SetPosition({side == WallType::Left ? -kWallX[i] : kWallX[i], 0, 14});
                w.AddComponent<WallController>().type = side;
            }
            items.push_back(LevelDataItem{t});
        }
        manager = &AddManager(std::make_shared<LevelData>(std::move(items)));
        hand = &scene->CreateObject("Hand").AddComponent<HandController>();
        hand->currentWidth = 0.5f;
        manager->hand = hand;
    }
    // The limits the hand keeps to, and that it cannot steer past either wall.
    void ExpectLimitsOf(int level) {
        EXPECT_FLOAT_EQ(hand->LeftBorder(), -Limit(level));
        EXPECT_FLOAT_EQ(hand->RightBorder(), Limit(level));
        // The push to the left must stop exactly on the limit. The push to the right starts from
        // there, so it crosses the full width before it has to stop on the other one.
        hand->Swift(-10, 1.0f / 120);
        EXPECT_FLOAT_EQ(hand->Xform().Position().x, -Limit(level));
        hand->Swift(20, 1.0f / 120);
        EXPECT_FLOAT_EQ(hand->Xform().Position().x, Limit(level));
        // The round start wrote this level's limits already, before its walls' first frame.
        const std::vector<Json> traced = Lines("handBorders");
        // back() on an empty vector is undefined, so the test stops here when nothing was traced.
        ASSERT_FALSE(traced.empty());
        EXPECT_FLOAT_EQ(traced.back()["left"].get<float>(), -Limit(level));
        EXPECT_FLOAT_EQ(traced.back()["right"].get<float>(), Limit(level));
    }

    Manager* manager = nullptr;
    HandController* hand = nullptr;
};

TEST_F(LevelLimitsTest, ALevelStartedDirectlyKeepsToItsOwnWallsFromItsRoundStart) {
    // Index 1 of two levels is the narrow one, so here the hand has no earlier level's limits to
    // keep.
    store.SetInt("LevelIndex", 1);
    Build();
    Frame();
    ExpectLimitsOf(1);
    EXPECT_EQ(Lines("handBorders").size(), 1u);  // one line, right at the round start
    Frame();  // the walls' own first frame changes nothing
    ExpectLimitsOf(1);
    EXPECT_EQ(Lines("handBorders").size(), 1u);
}

TEST_F(LevelLimitsTest, ALevelReachedByNextKeepsTheSameLimitsAsStartedDirectly) {
    Build();
    Frame();
    ExpectLimitsOf(0);  // the wide level's limits are in use (cached) when it is won
    Manager::FinishRound();
    manager->NextRound();
    // Checked before any frame has run. The wide level and its walls still exist until the frame
    // ends, so the limits must already come from the new level. The check after two more frames
    // shows that neither the old walls' removal nor the new walls' start changes them.
    ExpectLimitsOf(1);
    Frame();
    Frame();
    ExpectLimitsOf(1);
}

}  // namespace
}  // namespace lootline::test
