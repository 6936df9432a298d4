// The settings as a player meets them, each run a process of its own on one store: what the
// screen sets is stored and a second run starts with it; a bad stored value plays the default with
// one warning; the command line's style wins for its run; a reset asks first and starts over at
// level 1; each style's gesture hint shows in its first round only; the phone's buzz follows the
// jewels, the arrest and the vibration switch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

namespace {

namespace fs = std::filesystem;
using lootline::Json;
using lootline::PlayedRun;

#ifdef LOOTLINE_BINARY_DIR

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
        if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built";
        dir = fs::temp_directory_path() /
              ("lootline-settings-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = dir / "store.json";
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    void Store(const std::string& json) const { std::ofstream(store) << json; }
    Json Stored() const {
        std::ifstream f(store);
        std::stringstream s;
        s << f.rdbuf();
        return Json::parse(s.str(), nullptr, false);
    }
    // An empty script plays without --input (the bot's runs).
    // Clicks on the named elements, two frames apart from frame `from` (the start screen shows
    // before frame 400), and pointer events in JSON after them.
    static std::string Clicks(const std::vector<std::string>& names, int from = 420, const std::string& more = "") {
        std::string events;
        int frame = from;
        for (const std::string& n : names) {
            events += (events.empty() ? "" : ", ") + std::string("{\"frame\": ") + std::to_string(frame) + ", \"click\": \"" + n + "\"}";
            frame += 3;
        }
        if (!more.empty()) events += (events.empty() ? "" : ", ") + more;
        return "{\"screen\": [540, 960], \"events\": [" + events + "]}";
    }
    PlayedRun Play(const std::string& script, int frames, const std::string& extra = "") {
        const std::string tag = std::to_string(++runs);
        const fs::path input = dir / (tag + ".json"), trace = dir / (tag + ".jsonl");
        std::ofstream(input) << script;
        const std::string cmd = exe + " --headless --assets " + (fs::path(LOOTLINE_SOURCE_DIR) / "assets").string() +
                                " --store " + store.string() + (script.empty() ? "" : " --input " + input.string()) + " --frames " +
                                std::to_string(frames) + " --trace " + trace.string() + " " + extra + " >/dev/null 2>&1";
        PlayedRun r;
        r.exit = WEXITSTATUS(std::system(cmd.c_str()));
        r.trace = lootline::TraceFileLines(trace);
        return r;
    }
    std::string exe;
    fs::path dir, store;
    int runs = 0;
};

TEST_F(Settings, WhatTheScreenSetsIsStoredAndASecondRunStartsWithIt) {
    const PlayedRun first = Play(Clicks({"SettingsButton", "SoundButton", "MusicButton", "VibrationButton", "RotaterButton", "DoneButton"}), 480);
    ASSERT_EQ(first.exit, 0);
    const Json stored = Stored();
    EXPECT_EQ(stored.value("Sound", -1), 0);
    EXPECT_EQ(stored.value("Music", -1), 0);
    EXPECT_EQ(stored.value("Vibration", -1), 0);
    EXPECT_EQ(stored.value("SteeringStyle", -1), 3);
    // Closing the screen sets the unplayed round up again in the new style.
    ASSERT_TRUE(first.First("roundReplaced"));
    ASSERT_TRUE(first.First("steeringStyle"));
    EXPECT_EQ((*first.First("steeringStyle"))["style"], "Rotater");
    EXPECT_EQ(first.All("GameStart").size(), 2u);

    const PlayedRun second = Play(Clicks({}), 5);
    ASSERT_EQ(second.exit, 0);
    const Json* settings = second.First("settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, (Json{{"frame", (*settings)["frame"]}, {"t", (*settings)["t"]}, {"event", "settings"}, {"sound", false},
                               {"music", false}, {"vibration", false}, {"style", "Rotater"}}));
    EXPECT_FALSE(second.First("roundReplaced"));
}

TEST_F(Settings, AStoredValueOutOfItsRangePlaysTheDefaultWithOneWarningPerKey) {
    Store(R"({"Sound": 7, "Vibration": -1, "SteeringStyle": 12})");
    // The screen opened and a switch flipped read the values again: still one warning each.
    const PlayedRun r = Play(Clicks({"SettingsButton", "MusicButton", "DoneButton"}), 460);
    ASSERT_EQ(r.exit, 0);
    const Json* settings = r.First("settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["sound"], true);
    EXPECT_EQ((*settings)["vibration"], true);
    EXPECT_EQ((*settings)["style"], "Runner");  // the scene's own
    EXPECT_EQ(r.WarningsAbout("\"Sound\""), 1);
    EXPECT_EQ(r.WarningsAbout("\"Vibration\""), 1);
    EXPECT_EQ(r.WarningsAbout("\"SteeringStyle\""), 1);
    EXPECT_EQ(Stored().value("Sound", -1), 7);  // kept until the player changes it
}

TEST_F(Settings, TheCommandLineStyleWinsForItsRunAndThePlayersChoiceStaysStored) {
    Store(R"({"SteeringStyle": 3})");
    const PlayedRun r = Play(Clicks({}), 5, "--style Standart");
    ASSERT_EQ(r.exit, 0);
    ASSERT_TRUE(r.First("settings"));
    EXPECT_EQ((*r.First("settings"))["style"], "Standart");
    EXPECT_FALSE(r.First("steeringStyle"));  // the scene's own style already
    EXPECT_EQ(Stored().value("SteeringStyle", -1), 3);
    const PlayedRun without = Play(Clicks({}), 5);
    EXPECT_EQ((*without.First("steeringStyle"))["style"], "Rotater");
}

TEST_F(Settings, AResetAsksFirstThenStartsOverAtLevelOneWithTheHintsToShowAgain) {
    Store(R"({"LevelIndex": 4, "HintSeenRunner": 1, "Music": 0})");
    const PlayedRun r = Play(Clicks({"SettingsButton", "ResetButton", "ResetNoButton", "ResetButton", "ResetYesButton", "DoneButton"}), 520);
    ASSERT_EQ(r.exit, 0);
    EXPECT_EQ(r.All("progressReset").size(), 1u);  // the first ask was cancelled
    const auto levels = r.All("level");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ((*levels[0])["levelIndex"], 4);
    EXPECT_EQ((*levels[1])["levelIndex"], 0);
    EXPECT_EQ(Stored(), (Json{{"Music", 0}}));  // the settings stay
    // The hint, forgotten, shows for the fresh round.
    ASSERT_TRUE(r.First("gestureHint"));
    EXPECT_GT((*r.First("gestureHint"))["frame"].get<int>(), (*r.First("progressReset"))["frame"].get<int>());
}

TEST_F(Settings, EachStylesGestureHintShowsInItsFirstRoundOnlyUntilTheFirstPress) {
    const std::string press = R"({"frame": 500, "pointer": "down", "x": 270, "y": 300}, {"frame": 560, "pointer": "up"})";
    const PlayedRun first = Play(Clicks({}, 0, press), 600);
    const auto hints = first.All("gestureHint");
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(*hints[0], (Json{{"frame", (*hints[0])["frame"]}, {"t", (*hints[0])["t"]}, {"event", "gestureHint"},
                              {"style", "Runner"}, {"shown", true}}));
    EXPECT_LT((*hints[0])["frame"].get<int>(), 500);
    EXPECT_EQ((*hints[1])["shown"], false);
    EXPECT_EQ((*hints[1])["frame"], 500);
    EXPECT_EQ(Stored().value("HintSeenRunner", 0), 1);
    EXPECT_TRUE(Play(Clicks({}, 0, press), 600).All("gestureHint").empty());
    const PlayedRun other = Play(Clicks({}, 0, press), 600, "--style Rotater");
    ASSERT_FALSE(other.All("gestureHint").empty());
    EXPECT_EQ((*other.First("gestureHint"))["style"], "Rotater");
}

// The first press starts the round and ends the hint, however soon after the start screen it
// comes and however short it is: the drawn finger never plays over the running round.
TEST_F(Settings, TheGestureHintEndsWhenTheRoundStartsAlsoOnAPressRightAfterTheStartScreen) {
    Store("{}");
    const PlayedRun probe = Play(Clicks({}), 400);
    int shown = -1;
    for (const Json* j : probe.All("MainUI"))
        if ((*j)["invoked"] == "StartShowEvent") shown = (*j)["frame"].get<int>();
    ASSERT_GT(shown, 0);
    const auto at = [](int frame) { return std::to_string(frame); };
    const auto down = [&](int frame) { return R"({"frame": )" + at(frame) + R"(, "pointer": "down", "x": 270, "y": 300})"; };
    const auto up = [&](int frame) { return R"({"frame": )" + at(frame) + R"(, "pointer": "up"})"; };
    struct Case {
        const char* name;
        int press;
        std::string events;
    };
    const Case cases[] = {
        {"held, the frame after", shown + 1, down(shown + 1) + ", " + up(shown + 60)},
        {"a tap within the frame after", shown + 1, down(shown + 1) + ", " + up(shown + 1)},
        {"held, with the hint playing", shown + 30, down(shown + 30) + ", " + up(shown + 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store("{}");
        const PlayedRun r = Play(Clicks({}, 0, c.events), shown + 400);
        ASSERT_EQ(r.exit, 0);
        ASSERT_TRUE(r.First("StartHide"));
        EXPECT_EQ((*r.First("StartHide"))["frame"], c.press);
        const auto hints = r.All("gestureHint");
        for (const Json* h : hints) {
            if ((*h)["shown"] == true) {
                EXPECT_LT((*h)["frame"].get<int>(), c.press) << h->dump();
            }
        }
        if (!hints.empty()) {
            EXPECT_EQ((*hints.back())["shown"], false);
            EXPECT_EQ((*hints.back())["frame"], c.press);
        }
    }
}

TEST_F(Settings, ThePhoneBuzzesForJewelsAndTheArrestUnlessVibrationIsOff) {
    auto causes = [](const PlayedRun& r) {
        std::vector<std::string> out;
        for (const Json* j : r.All("vibrate")) out.push_back(j->value("cause", ""));
        return out;
    };
    // Level 1's route takes its jewels.
    std::ifstream route(fs::path(LOOTLINE_SOURCE_DIR) / "assets/game/routes/level01.json");
    std::stringstream text;
    text << route.rdbuf();
    const PlayedRun won = Play(text.str(), 1505);
    ASSERT_TRUE(won.First("jewelCollected"));
    EXPECT_EQ(causes(won).front(), "jewelCollected");
    // The bot walks into level 3's officer.
    Store(R"({"LevelIndex": 2})");
    const PlayedRun caught = Play("", 1200, "--bot lose");
    ASSERT_TRUE(caught.First("handArrested"));
    ASSERT_FALSE(causes(caught).empty());
    EXPECT_EQ(causes(caught).back(), "handArrested");
    EXPECT_EQ((*caught.All("vibrate").back())["frame"], (*caught.First("handArrested"))["frame"]);
    Store(R"({"LevelIndex": 2, "Vibration": 0})");
    const PlayedRun off = Play("", 1200, "--bot lose");
    ASSERT_TRUE(off.First("handArrested"));
    EXPECT_TRUE(off.All("vibrate").empty());
}

#endif

}  // namespace
