// The game over a store it cannot use as it is: garbage, a truncated file, a read-only file or
// folder, a full disk. In every case the bot still wins two rounds in a row (the second on the
// next level), the run logs exactly one warning, which names the store and the cause, and no
// progress already on disk is lost: an unwritable store keeps its file byte for byte, a corrupt
// one is kept aside whole before a fresh one is written, and one value of the wrong kind costs
// only that key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Runner.h"
#include "engine/core/File.h"
#include "engine/core/Json.h"
#include "tests/support/ProgramRuns.h"

using namespace lootline;

namespace {

namespace fs = std::filesystem;

// What is on disk after the two wins.
enum class After {
    KeptAside,  // the bad file kept aside whole, beside a fresh store the wins wrote
    Untouched,  // the file byte for byte as it was (it could not be written)
    Saved,      // the wins saved over the file, which keeps its unusable value
};

// Runs the game in a child process (the fault seam and a dropped user stay there), its output
// to /dev/null; answers its exit code, or -1 when it did not exit.
int RunGameInChild(const RunOptions& o, const std::function<void()>& before) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(240);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        before();
        _exit(RunGame(o));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Root writes into any folder whatever its mode: a read-only folder is read-only only to a user
// without that power. The child then runs as "nobody" (65534).
void LoseRootPowers() {
    if (geteuid() != 0) return;
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
}

const char* const kStored = "{\n  \"Jewels\": 77,\n  \"LevelIndex\": 4\n}\n";

TEST(StoreFaults, TheGameStaysPlayableWithOneWarningAndLosesNoStoredProgress) {
    struct Case {
        const char* name;
        std::string file;                   // the store's bytes before the run
        std::function<void(const fs::path& folder)> prepare;  // after the file is written
        std::function<void()> inChild;      // the fault seam, a dropped user
        int firstIndex;                     // the level index played first
        const char* warned;                 // the warning says this
        After after;
    };
    // The file itself may be written: only the folder refuses the new file beside it.
    const auto readOnlyFolder = [](const fs::path& folder) {
        if (geteuid() == 0 && (chown(folder.c_str(), 65534, 65534) != 0 || chown((folder / "store.json").c_str(), 65534, 65534) != 0))
            FAIL() << "cannot hand the folder to nobody";
        fs::permissions(folder, fs::perms(0555));
    };
    const Case cases[] = {
        {"garbage", "\x7f" "ELF\x02\x01 not a store at all", nullptr, [] {}, 0, "is not usable", After::KeptAside},
        {"truncated", std::string(kStored).substr(0, 22), nullptr, [] {}, 0, "is not usable", After::KeptAside},
        // One setting of the wrong kind: the rest of the progress stays.
        {"a value of the wrong kind", "{\"Sound\": \"1\", \"LevelIndex\": 3}", nullptr, [] {}, 3,
         "\"Sound\" is \"1\", not a whole number", After::Saved},
        {"a read-only file", kStored, [](const fs::path& folder) { fs::permissions(folder / "store.json", fs::perms(0444)); },
         [] {}, 4, "is read-only", After::Untouched},
        {"a read-only folder", kStored, readOnlyFolder, LoseRootPowers, 4, "a folder where a temporary file can be made", After::Untouched},
        {"a full disk", kStored, nullptr, [] { SimulateFullDiskAfter(0); }, 4, "No space left on device", After::Untouched},
        {"a disk that fills up in the middle of the file", kStored, nullptr, [] { SimulateFullDiskAfter(12); }, 4,
         "No space left on device", After::Untouched},
    };

    char pattern[] = "/tmp/lootline-store-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    // Readable by the unprivileged child; its trace goes to a folder it may write.
    fs::permissions(root, fs::perms(0755));
    const fs::path assets = root / "assets";
    fs::copy(fs::path(LOOTLINE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / "store";
        const fs::path out = root / "out";
        fs::create_directories(out);
        fs::permissions(out, fs::perms(0777));
        fs::create_directories(folder);
        const fs::path store = folder / "store.json";
        std::ofstream(store, std::ios::binary) << c.file;
        fs::permissions(store, fs::perms(0644));
        if (c.prepare) c.prepare(folder);
        const auto mode = fs::status(store).permissions();

        RunOptions o;
        o.headless = true;
        o.assets = assets.string();
        o.store = store.string();
        o.trace = (out / "trace.jsonl").string();
        o.bot = "win";
        o.rounds = 2;
        EXPECT_EQ(RunGameInChild(o, c.inChild), 0);

        const std::vector<Json> trace = TraceFileLines(o.trace);
        std::vector<int> levels, won;
        std::vector<std::string> warnings;
        for (const Json& line : trace) {
            const std::string event = line.value("event", "");
            if (event == "level") levels.push_back(line.value("levelIndex", -1));
            if (event == "botEnd" && line.value("outcome", "") == "won") won.push_back(1);
            if (event == "log" && line.value("level", "") == "warning") warnings.push_back(line.value("text", ""));
        }
        // Played on: the stored level (or the first), then the next one, both won.
        EXPECT_EQ(levels, (std::vector<int>{c.firstIndex, c.firstIndex + 1}));
        EXPECT_EQ(won.size(), 2u);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(store.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.warned), std::string::npos) << warnings[0];

        fs::permissions(folder, fs::perms(0755));
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
        if (c.after == After::KeptAside) {
            // The bad file, whole, beside a fresh store that the two wins wrote.
            ASSERT_EQ(files.size(), 2u);
            const fs::path aside = folder / (files[0] == "store.json" ? files[1] : files[0]);
            EXPECT_NE(aside.filename().string().find("store.json.corrupt-"), std::string::npos);
            EXPECT_EQ(ReadText(aside), c.file);
            const Json now = Json::parse(ReadText(store), nullptr, false);
            EXPECT_EQ(now.value("LevelIndex", -1), 2);
        } else if (c.after == After::Saved) {
            EXPECT_EQ(files, std::vector<std::string>{"store.json"});
            const Json now = Json::parse(ReadText(store), nullptr, false);
            EXPECT_EQ(now.value("LevelIndex", -1), c.firstIndex + 2);
            EXPECT_EQ(now.value("Sound", ""), "1");
        } else {
            // Nothing on disk changed: no temporary left, the file's bytes and mode as they were.
            EXPECT_EQ(files, std::vector<std::string>{"store.json"});
            EXPECT_EQ(ReadText(store), c.file);
            EXPECT_EQ(fs::status(store).permissions(), mode);
        }
        fs::remove_all(folder);
        fs::remove_all(out);
    }
    fs::remove_all(root);
}

}  // namespace
