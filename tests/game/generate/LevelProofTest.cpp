// The proof of generated levels: endless levels up to step 40 are proven in every style; the
// proof in slices (also a unit at a time between another scene's frames) finds the same level as
// the proof run to the end; a table whose levels a straight run wins has every seed of the chain
// replaced and ends in one clear Problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/assets/AssetRoot.h"
#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "game/Register.h"
#include "game/arm/SteeringStyle.h"
#include "game/generate/LevelProof.h"
#include "game/round/Round.h"

namespace lootline {
namespace {

const std::string kAssets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";

class LevelProofTest : public ::testing::Test {
protected:
    LevelProofTest() : db(kAssets) {
        RegisterEngineAndGameTypes();
        SetAssetRoot(kAssets);
    }
    AssetDatabase db;
};

TEST_F(LevelProofTest, EndlessLevelsUpToStep40AreProvenInEveryStyle) {
    for (size_t k = 0; k < SteeringStyleCount(); ++k) {
        const SteeringStyle& style = SteeringStyles()[k];
        for (const int step : {0, 9, 23, 40}) {
            SCOPED_TRACE(std::string(style.name) + ", step " + std::to_string(step));
            Result<ProvenLevel> p = ProveLevel(db, 1000 + static_cast<uint32_t>(step), step, style.type);
            ASSERT_TRUE(p) << p.Error().Message();
            EXPECT_EQ(p->level.step, step);
            EXPECT_EQ(p->requestedSeed, 1000u + static_cast<uint32_t>(step));
            EXPECT_EQ(static_cast<size_t>(p->replaced), p->failures.size());
            ASSERT_TRUE(p->baked && p->baked->Root());
            EXPECT_GT(p->winSeconds, 5);
            // Later levels are longer: the longest kind lasts about three times the first's.
            if (step == 40) {
                EXPECT_GT(p->winSeconds, 25);
            }
        }
    }
}

TEST_F(LevelProofTest, ProvingInSlicesFindsTheSameLevelAsProvingAtOnce) {
    Result<ProvenLevel> whole = ProveLevel(db, 31, 12, InputType::Rotater);
    ASSERT_TRUE(whole) << whole.Error().Message();
    LevelProof sliced(db, 31, 12, InputType::Rotater);
    int slices = 0;
    while (!sliced.Advance(0.0005)) ++slices;
    EXPECT_TRUE(sliced.Done());
    EXPECT_GT(slices, 10);  // it did stop part way
    Result<ProvenLevel> p = sliced.Take();
    ASSERT_TRUE(p) << p.Error().Message();
    EXPECT_EQ(p->level.seed, whole->level.seed);
    EXPECT_EQ(p->level.level.dump(), whole->level.level.dump());
    EXPECT_EQ(p->replaced, whole->replaced);

    // As the page runs it: a unit at a time, with a frame of another scene (the player's, with a
    // round of its own) between every two, also between the halves of a round's first frame.
    Scene player;
    player.Service<Round>();
    LevelProof paged(db, 31, 12, InputType::Rotater);
    while (!paged.Advance(0)) player.Frame(static_cast<float>(kProofFrameTime));
    Result<ProvenLevel> q = paged.Take();
    ASSERT_TRUE(q) << q.Error().Message();
    EXPECT_EQ(q->level.level.dump(), whole->level.level.dump());
    EXPECT_EQ(q->replaced, whole->replaced);
    EXPECT_EQ(q->winSeconds, whole->winSeconds);
}

TEST_F(LevelProofTest, LevelsThatAStraightRunWinsAreReplacedUntilTheChainGivesUp) {
    // A scratch assets folder: the game's, with a table whose corridors have no rows.
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("lootline-proof-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(kAssets, root, fs::copy_options::recursive);
    std::ofstream(root / "game/endless.json") << R"({"steps": [{"step": 0, "rowsPer10": 0}], "looks": [{"name": "vault"}]})";
    SetAssetRoot(root.string());
    AssetDatabase scratch(root.string());
    Result<ProvenLevel> p = ProveLevel(scratch, 9, 0, InputType::Runner);
    SetAssetRoot(kAssets);
    fs::remove_all(root);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.Error().Message(), "generated/9-0.json: expected a level that passes its proof within 64 seeds of the chain");
    // The chain is fixed: the same seed gives the same next seed, and it never stands still.
    EXPECT_EQ(NextProofSeed(9), NextProofSeed(9));
    EXPECT_NE(NextProofSeed(9), 9u);
}

}  // namespace
}  // namespace lootline
