// One scripted round per outcome through the program, on the example scene with two small
// fixture levels: a straight corridor the hand runs down to the safe (won), and the same corridor
// with an officer in the way (lost, then retried). The trace's phase reports must come in the
// order a round takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;

#ifdef LOOTLINE_BINARY_DIR

// A corridor from z -14 to 42 with its side walls, one obstacle piece off the middle lane, a jewel
// of each kind down the middle and, when asked, an officer standing in the middle lane.
std::string FixtureLevel(bool officer) {
    std::string s = R"({
  "name": "Fixture",
  "components": [{"type": "NavSurface", "floors": ["floor"], "agentRadius": 0.4, "agentHeight": 1.8}],
  "children": [
    {"name": "Floor", "id": "floor", "position": [0, -0.05, 14], "components": [{"type": "MeshRenderer", "mesh": {"primitive": "box", "size": [6, 0.1, 56]}}, {"type": "BoxCollider", "size": [6, 0.1, 56]}]},
    {"template": "flow/prefabs/side-wall.json", "name": "RightWall", "position": [3.15, 0, 14]},
    {"name": "LeftWall", "position": [-3.15, 0, 14], "components": [{"component": "WallController", "type": "Left", "zPos": 14, "width": 0.3}]},
    {"template": "flow/prefabs/obstacle.json", "name": "Piece", "position": [-2.1, 0.6, 6], "scale": [2.1, 1.2, 0.4]},
    {"template": "flow/jewels/money.json", "name": "Money", "position": [0, 0, 2]},
    {"template": "flow/jewels/clock.json", "name": "Clock", "position": [0, 0, 8]},
    {"template": "flow/jewels/brilliant.json", "name": "Brilliant", "position": [0, 0, 14]})";
    if (officer) s += R"(,
    {"template": "flow/prefabs/officer.json", "name": "Officer", "position": [0, 0, 20], "rotation": [0, 180, 0]})";
    return s + "\n  ]\n}\n";
}

using PlayedRound = lootline::PlayedRun;

class RoundOutcome : public lootline::ProgramRuns {
protected:
    void SetUp() override {
        ProgramRuns::SetUp();
        if (IsSkipped()) return;
        fs::copy(fs::path(LOOTLINE_SOURCE_DIR) / "assets", dir / "assets", fs::copy_options::recursive);
        std::ofstream(dir / "assets/flow/fixture-won.json") << FixtureLevel(false);
        std::ofstream(dir / "assets/flow/fixture-lost.json") << FixtureLevel(true);
        std::ofstream(dir / "assets/flow/levels.json")
            << R"({"levels": [{"currentPath": "flow/fixture-won.json"}, {"currentPath": "flow/fixture-lost.json"}]})";
    }
    // `level` is the stored level index the run starts at, in `store` (default: a fresh file).
    PlayedRound Play(int level, const std::string& script, int frames, fs::path store = {},
                     const std::string& sceneFile = "flow/main.json") {
        if (store.empty()) {
            store = dir / "store.json";
            std::ofstream(store) << "{\"LevelIndex\": " << level << "}";
        }
        return ProgramRuns::Play("--scene " + sceneFile + " --assets " + (dir / "assets").string() + " --store " +
                                     store.string() + " --frames " + std::to_string(frames),
                                 script, "round");
    }
};

// The opening move ends on frame 290 with these authored values; the first press comes after it
// and is held: the hand runs straight down the middle lane.
const char* kHoldStraight = R"({"screen": [540, 960], "events": [
  {"frame": 300, "pointer": "down", "x": 270, "y": 300},
  {"frame": 301, "pointer": "move", "x": 270, "y": 301}]})";

TEST_F(RoundOutcome, AWonRoundGoesFromTheOpeningToTheFinishScreen) {
    const PlayedRound r = Play(0, kHoldStraight, 2700);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.Events({"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide", "GameOver", "EndRound",
                        "safeHandOver", "AllJewelFromSafeCollect", "HandIsReturn", "CameraIsMoving", "ArrowHasUp"}),
              (std::vector<std::string>{"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide",
                                        "EndRound", "safeHandOver", "AllJewelFromSafeCollect", "HandIsReturn",
                                        "CameraIsMoving", "ArrowHasUp"}));
    // The three level jewels on the way, then the safe's five.
    const std::vector<std::string> jewels = r.Events({"jewelCollected"});
    EXPECT_EQ(jewels.size(), 8u);
    ASSERT_NE(r.Last("safeHandOver"), nullptr);
    EXPECT_EQ((*r.Last("safeHandOver"))["count"], 5);
    // Held at the end: clock and brilliant from the level, four of the safe's (its money flies
    // away), at 25 each.
    ASSERT_NE(r.Last("arrowValue"), nullptr);
    EXPECT_EQ((*r.Last("arrowValue"))["value"], 150);
    ASSERT_NE(r.Last("store"), nullptr);
    EXPECT_EQ((*r.Last("store"))["value"], 1);
    const Json* finish = r.Last("MainUI");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ((*finish)["invoked"], "FinishEvent");
}

// A store path that is a folder: the round is played and won as always, one warning says the
// progress is not saved, no "store" line claims a save, and the folder is left alone.
TEST_F(RoundOutcome, AWinOverAStoreThatCannotBeSavedWarnsAndClaimsNoSave) {
    const fs::path folder = dir / "store-folder";
    fs::create_directories(folder);
    std::ofstream(folder / "inside") << "keep";
    const PlayedRound r = Play(0, kHoldStraight, 2700, folder);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.Events({"EndRound"}).size(), 1u);
    EXPECT_EQ(r.Last("store"), nullptr);
    int storeWarnings = 0;
    for (const Json& j : r.trace)
        if (j.value("event", "") == "log" && j.value("level", "") == "warning" &&
            j.value("text", "").find(folder.string() + " is not a regular file") != std::string::npos &&
            j.value("text", "").find("not saved") != std::string::npos)
            ++storeWarnings;
    EXPECT_EQ(storeWarnings, 1);
    std::ifstream inside(folder / "inside");
    std::string kept;
    inside >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(RoundOutcome, AnOfficerInTheWayLosesTheRoundAndTheRetryStartsItAgain) {
    std::string script = kHoldStraight;
    // The finger comes off the screen once the hand is caught; the retry is a tap on its button.
    script.insert(script.rfind(']'), R"(, {"frame": 1200, "pointer": "up"}, {"frame": 1300, "click": "RetryButton"})");
    const PlayedRound r = Play(1, script, 1400);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.Events({"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide", "officerState",
                        "handArrested", "GameOver", "EndRound", "CameraHasBringCloserGameOver"}),
              (std::vector<std::string>{"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide",
                                        "officerState.Following", "handArrested", "GameOver", "officerState.Arest",
                                        "CameraHasBringCloserGameOver", "GameStart", "officerState.Idle"}));
    const Json* screen = r.Last("MainUI");
    ASSERT_NE(screen, nullptr);
    EXPECT_NE((*screen)["invoked"], "FinishEvent");
    EXPECT_EQ(r.Last("store"), nullptr);  // a loss stores nothing
}

// Every timed move of the round with a duration of 0, in the files themselves: the loader takes
// them, each move happens at once, and the round is still won and ends at the finish screen.
void ZeroEveryDuration(Json& j) {
    static const std::map<std::string, std::vector<std::string>> kDurations = {
        {"CameraController", {"animTime", "finishAnimTime", "gameOverAnimTime"}},
        {"HandController", {"moveBackAnimTime", "HRWJ_animTime"}},
        {"JewelController", {"animationTime", "animationHandCollectTime", "idleAnimationTime"}},
        {"ArrowController", {"animTime"}},
        {"BumpEffect", {"lifeTime"}},
        {"JewelManager", {"animTime"}},
        // The arm's wave and wobble periods (PathManager's wayTime, ShoulderController's
        // amplitudeTime) are not moves: a period of 0 is refused at load.
    };
    if (j.is_array()) {
        for (Json& e : j) ZeroEveryDuration(e);
        return;
    }
    if (!j.is_object()) return;
    // A component's kind is under "component" where it has a field named "type".
    const Json* kind = j.contains("component") ? &j["component"] : j.contains("type") ? &j["type"] : nullptr;
    if (kind && kind->is_string()) {
        auto it = kDurations.find(kind->get<std::string>());
        if (it != kDurations.end())
            for (const std::string& field : it->second) j[field] = 0;
    }
    for (auto& [key, value] : j.items()) ZeroEveryDuration(value);
}

TEST_F(RoundOutcome, AWonRoundWithEveryDurationZeroStillEndsAtTheFinishScreen) {
    int zeroed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "assets")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        Json j = Json::parse(in, nullptr, false);
        if (j.is_discarded()) continue;
        const std::string before = j.dump();
        ZeroEveryDuration(j);
        if (j.dump() == before) continue;
        std::ofstream(entry.path()) << j.dump(2);
        ++zeroed;
    }
    ASSERT_GE(zeroed, 4);  // the main scene, the jewels, the arrow, the puff
    const PlayedRound r = Play(0, kHoldStraight, 2700);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.Events({"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide", "GameOver", "EndRound",
                        "safeHandOver", "AllJewelFromSafeCollect", "HandIsReturn", "CameraIsMoving", "ArrowHasUp"}),
              (std::vector<std::string>{"GameStart", "ThiefHandForward", "CameraAnimStartComplete", "StartHide",
                                        "EndRound", "safeHandOver", "AllJewelFromSafeCollect", "HandIsReturn",
                                        "CameraIsMoving", "ArrowHasUp"}));
    // The arrow's count is there at once: one value, the whole stack's.
    const std::vector<std::string> values = r.Events({"arrowValue"});
    EXPECT_EQ(values.size(), 1u);
    ASSERT_NE(r.Last("arrowValue"), nullptr);
    EXPECT_GT((*r.Last("arrowValue"))["value"].get<int>(), 0);
    ASSERT_NE(r.Last("store"), nullptr);
    EXPECT_EQ((*r.Last("store"))["value"], 1);
    const Json* finish = r.Last("MainUI");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ((*finish)["invoked"], "FinishEvent");
}

// The game's screens over the same won round: a tap right after the safe is touched runs the
// whole finish (hand-over, retraction, camera moves, the arrow's count) to its end within a few
// frames, every report in its order and with the values of a finish played out in full.
TEST_F(RoundOutcome, ATapAfterTheWinRunsTheFinishToItsEndAtOnce) {
    const std::vector<std::string> kFinish = {"EndRound", "safeHandOver", "AllJewelFromSafeCollect", "HandIsReturn",
                                              "CameraIsMoving", "ArrowHasUp", "finishSkipped"};
    const PlayedRound full = Play(0, kHoldStraight, 2700, {}, "game/ui/preview.json");
    ASSERT_EQ(full.exit, 0);
    const int won = full.FrameOf("EndRound");
    ASSERT_GT(won, 300);
    ASSERT_NE(full.Last("arrowValue"), nullptr);

    std::string script = kHoldStraight;
    const std::string lift = std::to_string(won + 1), tap = std::to_string(won + 2), off = std::to_string(won + 3);
    script.insert(script.rfind(']'), ", {\"frame\": " + lift + ", \"pointer\": \"up\"}, {\"frame\": " + tap +
                                         ", \"pointer\": \"down\", \"x\": 270, \"y\": 480}, {\"frame\": " + off +
                                         ", \"pointer\": \"up\"}");
    const PlayedRound r = Play(0, script, won + 200, {}, "game/ui/preview.json");
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.FrameOf("EndRound"), won);
    EXPECT_EQ(r.Events(kFinish), (std::vector<std::string>{"EndRound", "finishSkipped", "safeHandOver",
                                                           "AllJewelFromSafeCollect", "HandIsReturn", "CameraIsMoving",
                                                           "ArrowHasUp"}));
    EXPECT_EQ(r.FrameOf("finishSkipped"), won + 2);
    const Json* screen = r.Last("MainUI");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ((*screen)["invoked"], "FinishEvent");
    // Within a few frames of the tap, where the full finish takes seconds.
    EXPECT_LE(screen->value("frame", 0) - (won + 2), 30);
    EXPECT_GT(full.FrameOf("ArrowHasUp") - won, 600);
    // The same loot and the same arm at the end as when it is watched to the end.
    EXPECT_EQ((*r.Last("arrowValue"))["value"], (*full.Last("arrowValue"))["value"]);
    EXPECT_EQ((*r.Last("safeHandOver"))["count"], (*full.Last("safeHandOver"))["count"]);
    ASSERT_NE(r.Last("handRetractEnd"), nullptr);
    EXPECT_EQ((*r.Last("handRetractEnd"))["length"], (*full.Last("handRetractEnd"))["length"]);
    EXPECT_EQ(r.Events({"jewelCollected"}).size(), full.Events({"jewelCollected"}).size());
}

#endif

}  // namespace
