#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/NoDisplayPlay.h"
#include "app/Options.h"
#include "app/Runner.h"
#include "engine/core/Json.h"
#include "engine/render/Image.h"
#include "tests/support/ProgramRuns.h"

using namespace lootline;

namespace {

Result<RunOptions> Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "lootline");
    Result<RunOptions> o = ParseOptions(static_cast<int>(args.size()), args.data());
    if (!o) error = o.Error().Message();
    return o;
}

TEST(Options, GoodAndBadCommandLines) {
    std::string error;
    auto o = Parse({"--headless", "--scene", "a.json", "--frames", "10", "--dt", "0.01", "--seed", "7", "--trace",
                    "t.jsonl", "--trace-every", "4", "--store", "s.json", "--input", "i.json"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 10);
    EXPECT_DOUBLE_EQ(o->dt, 0.01);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->store, "s.json");
    EXPECT_EQ(o->traceEvery, 4);
    EXPECT_EQ(o->fps, -1);
    EXPECT_EQ(o->samples, 1);
    EXPECT_EQ(o->edgeFilter, -1);
    EXPECT_FALSE(o->stats || o->draw);
    auto plain = Parse({"--samples", "1"}, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->samples, 1);

    struct Good {
        std::vector<const char*> args;
        int64_t fps;
        bool stats, draw;
    };
    const Good good[] = {
        {{"--fps", "0"}, 0, false, false},
        {{"--fps", "60", "--stats"}, 60, true, false},
        {{"--headless", "--draw", "--fps", "1000"}, 1000, false, true},
    };
    auto series = Parse({"--bot", "mixed", "--rounds", "10000"}, error);
    ASSERT_TRUE(series) << error;
    EXPECT_EQ(series->rounds, 10000);
    EXPECT_EQ(series->bot, "mixed");
    for (const Good& g : good) {
        auto p = Parse(g.args, error);
        ASSERT_TRUE(p) << g.args[0] << ": " << error;
        EXPECT_EQ(p->fps, g.fps) << g.args[0];
        EXPECT_EQ(p->stats, g.stats) << g.args[0];
        EXPECT_EQ(p->draw, g.draw) << g.args[0];
    }

    const std::vector<std::vector<const char*>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--dt", "0"}, {"--dt", "nan"},
        {"--dt", "2"}, {"--seed", "x"},   {"--bogus"},        {"--scene", ""},
        {"--trace-every", "-1"}, {"--trace-every", "often"},
        {"--seed", "-1"}, {"--seed", "99999999999999999999"},
        {"--fps"}, {"--fps", "-1"}, {"--fps", "1001"}, {"--fps", "fast"},
        {"--samples", "0"}, {"--samples", "3"}, {"--samples", "16"}, {"--samples", "many"},
        // A series is the bot's, needs a count, and a mix needs a series.
        {"--rounds", "5"}, {"--bot", "win", "--rounds", "0"}, {"--bot", "win", "--rounds", "many"},
        {"--bot", "mixed"}, {"--bot", "sometimes", "--rounds", "5"},
        // Below a tenth of a millisecond a frame count from seconds is a hang or out of range.
        {"--dt", "1e-18"}, {"--dt", "1e-6"}, {"--dt", "5e-324"}, {"--dt", "0.00009"}, {"--dt", "-0.01"},
        // Above what the store's 32-bit level index can hold.
        {"--level", "0"}, {"--level", "2147483649"},
    };
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
        if (args.size() == 2) {
            EXPECT_EQ(error.rfind(std::string(args[0]) + ": expected", 0), 0u) << error;
        }
    }
    auto edges = Parse({"--dt", "0.0001", "--level", "2147483648"}, error);
    ASSERT_TRUE(edges) << error;
    EXPECT_EQ(edges->level, 2147483648);

    // Frame counts from seconds: whole frames, a hair under a whole number counting as it, and
    // never a number out of range for a frame time outside the options' range.
    const struct {
        double seconds, frameTime;
        int64_t frames;
    } counts[] = {{90, 1.0 / 120, 10800}, {1, 1.0 / 120, 120}, {1, 0.01, 100}, {1, 0.007, 142}, {90, 1e-4, 900000},
                  {90, 1, 90},          {90, 1e-18, -1},     {90, 5e-324, -1}, {90, 0, -1},     {1e300, 0.01, -1}};
    for (const auto& c : counts) EXPECT_EQ(FramesIn(c.seconds, c.frameTime), c.frames) << c.seconds << " s at " << c.frameTime;
}

TEST(InputScriptTest, ParsesEventsInFrameOrderAndRefusesBadOnes) {
    auto s = ParseInputScript(R"({"screen": [540, 960], "events": [
        {"frame": 40, "pointer": "up"}, {"frame": 10, "pointer": "down", "x": 270, "y": 300},
        {"frame": 11, "pointer": "move", "x": 280, "y": 300}, {"frame": 90, "key": "Escape"},
        {"frame": 60, "click": "StartButton"}]})",
                              "i.json");
    ASSERT_TRUE(s) << s.Error().Message();
    EXPECT_EQ(s->screenWidth, 540);
    ASSERT_EQ(s->events.size(), 5u);
    EXPECT_EQ(s->events[0].frame, 10);
    EXPECT_EQ(s->events.back().kind, ScriptEvent::Key);

    // Each names the script, where the fault is and what was expected there.
    const std::pair<const char*, const char*> bad[] = {
        {"[]", "i.json: /: expected an input script"},
        {R"({"events": [{"pointer": "down", "x": 1, "y": 1}]})", "i.json: /events/0: expected an object with \"frame\""},
        {R"({"events": [{"frame": 0, "pointer": "up"}]})", "i.json: /events/0: expected"},
        // The frame after it would overflow; a billion frames are 96 days of play.
        {R"({"events": [{"frame": 9223372036854775807, "pointer": "up"}]})", "i.json: /events/0: expected an object with \"frame\" (a whole number from 1 to 1000000000)"},
        {R"({"events": [{"frame": 1000000001, "click": "B"}]})", "i.json: /events/0: expected"},
        // Beyond a float's range the position would reach the game as infinity.
        {R"({"events": [{"frame": 1, "pointer": "move", "x": 1e39, "y": 1}]})", "i.json: /events/0/x: expected pixels within the range of a float"},
        {R"({"events": [{"frame": 1, "pointer": "down", "x": 1, "y": -1e39}]})", "i.json: /events/0/y: expected pixels within the range of a float"},
        {R"({"events": [{"frame": 1, "pointer": "down"}]})", "i.json: /events/0: expected \"x\" and \"y\""},
        {R"({"events": [{"frame": 1, "pointer": "sideways"}]})", "i.json: /events/0/pointer: expected"},
        {R"({"events": [{"frame": 1, "key": "Space"}]})", "i.json: /events/0/key: expected \"Escape\""},
        {R"({"events": [{"frame": 1}]})", "i.json: /events/0: expected \"pointer\""},
        {R"({"screen": [0, 10]})", "i.json: /screen: expected [width, height]"},
        {R"({"speed": 1})", "i.json: /speed: expected \"screen\" or \"events\""},
        {"{\"events\": [\n  {\"frame\": 1, \"key\": \"Escape\"}\n  {\"frame\": 2}]}", "i.json: line 3, column 3: expected valid JSON"},
    };
    for (const auto& [text, message] : bad) {
        const Result<InputScript> r = ParseInputScript(text, "i.json");
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.Error().Message().rfind(message, 0), 0u) << r.Error().Message();
    }
}

TEST(InputScriptTest, FramesFeedTheInputStateAndClicksReleaseNextFrame) {
    auto s = ParseInputScript(R"({"events": [{"frame": 2, "pointer": "down", "x": 5, "y": 6},
        {"frame": 3, "pointer": "up"}, {"frame": 5, "click": "Button"}, {"frame": 8, "click": "Ghost"}]})",
                              "i.json");
    ASSERT_TRUE(s);
    InputState input;
    std::vector<std::string> problems;
    auto find = [](const std::string& name, Vec2& at) {
        if (name != "Button") return false;
        at = {100, 200};
        return true;
    };
    std::vector<std::string> seen;
    ScriptCursor cursor;
    for (int64_t f = 1; f <= 9; ++f) {
        ApplyScriptFrame(*s, f, cursor, input, find, problems);
        input.BeginFrame();
        if (input.PointerPressed()) seen.push_back("press@" + std::to_string(f));
        if (input.PointerReleased()) seen.push_back("release@" + std::to_string(f));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"press@2", "release@3", "press@5", "release@6"}));
    EXPECT_EQ(input.PointerPosition(), Vec2(100, 200));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Ghost"), std::string::npos);
}

TEST(InputScriptTest, EventsOfOneFrameKeepFileOrderWhateverOrderFramesComeIn) {
    auto s = ParseInputScript(R"({"events": [{"frame": 4, "pointer": "move", "x": 9, "y": 9},
        {"frame": 3, "pointer": "down", "x": 1, "y": 1}, {"frame": 4, "pointer": "move", "x": 2, "y": 2},
        {"frame": 3, "pointer": "move", "x": 3, "y": 3}, {"frame": 7, "pointer": "up"}]})",
                              "i.json");
    ASSERT_TRUE(s);
    InputState input;
    std::vector<std::string> problems;
    ScriptCursor cursor;
    // Played forward, then back from the start and with a jump, as a second run on one cursor.
    for (const std::vector<int64_t>& frames : {std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}, {3, 4, 7}, {7, 3, 4}}) {
        std::vector<std::string> seen;
        for (int64_t f : frames) {
            ApplyScriptFrame(*s, f, cursor, input, nullptr, problems);
            input.BeginFrame();
            const Vec2 p = input.PointerPosition();
            seen.push_back(std::to_string(f) + (input.PointerHeld() ? " held " : " up ") + std::to_string(int(p.x)));
        }
        // Frame 3: down at 1, then the move to 3; frame 4: the move to 9, then the one to 2.
        const std::vector<std::string> each = {"1 up 0", "2 up 0", "3 held 3", "4 held 2", "5 held 2", "6 held 2", "7 up 2"};
        std::vector<std::string> expected;
        for (int64_t f : frames) expected.push_back(each[static_cast<size_t>(f - 1)]);
        EXPECT_EQ(seen, expected);
    }
    EXPECT_TRUE(problems.empty());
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
    EXPECT_EQ(run(common + " --dt 1e-18 --bot win"), 2);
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

struct ProgramRun {
    int exit = -1;
    std::string err;                 // what it wrote to stderr
    std::vector<Json> trace;         // its trace lines, when a trace was asked for in `dir`
};

// Runs the program headless on the source tree's assets with a store and a trace in `dir`; its
// files may grow to `fileSizeLimit` bytes.
ProgramRun RunProgram(const std::string& dir, const std::string& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    const std::string exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
    const std::string trace = dir + "/trace.jsonl";
    std::filesystem::remove(trace);
    const std::string cmd = exe + " --headless --assets " + std::string(LOOTLINE_SOURCE_DIR) + "/assets --store " + dir +
                            "/s.json --trace " + trace + " " + args + " >/dev/null 2>" + dir + "/err.txt";
    ProgramRun r;
    r.exit = fileSizeLimit == RLIM_INFINITY ? WEXITSTATUS(std::system(cmd.c_str())) : RunUnderFileSizeLimit(cmd, fileSizeLimit);
    std::ifstream err(dir + "/err.txt");
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) r.trace.push_back(Json::parse(line, nullptr, false));
    return r;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(LOOTLINE_BINARY_DIR) + "/app/lootline")) GTEST_SKIP() << "the program is not built";
        dir = std::filesystem::temp_directory_path() / ("lootline-program-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void WriteScript(const std::string& text) { std::ofstream(dir + "/script.json") << text; }
    std::string dir;
};

// Output that cannot be written in full is a failure that says what was lost; a path that cannot
// be written at all, or that names a file another option names, is refused before the first
// frame, with 2, as a bad option is.
TEST_F(ProgramTest, LostOrUnwritableOutputIsReportedAndFails) {
    std::ofstream(dir + "/plain-file") << "x";
    // Each of these would hold the start for ever, or read without end, before the first frame.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // The helper's store, larger than the file size limit below, and a round to replay.
    std::string store = "{\"LevelIndex\": 0";
    for (int i = 0; i < 400; ++i) store += ", \"Padding" + std::to_string(i) + "\": " + std::to_string(i);
    store += "}\n";
    std::ofstream(dir + "/s.json") << store;
    const std::string round = R"({"level": 1, "style": "Runner", "seed": 1, "frameTime": 0.008333333333333333, "frames": 5,
        "input": {"screen": [540, 960], "events": []}})";
    std::ofstream(dir + "/round.json") << round;
    WriteScript(R"({"events": []})");
    std::filesystem::create_symlink(dir + "/s.json", dir + "/link.json");
    std::filesystem::create_directories(dir + "/assets");
    std::ofstream(dir + "/assets/scene.json") << "{}";
    struct Case {
        std::string args;
        int exit;
        std::string says;
        rlim_t fileSizeLimit = RLIM_INFINITY;
    };
    const std::string ownFile = ": expected a file of its own, not the one ";
    const Case cases[] = {
        {"--frames 5 --trace /dev/full", 1, "the trace was not written in full: /dev/full: expected room to write the whole trace"},
        {"--frames 5 --screenshot " + dir + "/missing/shot.png", 2, "does not"},
        {"--frames 5 --screenshot " + dir + "/plain-file/shot.png", 2, "the screenshot"},
        {"--frames 5 --screenshot " + dir, 2, "it is a folder"},
        {"--frames 5 --trace " + dir + "/missing/t.jsonl", 2, "the trace"},
        {"--frames 5 --trace " + dir + "/fifo", 2, "the trace " + dir + "/fifo: expected a regular file for the trace (it is a FIFO"},
        {"--frames 5 --trace /dev/zero", 2, "expected a regular file for the trace (it is a FIFO, a device or a socket)"},
        {"--frames 5 --screenshot " + dir + "/fifo", 2, "expected a regular file to write (it is a FIFO"},
        {"--frames 5 --input " + dir + "/fifo", 2, "the input script " + dir + "/fifo: expected a regular file of at most 64 MB (it is not a regular file"},
        {"--frames 5 --input /dev/zero", 2, "/dev/zero: expected a regular file of at most 64 MB"},
        {"--frames 5 --input " + dir, 2, "expected a file (it is a folder)"},
        {"--frames 5 --scene flow", 2, "flow: expected a readable file (it is a folder)"},
        // Two options, one file: the same file, the same path for one not there yet, a link to it.
        {"--frames 5 --trace " + dir + "/s.json", 2, "--trace" + ownFile + "--store names"},
        {"--frames 5 --screenshot " + dir + "/../" + std::filesystem::path(dir).filename().string() + "/s.json", 2,
         "--screenshot" + ownFile + "--store names"},
        {"--frames 5 --record " + dir + "/link.json", 2, "--record" + ownFile + "--store names"},
        {"--frames 5 --record " + dir + "/./trace.jsonl", 2, "--trace" + ownFile + "--record names"},
        {"--replay " + dir + "/round.json --trace " + dir + "/round.json", 2, "--trace" + ownFile + "--replay names"},
        {"--frames 5 --input " + dir + "/script.json --record " + dir + "/script.json", 2, "--record" + ownFile + "--input names"},
        {"--frames 5 --assets " + dir + "/assets --scene scene.json --trace " + dir + "/assets/scene.json", 2,
         "--trace" + ownFile + "--scene names"},
        // A device is no file to overwrite: two options may share /dev/null.
        {"--frames 5 --trace /dev/null --record /dev/null", 0, ""},
        // Under a file size limit the long trace cannot be written, nor the store after the win
        // (larger than the limit): both are reported, the run ends with 1 (not killed), the cut
        // trace and the store's temporary are removed and the store is left as it was.
        {"--bot win", 1, "the trace was not written in full: " + dir + "/trace.jsonl: expected room to write the whole trace "
                         "(File too large); the cut file is removed", 4096},
    };
    for (const Case& c : cases) {
        // The case's own --trace comes last and wins over the helper's.
        const ProgramRun r = RunProgram(dir, c.args, c.fileSizeLimit);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        if (c.exit == 2 || c.fileSizeLimit != RLIM_INFINITY) {
            EXPECT_TRUE(r.trace.empty()) << "ran before refusing, or left a cut trace: " << c.args;
        }
        if (c.fileSizeLimit != RLIM_INFINITY) {
            EXPECT_NE(r.err.find("Could not save the store"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(ReadText(dir + "/s.json") == store) << "the store changed: " << c.args;
        EXPECT_EQ(ReadText(dir + "/round.json"), round) << c.args;
        EXPECT_EQ(ReadText(dir + "/assets/scene.json"), "{}") << c.args;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path() << " after " << c.args;
    }
    // A picture into a full disk: the whole run happens, then it fails saying so (when GL is here).
    const ProgramRun shot = RunProgram(dir, "--frames 2 --screenshot /dev/full");
    if (shot.err.find("no GL") == std::string::npos) {
        EXPECT_EQ(shot.exit, 1) << shot.err;
        EXPECT_NE(shot.err.find("the screenshot was not written: /dev/full: expected room to write the PNG"), std::string::npos)
            << shot.err;
    }
}

// Escape quits in every scene, also one without a game manager (the default test scene); and a
// problem of the input script is traced on the frame its event was for.
TEST_F(ProgramTest, EscapeQuitsAnySceneAndScriptProblemsCarryTheirFrame) {
    WriteScript(R"({"events": [{"frame": 3, "click": "NoSuchButton"}, {"frame": 7, "key": "Escape"}]})");
    const ProgramRun r = RunProgram(dir, "--frames 100 --input " + dir + "/script.json");
    EXPECT_EQ(r.exit, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    const Json& quit = r.trace.back();
    EXPECT_EQ(quit.value("event", ""), "quit");
    EXPECT_EQ(quit.value("frames", 0), 7);
    EXPECT_EQ(quit.value("requested", false), true);
    int problems = 0;
    for (const Json& line : r.trace)
        if (line.value("event", "") == "log" && line.value("text", "").find("NoSuchButton") != std::string::npos) {
            ++problems;
            EXPECT_EQ(line.value("frame", 0), 3) << line.dump();
        }
    EXPECT_EQ(problems, 1);
}

// A quit belongs to the run that asked for it: after a run in this process ended on Escape, the
// next one runs all its frames.
TEST(RunGameInProcess, EscapeInOneRunDoesNotEndTheNext) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lootline-runs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "escape.json") << R"({"events": [{"frame": 4, "key": "Escape"}]})";
    auto quitLine = [](const std::filesystem::path& trace) {
        std::ifstream in(trace);
        Json last;
        for (std::string line; std::getline(in, line);) last = Json::parse(line, nullptr, false);
        return last;
    };
    RunOptions o;
    o.headless = true;
    o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    o.store = (dir / "store.json").string();
    o.frames = 12;
    o.input = (dir / "escape.json").string();
    o.trace = (dir / "first.jsonl").string();
    ASSERT_EQ(RunGame(o), 0);
    const Json first = quitLine(o.trace);
    EXPECT_EQ(first.value("frames", 0), 4);
    EXPECT_EQ(first.value("requested", false), true);

    o.input.clear();
    o.trace = (dir / "second.jsonl").string();
    ASSERT_EQ(RunGame(o), 0);
    const Json second = quitLine(o.trace);
    EXPECT_EQ(second.value("event", ""), "quit");
    EXPECT_EQ(second.value("frames", 0), 12);
    EXPECT_EQ(second.value("requested", true), false);
    std::filesystem::remove_all(dir);
}

// scripts/play builds in the repository but runs the game in the folder it was started from, so
// relative paths the user gives are the user's; it asks setup for what playing needs alone.
// Checked on a copy of the script whose setup, build and game are stand-ins that report what they
// were given.
TEST_F(ProgramTest, PlayScriptRunsTheGameInTheUsersFolder) {
    namespace fs = std::filesystem;
    const fs::path repo = fs::path(dir) / "repo";
    fs::create_directories(repo / "scripts");
    fs::create_directories(repo / "build/play/app");
    fs::create_directories(fs::path(dir) / "bin");
    fs::create_directories(fs::path(dir) / "user");
    fs::copy_file(fs::path(LOOTLINE_SOURCE_DIR) / "scripts/play", repo / "scripts/play");
    auto stub = [](const fs::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    };
    stub(repo / "scripts/setup", "echo \"$@\" > \"" + dir + "/setup.txt\"");
    stub(fs::path(dir) / "bin/cmake", "exit 0");
    stub(repo / "build/play/app/lootline", "pwd > \"" + dir + "/seen.txt\"; echo \"$@\" >> \"" + dir + "/seen.txt\"");
    const std::string cmd = "cd " + dir + "/user && PATH=" + dir + "/bin:$PATH " + (repo / "scripts/play").string() +
                            " --headless --trace run.jsonl --input my.json >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    std::ifstream seen(dir + "/seen.txt");
    std::string where, args;
    std::getline(seen, where);
    std::getline(seen, args);
    EXPECT_EQ(fs::canonical(where), fs::canonical(fs::path(dir) / "user"));
    EXPECT_NE(args.find("--trace run.jsonl --input my.json"), std::string::npos) << args;
    EXPECT_NE(args.find("--assets " + repo.string() + "/assets"), std::string::npos) << args;
    std::string setup;
    std::getline(std::ifstream(dir + "/setup.txt"), setup);
    EXPECT_EQ(setup, "play");

    // Bare, it adds nothing that chooses what plays, so that without a display the game plays
    // its own choice (WithoutADisplayLevelOneIsWonOnAStoreOfItsOwn).
    const std::string bare = "cd " + dir + "/user && PATH=" + dir + "/bin:$PATH " + (repo / "scripts/play").string() + " >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(bare.c_str())), 0);
    std::ifstream again(dir + "/seen.txt");
    std::getline(again, where);
    std::getline(again, args);
    EXPECT_EQ(args, "--assets " + repo.string() + "/assets");
    // The validator is a word the game takes first only.
    const std::string validate = "cd " + dir + "/user && PATH=" + dir + "/bin:$PATH " + (repo / "scripts/play").string() +
                                 " validate --levels 2 >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(validate.c_str())), 0);
    std::ifstream validated(dir + "/seen.txt");
    std::getline(validated, where);
    std::getline(validated, args);
    EXPECT_EQ(args, "validate --assets " + repo.string() + "/assets --levels 2");
    // What leaves the choice to the game: options that only watch the run.
    const std::pair<std::vector<const char*>, bool> lines[] = {
        {{"--assets", "a"}, true},       {{"--stats", "--trace", "t.jsonl"}, true}, {{"--frames", "600"}, false},
        {{"--style", "Runner"}, false},  {{"--scene", "showcase/showcase.json"}, false}, {{"--input", "my.json"}, false},
    };
    for (const auto& [line, leaves] : lines) {
        std::string error;
        const Result<RunOptions> parsed = Parse(line, error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(LeavesPlayToProgram(*parsed), leaves) << line[0];
    }
}

// With no display and nothing chosen on the command line (scripts/play on a machine without a
// desktop), the game says so, the bot wins level 1 on a store of its own,
// sums the round up and leaves a screenshot, and the player's own store is not touched. Once the
// command line chooses what plays, it plays that.
TEST_F(ProgramTest, WithoutADisplayLevelOneIsWonOnAStoreOfItsOwn) {
    namespace fs = std::filesystem;
    const std::string exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
    fs::create_directories(dir + "/tmp");
    fs::create_directories(dir + "/data");
    auto run = [&](const std::string& args, std::string& out) {
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR=" + dir + "/tmp XDG_DATA_HOME=" + dir + "/data " +
                                exe + " --assets " + LOOTLINE_SOURCE_DIR + "/assets" + args + " >" + dir + "/out.txt 2>&1";
        const int rc = WEXITSTATUS(std::system(cmd.c_str()));
        std::ifstream in(dir + "/out.txt");
        out.assign(std::istreambuf_iterator<char>(in), {});
        return rc;
    };
    std::string out;
    ASSERT_EQ(run("", out), 0) << out;
    EXPECT_NE(out.find("no window: no display"), std::string::npos) << out;
    EXPECT_NE(out.find("summary: level 1 won, 8 jewels taken, value 150, "), std::string::npos) << out;
    // It stops a second after the finish screen, not at the frame cap.
    long long frames = 0;
    const size_t at = out.find(", value 150, ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + at, ", value 150, %lld frames in ", &frames), 1) << out;
    EXPECT_GT(frames, 2000);
    EXPECT_LT(frames, 3000);
    EXPECT_FALSE(fs::exists(dir + "/data/lootline")) << "the player's store was written";
    // The temporary folder keeps the screenshot alone; without headless drawing, nothing at all.
    const size_t shot = out.find("lootline: screenshot: ");
    std::vector<fs::path> left;
    for (const auto& e : fs::recursive_directory_iterator(dir + "/tmp"))
        if (e.is_regular_file()) left.push_back(e.path());
    if (shot == std::string::npos) {
        EXPECT_NE(out.find("lootline: no screenshot ("), std::string::npos) << out;
        EXPECT_TRUE(left.empty());
    } else {
        const std::string path = out.substr(shot + 22, out.find('\n', shot) - shot - 22);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(fs::canonical(left[0]), fs::canonical(path));
        const Result<Image> picture = LoadImageFile(path);
        ASSERT_TRUE(picture) << picture.Error().Message();
        EXPECT_EQ(picture->width, 540);
        EXPECT_EQ(picture->height, 960);
    }

    // Chosen on the command line: that is what plays, on the player's store, with no summary
    // unless asked for.
    fs::remove_all(dir + "/tmp");
    fs::create_directories(dir + "/tmp");
    ASSERT_EQ(run(" --frames 30", out), 0) << out;
    EXPECT_NE(out.find("no window: no display"), std::string::npos) << out;
    EXPECT_EQ(out.find("summary:"), std::string::npos) << out;
    EXPECT_NE(out.find("lootline: 30 frames"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(dir + "/tmp"));
    ASSERT_EQ(run(" --headless --frames 30 --summary --store " + dir + "/s.json", out), 0) << out;
    EXPECT_EQ(out.find("no window"), std::string::npos) << out;
    EXPECT_NE(out.find("summary: level 1 still playing, 0 jewels taken, value 0, 30 frames in "), std::string::npos) << out;
    // A lost round ends the run too, a second (120 frames) after its game-over screen shows.
    std::ofstream(dir + "/at3.json") << R"({"LevelIndex": 2})";
    ASSERT_EQ(run(" --headless --until-round-end --summary --store " + dir + "/at3.json --trace " + dir +
                      "/lost.jsonl --input " + LOOTLINE_SOURCE_DIR + "/assets/game/routes/lost.json",
                  out),
              0)
        << out;
    int64_t screenAt = -1, quitAt = -1;
    std::ifstream lost(dir + "/lost.jsonl");
    for (std::string line; std::getline(lost, line);) {
        const Json j = Json::parse(line, nullptr, false);
        if (j.value("invoked", "") == "GameOverEvent") screenAt = j.value("frame", int64_t{-1});
        if (j.value("event", "") == "quit") quitAt = j.value("frames", int64_t{-1});
    }
    ASSERT_GT(screenAt, 0);
    EXPECT_EQ(quitAt, screenAt + 120);
    EXPECT_NE(out.find("summary: level 3 lost, 0 jewels taken, value 0, " + std::to_string(quitAt) + " frames in "),
              std::string::npos)
        << out;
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
        const std::string cmd = exe + " --headless --scene showcase/showcase.json --assets " + assets + " --store " + dir + "/s.json --frames 40" +
                                " --screenshot " + png + extra + " >/dev/null 2>&1";
        return WEXITSTATUS(std::system(cmd.c_str()));
    };
    const int rc = shoot("", dir + "/plain.png");
    if (rc == 1) GTEST_SKIP() << "no GL without a display on this machine";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(shoot(" --input " + assets + "/showcase/click.json", dir + "/clicked.png"), 0);
    const Result<Image> plainLoad = LoadImageFile(dir + "/plain.png");
    const Result<Image> clickedLoad = LoadImageFile(dir + "/clicked.png");
    ASSERT_TRUE(plainLoad) << plainLoad.Error().Message();
    ASSERT_TRUE(clickedLoad) << clickedLoad.Error().Message();
    const Image& plain = *plainLoad;
    const Image& clicked = *clickedLoad;
    ASSERT_EQ(plain.width, 540);
    ASSERT_EQ(plain.height, 960);
    // The button: 520 x 160 canvas px from 160 px above the bottom, at half scale (rows from the top).
    const int bx = 270 - 120, by = 960 - 90;
    EXPECT_GT(plain.At(bx, by, 0), 200);  // orange: much red, some green, little blue
    EXPECT_LT(plain.At(bx, by, 2), 90);
    // The label's row, counted over its width: the green text is there only after the click.
    auto greenPixels = [](const Image& img) {
        int n = 0;
        for (int x = 60; x < 480; ++x)
            for (int y = 960 - 230; y < 960 - 185; ++y)
                if (img.At(x, y, 1) > 200 && img.At(x, y, 0) < 180) ++n;
        return n;
    };
    EXPECT_EQ(greenPixels(plain), 0);
    EXPECT_GT(greenPixels(clicked), 50);
    // Drawn every frame, the last frame's own picture shows the same.
    ASSERT_EQ(shoot(" --draw --input " + assets + "/showcase/click.json", dir + "/drawn.png"), 0);
    const Result<Image> drawnLoad = LoadImageFile(dir + "/drawn.png");
    ASSERT_TRUE(drawnLoad) << drawnLoad.Error().Message();
    EXPECT_GT(drawnLoad->At(bx, by, 0), 200);
    EXPECT_GT(greenPixels(*drawnLoad), 50);
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace

// --stats sums a run up at its end: the frame times in order (median <= 99th percentile <=
// worst), the frames over budget, the draws (none headless unless --draw) and the peak memory.
TEST_F(ProgramTest, StatsPrintTheirLinesAtTheEnd) {
    const std::string exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
    auto run = [&](const std::string& extra, std::string& out) {
        const std::string cmd = exe + " --headless --assets " + std::string(LOOTLINE_SOURCE_DIR) + "/assets --store " +
                                dir + "/s.json --frames 30 --stats" + extra + " >" + dir + "/out.txt 2>&1";
        const int rc = WEXITSTATUS(std::system(cmd.c_str()));
        std::ifstream in(dir + "/out.txt");
        out.assign(std::istreambuf_iterator<char>(in), {});
        return rc;
    };
    std::string out;
    ASSERT_EQ(run("", out), 0) << out;
    double median = 0, p99 = 0, worst = 0, frames = 0, memory = 0;
    const size_t at = out.find("stats: ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "stats: %lf frames, frame time median %lf ms, 99th percentile %lf ms, worst %lf ms",
                          &frames, &median, &p99, &worst),
              4)
        << out;
    EXPECT_EQ(frames, 30);
    EXPECT_GT(median, 0);
    EXPECT_LE(median, p99);
    EXPECT_LE(p99, worst);
    EXPECT_NE(out.find("frames over the budget of 8.33 ms"), std::string::npos) << out;
    EXPECT_NE(out.find("stats: no frame drawn"), std::string::npos) << out;
    const size_t mem = out.find("stats: peak memory ");
    ASSERT_NE(mem, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + mem, "stats: peak memory %lf MB", &memory), 1);
    EXPECT_GT(memory, 1);

    const int drawn = run(" --draw --fps 60", out);
    if (drawn == 2 && out.find("no GL") != std::string::npos) GTEST_SKIP() << "no GL without a display here";
    ASSERT_EQ(drawn, 0) << out;
    EXPECT_NE(out.find("over the budget of 16.67 ms"), std::string::npos) << out;
    double draws = 0, drawnFrames = 0;
    const size_t line = out.rfind("stats: ", out.find(" draws per frame ("));
    ASSERT_NE(line, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + line, "stats: %lf draws per frame (%lf frames drawn)", &draws, &drawnFrames), 2)
        << out;
    EXPECT_GT(draws, 0);
    EXPECT_EQ(drawnFrames, 30);
}
