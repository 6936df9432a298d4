// The level generator: one (seed, step) always makes the same document; later steps make longer
// corridors with more rows and officers, as the difficulty table says; the document loads through
// the level loader; the table refuses rows that leave a step without a sound row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/AssetRoot.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "game/Register.h"
#include "game/flow/LevelLength.h"
#include "game/generate/Generator.h"
#include "game/playfield/ObstructionController.h"
#include "game/police/PoliceController.h"
#include "game/loot/JewelController.h"

namespace lootline {
namespace {

const std::string kAssets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";

class GeneratorTest : public ::testing::Test {
protected:
    GeneratorTest() : db(kAssets) {
        RegisterEngineAndGameTypes();
        SetAssetRoot(kAssets);
    }
    GeneratedLevel Make(uint32_t seed, int step) {
        Result<GeneratedLevel> made = GenerateLevel(db, seed, step);
        EXPECT_TRUE(made) << made.Error().Message();
        return made ? *made : GeneratedLevel{};
    }
    AssetDatabase db;
};

struct Counts {
    int rows = 0, officers = 0, jewels = 0;
    float safeZ = kSceneSafeZ;
};

Counts Spawned(AssetDatabase& db, const GeneratedLevel& level) {
    Result<std::shared_ptr<Template>> baked = BakeLevel(db, level);
    EXPECT_TRUE(baked) << baked.Error().Message();
    Counts c;
    if (!baked) return c;
    Scene scene;
    scene.GetLog().SetEcho(false, false);
    SceneObject* root = scene.Spawn(**baked);
    c.rows = static_cast<int>(root->GetComponentsInChildren<ObstructionController>(true).size());
    c.officers = static_cast<int>(root->GetComponentsInChildren<PoliceController>(true).size());
    c.jewels = static_cast<int>(root->GetComponentsInChildren<JewelController>(true).size());
    if (const LevelLength* length = root->GetComponent<LevelLength>()) c.safeZ = length->safeZ;
    scene.End();
    return c;
}

TEST_F(GeneratorTest, TheSameSeedAndStepMakeTheSameDocumentAndAnotherSeedAnother) {
    const std::string once = Make(77, 12).level.dump();
    EXPECT_EQ(Make(77, 12).level.dump(), once);
    EXPECT_NE(Make(78, 12).level.dump(), once);
    EXPECT_NE(Make(77, 13).level.dump(), once);
    EXPECT_EQ(GeneratedLevelName(77, 12), "generated/77-12.json");
}

TEST_F(GeneratorTest, LaterStepsAreLongerAndBusierAsTheTableSays) {
    const Counts first = Spawned(db, Make(5, 0));
    const Counts last = Spawned(db, Make(5, 40));
    const Counts beyond = Spawned(db, Make(5, 5000));
    // The first endless level is as long as the campaign's (the scene's own safe, no LevelLength).
    EXPECT_EQ(first.safeZ, kSceneSafeZ);
    EXPECT_EQ(first.officers, 0);
    // The table's last row: 155 units from the start, three times the campaign's.
    EXPECT_FLOAT_EQ(last.safeZ, kHandStartZ + 155);
    EXPECT_GT(last.rows, 3 * first.rows);
    EXPECT_GE(last.officers, 4);
    EXPECT_EQ(last.jewels, 12);
    // The last row holds after its step: longer stays as long, not longer.
    EXPECT_FLOAT_EQ(beyond.safeZ, last.safeZ);
}

TEST_F(GeneratorTest, OneOfTheFirstThreeRowsBlocksTheMiddleLane) {
    // Where the hand starts: a straight run must be stuck, and early.
    for (const int step : {0, 1, 7, 40})
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            const Json level = Make(seed, step).level;
            int row = 0;
            bool middle = false;
            for (const Json& c : level["children"])
                if (c.value("name", "").rfind("Row ", 0) == 0 && ++row <= 3) middle = middle || c["position"][0].get<double>() == 0;
            EXPECT_TRUE(middle) << "seed " << seed << ", step " << step;
        }
}

TEST(LayRows, KeepsRowsSpreadEvenlyAndDrawsALaneForEverySlot) {
    Random a(3), b(3);
    const std::vector<LaidRow> all = LayRows(a, 10, 10);
    const std::vector<LaidRow> four = LayRows(b, 10, 4);
    ASSERT_EQ(all.size(), 10u);
    ASSERT_EQ(four.size(), 4u);
    // The same draws: a kept slot has the lane it has when all are kept.
    for (const LaidRow& r : four) EXPECT_EQ(r.lane, all[static_cast<size_t>(r.slot - 1)].lane);
    EXPECT_EQ(four.back().slot, 10);  // the last slot is always kept
    EXPECT_EQ(RowSlots(kCampaignLength), kCampaignRowSlots);
}

TEST(DifficultyCurve, AStepBetweenRowsTakesTheLineBetweenThemAndTheLastRowHoldsAfter) {
    DifficultyCurve curve;
    DifficultyStep a, b;
    a.step = 0;
    a.length = 50;
    a.officers = 0;
    b.step = 10;
    b.length = 150;
    b.officers = 3;
    curve.steps = {a, b};
    EXPECT_FLOAT_EQ(curve.At(5).length, 100);
    EXPECT_FLOAT_EQ(curve.At(5).officers, 2);  // 1.5, rounded to the nearest
    EXPECT_FLOAT_EQ(curve.At(4).officers, 1);
    EXPECT_FLOAT_EQ(curve.At(99).length, 150);
    EXPECT_EQ(curve.At(99).step, 99);
}

TEST(DifficultyCurve, BadTablesAreRefusedNamingTheRowAndField) {
    RegisterEngineAndGameTypes();
    AssetDatabase db(kAssets);
    const std::string look = R"("looks": [{"name": "museum"}])";
    struct Case {
        const char* what;
        std::string text;
        const char* problem;
    } const cases[] = {
        {"no rows", R"({"steps": [], )" + look + "}", "t.json: /steps: expected a list of at least one row"},
        {"a first row after step 0", R"({"steps": [{"step": 2}], )" + look + "}",
         "t.json: /steps/0/step: expected 0 (the first row is the first endless level's)"},
        {"steps that do not rise", R"({"steps": [{"step": 0}, {"step": 5}, {"step": 5}], )" + look + "}",
         "t.json: /steps/2/step: expected a step above the row before's (5)"},
        {"more jewels off the route than jewels", R"({"steps": [{"step": 0, "jewels": 2, "jewelsOffRoute": 3}], )" + look + "}",
         "t.json: /steps/0/jewelsOffRoute: expected at most the row's jewels"},
        {"a lane too narrow for the hand", R"({"steps": [{"step": 0, "laneWidth": 1}], )" + look + "}",
         "t.json: /steps/0/laneWidth: expected a number of at least 1.5 and of at most 3"},
        {"no looks", R"({"steps": [{"step": 0}], "looks": []})", "t.json: /looks: expected a list of at least one look"},
        {"an unknown column", R"({"steps": [{"step": 0, "speed": 3}], )" + look + "}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<std::shared_ptr<DifficultyCurve>> r = db.FromText<DifficultyCurve>(c.text, "t.json");
        ASSERT_FALSE(r);
        if (c.problem) {
            EXPECT_EQ(r.Error().Message(), c.problem);
        } else {
            EXPECT_NE(r.Error().Message().find("/steps/0"), std::string::npos) << r.Error().Message();
        }
    }
    // The shipped table loads.
    Result<std::shared_ptr<DifficultyCurve>> shipped = db.Load<DifficultyCurve>(kDifficultyCurvePath);
    ASSERT_TRUE(shipped) << shipped.Error().Message();
}

}  // namespace
}  // namespace lootline
