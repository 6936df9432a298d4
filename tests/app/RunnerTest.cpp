#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Options.h"
#include "engine/core/Json.h"
#include "engine/render/Image.h"

using namespace lootline;

namespace {

std::optional<RunOptions> Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "lootline");
    return ParseOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(Options, GoodAndBadCommandLines) {
    std::string error;
    auto o = Parse({"--headless", "--scene", "a.json", "--frames", "10", "--dt", "0.01", "--seed", "7", "--trace",
                    "t.jsonl", "--store", "s.json", "--input", "i.json"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 10);
    EXPECT_DOUBLE_EQ(o->dt, 0.01);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->store, "s.json");

    const std::vector<std::vector<const char*>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--dt", "0"}, {"--dt", "nan"},
        {"--dt", "2"}, {"--seed", "x"},   {"--bogus"},        {"--scene", ""},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(InputScriptTest, ParsesEventsInFrameOrderAndRefusesBadOnes) {
    std::string error;
    auto s = ParseInputScript(R"({"screen": [540, 960], "events": [
        {"frame": 40, "pointer": "up"}, {"frame": 10, "pointer": "down", "x": 270, "y": 300},
        {"frame": 11, "pointer": "move", "x": 280, "y": 300}, {"frame": 90, "key": "Escape"},
        {"frame": 60, "click": "StartButton"}]})",
                              error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->screenWidth, 540);
    ASSERT_EQ(s->events.size(), 5u);
    EXPECT_EQ(s->events[0].frame, 10);
    EXPECT_EQ(s->events.back().kind, ScriptEvent::Key);

    const char* bad[] = {
        "[]",
        R"({"events": [{"pointer": "down", "x": 1, "y": 1}]})",
        R"({"events": [{"frame": 0, "pointer": "up"}]})",
        R"({"events": [{"frame": 1, "pointer": "down"}]})",
        R"({"events": [{"frame": 1, "pointer": "sideways"}]})",
        R"({"events": [{"frame": 1, "key": "Space"}]})",
        R"({"events": [{"frame": 1}]})",
        R"({"screen": [0, 10]})",
        R"({"speed": 1})",
    };
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(ParseInputScript(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(InputScriptTest, FramesFeedTheInputStateAndClicksReleaseNextFrame) {
    std::string error;
    auto s = ParseInputScript(R"({"events": [{"frame": 2, "pointer": "down", "x": 5, "y": 6},
        {"frame": 3, "pointer": "up"}, {"frame": 5, "click": "Button"}, {"frame": 8, "click": "Ghost"}]})",
                              error);
    ASSERT_TRUE(s);
    InputState input;
    std::vector<std::string> problems;
    auto find = [](const std::string& name, Vec2& at) {
        if (name != "Button") return false;
        at = {100, 200};
        return true;
    };
    std::vector<std::string> seen;
    for (int64_t f = 1; f <= 9; ++f) {
        ApplyScriptFrame(*s, f, input, find, problems);
        input.BeginFrame();
        if (input.PointerPressed()) seen.push_back("press@" + std::to_string(f));
        if (input.PointerReleased()) seen.push_back("release@" + std::to_string(f));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"press@2", "release@3", "press@5", "release@6"}));
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 200));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Ghost"), std::string::npos);
}

#ifdef LOOTLINE_BINARY_DIR
// The program itself: bad options and files exit with 2, the demo runs and writes its trace.
TEST(Program, ExitCodesAndTrace) {
    const std::string exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built";
    const std::string dir = std::filesystem::temp_directory_path() / ("lootline-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto run = [&](const std::string& args) {
        const int status = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        return WEXITSTATUS(status);
    };
    const std::string common = " --headless --assets " + std::string(LOOTLINE_SOURCE_DIR) + "/assets --store " + dir + "/s.json";
    EXPECT_EQ(run("--bogus"), 2);
    EXPECT_EQ(run(common + " --scene missing.json"), 2);
    EXPECT_EQ(run(common + " --scene ../CMakeLists.txt"), 2);
    EXPECT_EQ(run(common + " --input " + dir + "/none.json"), 2);
    EXPECT_EQ(run(common + " --frames 30 --trace " + dir + "/t.jsonl"), 0);
    std::ifstream trace(dir + "/t.jsonl");
    std::string line, last;
    int lines = 0;
    while (std::getline(trace, line)) {
        const Json j = Json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        EXPECT_TRUE(j.contains("frame") && j.contains("t") && j.contains("event")) << line;
        last = j["event"].get<std::string>();
        ++lines;
    }
    EXPECT_GE(lines, 2);
    EXPECT_EQ(last, "quit");
    std::filesystem::remove_all(dir);
}

// Without any display: the test scene is drawn off screen after a scripted click on its button,
// which shows the "Button pressed" label above the (orange) button.
TEST(Program, HeadlessScreenshotShowsTheClickedTestScene) {
    const std::string exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built";
    const std::string dir = std::filesystem::temp_directory_path() / ("lootline-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    auto shoot = [&](const std::string& extra, const std::string& png) {
        const std::string cmd = exe + " --headless --assets " + assets + " --store " + dir + "/s.json --frames 40" +
                                " --screenshot " + png + extra + " >/dev/null 2>&1";
        return WEXITSTATUS(std::system(cmd.c_str()));
    };
    const int rc = shoot("", dir + "/plain.png");
    if (rc == 1) GTEST_SKIP() << "no GL without a display on this machine";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(shoot(" --input " + assets + "/showcase/click.json", dir + "/clicked.png"), 0);
    const ImageLoad plain = LoadImageFile(dir + "/plain.png");
    const ImageLoad clicked = LoadImageFile(dir + "/clicked.png");
    ASSERT_TRUE(plain.error.empty()) << plain.error;
    ASSERT_TRUE(clicked.error.empty()) << clicked.error;
    ASSERT_EQ(plain.image.width, 540);
    ASSERT_EQ(plain.image.height, 960);
    // The button: 520 x 160 canvas px from 160 px above the bottom, at half scale (rows from the top).
    const int bx = 270 - 120, by = 960 - 90;
    EXPECT_GT(plain.image.At(bx, by, 0), 200);  // orange: much red, some green, little blue
    EXPECT_LT(plain.image.At(bx, by, 2), 90);
    // The label's row, counted over its width: the green text is there only after the click.
    auto greenPixels = [](const Image& img) {
        int n = 0;
        for (int x = 60; x < 480; ++x)
            for (int y = 960 - 230; y < 960 - 185; ++y)
                if (img.At(x, y, 1) > 200 && img.At(x, y, 0) < 180) ++n;
        return n;
    };
    EXPECT_EQ(greenPixels(plain.image), 0);
    EXPECT_GT(greenPixels(clicked.image), 50);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
