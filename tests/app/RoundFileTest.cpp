// Round files: what --record writes reads back as the same round, a bad file names where it is
// wrong, and --replay takes the round's own settings only from the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FixedSteps.h"
#include "app/Options.h"
#include "app/RoundFile.h"

using namespace lootline;

namespace {

TEST(RoundFileTest, WrittenRoundsReadBackToTheLastBit) {
    RoundFile r;
    r.level = 12;
    r.style = "LerpRunner";
    r.seed = 18446744073709551615ull;  // the largest seed the command line takes
    r.frameTime = 1.0 / 120.0;
    r.frames = 2210;
    r.input.screenWidth = 780;
    r.input.screenHeight = 1688;
    ScriptEvent down;
    down.frame = 301;
    down.position = {270.25f, 0.1f};  // not a short decimal as a float
    ScriptEvent up;
    up.kind = ScriptEvent::Up;
    up.frame = 900;
    ScriptEvent click;
    click.kind = ScriptEvent::Click;
    click.frame = 1000;
    click.target = "RetryButton";
    r.input.events = {down, up, click};

    const Result<RoundFile> back = ParseRoundFile(RoundFileText(r), "r.json");
    ASSERT_TRUE(back) << back.Error().Message() << "\n" << RoundFileText(r);
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->style, "LerpRunner");
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_EQ(back->frameTime, r.frameTime);  // exactly: 1/120 is not a short decimal either
    EXPECT_EQ(back->frames, 2210);
    EXPECT_EQ(back->input.screenWidth, 780);
    ASSERT_EQ(back->input.events.size(), 3u);
    EXPECT_EQ(back->input.events[0].position, down.position);
    EXPECT_EQ(back->input.events[1].kind, ScriptEvent::Up);
    EXPECT_EQ(back->input.events[2].target, "RetryButton");
    // Text again is the same text: a round saved twice is one file.
    EXPECT_EQ(RoundFileText(*back), RoundFileText(r));
    EXPECT_EQ(back->code, "");  // a catalogue round names no code

    // A generated level's round names its code, and reads it back.
    RoundFile generated = r;
    generated.code = "FQ7K2MXDA4P";
    generated.mode = "daily";
    generated.date = 20270104;
    const Result<RoundFile> coded = ParseRoundFile(RoundFileText(generated), "g.json");
    ASSERT_TRUE(coded) << coded.Error().Message();
    EXPECT_EQ(coded->code, "FQ7K2MXDA4P");
    EXPECT_EQ(coded->mode, "daily");
    EXPECT_EQ(coded->date, 20270104);

    // Every level the store can hold, and the frame time's floor, read back as written.
    for (const int64_t level : {int64_t{1000001}, int64_t{2147483648}}) {
        RoundFile far = r;
        far.level = level;
        far.frameTime = kMinFrameTime;
        const Result<RoundFile> read = ParseRoundFile(RoundFileText(far), "far.json");
        ASSERT_TRUE(read) << read.Error().Message();
        EXPECT_EQ(read->level, level);
        EXPECT_EQ(read->frameTime, kMinFrameTime);
    }

    // A round of another scene names the scene; without "frames" it plays until the round ends.
    RoundFile scene;
    scene.style.clear();
    scene.scene = "flow/main.json";
    const Result<RoundFile> s = ParseRoundFile(RoundFileText(scene), "s.json");
    ASSERT_TRUE(s) << s.Error().Message();
    EXPECT_EQ(s->scene, "flow/main.json");
    EXPECT_EQ(s->frames, -1);
}

TEST(RoundFileTest, ABadRoundNamesWhereAndWhat) {
    const std::string input = R"("input": {"screen": [540, 960], "events": []})";
    const std::string head = R"("level": 1, "style": "Runner", "seed": 7, "frameTime": 0.008333333333333333)";
    const std::pair<std::string, const char*> bad[] = {
        {"[]", "r.json: /: expected a round"},
        {"{" + head + "}", "r.json: /input: expected the round's input script"},
        {"{" + head + ", \"speed\": 2, " + input + "}", "r.json: /speed: expected one of"},
        {R"({"level": 0, "style": "Runner", "seed": 7, "frameTime": 0.01, )" + input + "}", "r.json: /level: expected"},
        {R"({"level": 2147483649, "style": "Runner", "seed": 7, "frameTime": 0.01, )" + input + "}",
         "r.json: /level: expected the level number, a whole number from 1 to 2147483648"},
        {R"({"level": 1, "seed": 7, "frameTime": 0.01, )" + input + "}", "r.json: /style: expected either"},
        {R"({"level": 1, "style": "Runner", "scene": "a.json", "seed": 7, "frameTime": 0.01, )" + input + "}", "r.json: /style: expected either"},
        {R"({"level": 1, "style": "Walker", "seed": 7, "frameTime": 0.01, )" + input + "}", "r.json: /style: expected one of"},
        {R"({"level": 1, "style": "Runner", "seed": -7, "frameTime": 0.01, )" + input + "}", "r.json: /seed: expected"},
        {R"({"level": 1, "style": "Runner", "seed": 7, "frameTime": 0, )" + input + "}", "r.json: /frameTime: expected"},
        {R"({"level": 1, "style": "Runner", "seed": 7, "frameTime": 2, )" + input + "}", "r.json: /frameTime: expected"},
        // Below the floor a round's frame counts would hang the run or leave any range.
        {R"({"level": 1, "style": "Runner", "seed": 7, "frameTime": 1e-18, )" + input + "}", "r.json: /frameTime: expected seconds from 0.0001 to 1"},
        {R"({"level": 1, "style": "Runner", "seed": 7, "frameTime": 1e-6, )" + input + "}", "r.json: /frameTime: expected"},
        {R"({"level": 1, "style": "Runner", "seed": 7, "frameTime": 5e-324, )" + input + "}", "r.json: /frameTime: expected"},
        {"{" + head + R"(, "frames": -1, )" + input + "}", "r.json: /frames: expected"},
        {"{" + head + R"(, "code": 12, )" + input + "}", "r.json: /code: expected a level code"},
        {"{" + head + R"(, "code": "", )" + input + "}", "r.json: /code: expected a level code"},
        {"{" + head + R"(, "mode": "campaign", )" + input + "}", "r.json: /mode: expected \"endless\" or \"daily\""},
        {"{" + head + R"(, "date": 20270230, )" + input + "}", "r.json: /date: expected a day"},
        {"{" + head + R"(, "date": "2027-01-04", )" + input + "}", "r.json: /date: expected a day"},
        // The input script's own faults, under /input.
        {"{" + head + R"(, "input": {"events": [{"frame": 0, "pointer": "up"}]}})", "r.json: /input/events/0: expected"},
        {"{" + head + R"(, "input": []})", "r.json: /input: expected an input script"},
        // Read as they come, the events still name the first bad one, after the input's own faults.
        {"{" + head + R"(, "input": {"events": [{"frame": 1, "pointer": "up"}, {"frame": 2, "key": "Space"}]}})",
         "r.json: /input/events/1/key: expected \"Escape\""},
        {"{" + head + R"(, "input": {"events": [{"frame": 2, "key": "Space"}], "speed": 1}})", "r.json: /input/speed: expected"},
        {"{" + head + R"(, "input": {"events": {"frame": 1}}})", "r.json: /input/events: expected a list"},
    };
    for (const auto& [text, message] : bad) {
        const Result<RoundFile> r = ParseRoundFile(text, "r.json");
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.Error().Message().rfind(message, 0), 0u) << r.Error().Message();
    }
}

TEST(RoundFileTest, ReplayTakesTheRoundsSettingsFromTheFileAlone) {
    std::vector<const char*> ok = {"lootline", "--replay", "r.json", "--trace", "t.jsonl", "--frames", "100"};
    EXPECT_TRUE(ParseOptions(static_cast<int>(ok.size()), ok.data()));
    for (const char* clash : {"--seed", "--dt", "--level", "--style", "--scene", "--input", "--bot", "--code", "--mode", "--date"}) {
        const std::string c = clash;
        const char* value = c == "--style" ? "Runner" : c == "--bot" ? "win" : c == "--mode" ? "endless" : c == "--date" ? "2027-01-04" : "1";
        std::vector<const char*> args = {"lootline", "--replay", "r.json", clash, value};
        const Result<RunOptions> o = ParseOptions(static_cast<int>(args.size()), args.data());
        ASSERT_FALSE(o) << clash;
        EXPECT_EQ(o.Error().Message(), std::string("--replay: expected either --replay or ") + clash + ", not both");
    }
}

}  // namespace

namespace {

// Real time into fixed frames: what a window and the page step, whatever the display's rate.
TEST(FixedStepsTest, OwesTheRestToTheNextCallAndCapsAStall) {
    const double dt = 1.0 / 120.0;
    FixedSteps at60(dt);
    int frames = 0;
    for (int i = 0; i < 60; ++i) frames += at60.Due(1.0 / 60.0);
    EXPECT_NEAR(frames, 120, 1);  // a second of a 60 Hz display: a second of game
    FixedSteps at144(dt);
    frames = 0;
    int idle = 0;
    for (int i = 0; i < 144; ++i) {
        const int due = at144.Due(1.0 / 144.0);
        frames += due;
        idle += due == 0;
    }
    EXPECT_NEAR(frames, 120, 1);
    EXPECT_GT(idle, 0);  // some display frames show the same game frame again
    FixedSteps stalled(dt);
    EXPECT_EQ(stalled.Due(5.0), FixedSteps::kMaxPerCall);  // a hidden tab comes back slowed, not leaping
    EXPECT_EQ(stalled.Due(dt), 1);                          // and owes nothing of the stall
    EXPECT_EQ(stalled.Due(-1.0), 0);
}

}  // namespace
