#include "engine/platform/KeyValueStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace lootline {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = testing::TempDir() + "lootline-store-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Files of `folder` whose name starts with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A log that keeps its warnings and keeps quiet on stderr.
struct CapturedLog {
    CapturedLog() {
        log.SetEcho(false, false);
        log.AddSink([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Warning) warnings.push_back(text);
        });
    }
    Log log;
    std::vector<std::string> warnings;
};

class FileStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    TempFolder folder;
    std::string path = folder / "store.json";
    CapturedLog captured;
};

// Both stores answer the same to the same calls.
TEST(KeyValueStore, MemoryAndFileStoresAgreeOnBasicCalls) {
    TempFolder folder;
    MemoryStore memory;
    FileStore file(folder / "store.json");
    for (KeyValueStore* store : {static_cast<KeyValueStore*>(&memory), static_cast<KeyValueStore*>(&file)}) {
        EXPECT_FALSE(store->HasKey("level"));
        EXPECT_EQ(store->GetInt("level"), 0);
        EXPECT_EQ(store->GetInt("level", -5), -5);
        EXPECT_TRUE(store->SetInt("level", 3));
        EXPECT_TRUE(store->SetInt("level", 4));
        EXPECT_TRUE(store->HasKey("level"));
        EXPECT_EQ(store->GetInt("level", -5), 4);
        store->DeleteKey("level");
        store->DeleteKey("never set");
        EXPECT_FALSE(store->HasKey("level"));
        EXPECT_EQ(store->GetInt("level", -5), -5);
    }
}

TEST_F(FileStoreTest, ValuesSurviveIntoANewStoreOnTheSamePath) {
    const std::vector<std::pair<std::string, int>> values = {
        {"level", 12},
        {"smallest", INT_MIN},
        {"largest", INT_MAX},
        {"zero", 0},
        {"", 7},
        {"quote \" and backslash \\", 8},
        {"new\nline", 9},
        {std::string("nul\0inside", 10), 10},
        {"juwelen \xc3\xbc \xe2\x82\xac", 11},
    };
    {
        FileStore store(path, &captured.log);
        for (const auto& [key, value] : values) EXPECT_TRUE(store.SetInt(key, value)) << key;
        store.SetInt("deleted", 1);
        store.DeleteKey("deleted");
    }
    FileStore again(path, &captured.log);
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(again.HasKey(key)) << key;
        EXPECT_EQ(again.GetInt(key, -1), value) << key;
    }
    EXPECT_FALSE(again.HasKey("deleted"));
    EXPECT_TRUE(captured.warnings.empty());
    // Nothing but the store itself is left in the folder.
    EXPECT_EQ(FilesStartingWith(folder.Path(), ""), std::vector<std::string>{path});
}

TEST_F(FileStoreTest, AMissingFileReadsEmptyWithoutWarningAndIsNotCreatedByReading) {
    FileStore store(path, &captured.log);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_TRUE(captured.warnings.empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileStoreTest, MissingFoldersAreCreatedOnSave) {
    const std::string deep = folder / "a/b/c/store.json";
    FileStore store(deep, &captured.log);
    EXPECT_TRUE(store.SetInt("level", 2));
    EXPECT_EQ(FileStore(deep).GetInt("level"), 2);
    EXPECT_TRUE(captured.warnings.empty());
}

TEST_F(FileStoreTest, WellFormedFilesWrittenByHandAreRead) {
    WriteFile(path, " {\"low\": -2147483648,\n \"high\": 2147483647, \"zero\": -0}\n\n");
    FileStore store(path, &captured.log);
    EXPECT_EQ(store.GetInt("low"), INT_MIN);
    EXPECT_EQ(store.GetInt("high"), INT_MAX);
    EXPECT_TRUE(store.HasKey("zero"));
    EXPECT_TRUE(captured.warnings.empty());
    EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.corrupt").empty());
}

TEST_F(FileStoreTest, WholeNumbersWrittenAsFloatsAreRead) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"2.0", 2}, {"1e2", 100}, {"-3.0", -3}, {"2.5e1", 25}, {"-0.0", 0},
                          {"2147483647.0", INT_MAX}, {"-2.147483648e9", INT_MIN}};
    for (const Case& c : cases) {
        WriteFile(path, std::string("{\"LevelIndex\": ") + c.text + "}");
        FileStore store(path, &captured.log);
        EXPECT_EQ(store.GetInt("LevelIndex", -1), c.value) << c.text;
    }
    EXPECT_TRUE(captured.warnings.empty());
    EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.corrupt").empty());
}

struct CorruptCase {
    const char* name;
    std::string text;
};

void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

class CorruptFileTest : public FileStoreTest, public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, ReadsEmptyIsKeptAsideAndReportedOnce) {
    const std::string original = GetParam().text;
    WriteFile(path, original);
    {
        FileStore store(path, &captured.log);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));

        const auto aside = FilesStartingWith(folder.Path(), "store.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), original);
        EXPECT_FALSE(fs::exists(path));
        ASSERT_EQ(captured.warnings.size(), 1u);
        EXPECT_THAT(captured.warnings[0], HasSubstr(path + " "));
        EXPECT_THAT(captured.warnings[0], HasSubstr(aside[0]));

        // The next save writes a fresh file and leaves the kept copy alone.
        EXPECT_TRUE(store.SetInt("a", 5));
        EXPECT_EQ(ReadFile(aside[0]), original);
    }
    FileStore again(path, &captured.log);
    EXPECT_EQ(again.GetInt("a"), 5);
    EXPECT_FALSE(again.HasKey("b"));
    EXPECT_EQ(captured.warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    FileStore, CorruptFileTest,
    testing::Values(CorruptCase{"Garbage", "this is not a store"},
                    CorruptCase{"Empty", ""},
                    CorruptCase{"Truncated", "{\"a\": 1, \"b\": 2"},
                    CorruptCase{"BinaryBytes", std::string("{\"a\"\0\xff\xfe: 1}", 12)},
                    CorruptCase{"InvalidUtf8Key", "{\"\xc3\x28\": 1}"},
                    CorruptCase{"Array", "[1, 2]"},
                    CorruptCase{"Number", "5"},
                    CorruptCase{"String", "\"a\""},
                    CorruptCase{"Null", "null"},
                    CorruptCase{"StringValue", "{\"a\": \"1\"}"},
                    CorruptCase{"FractionValue", "{\"a\": 1.5}"},
                    CorruptCase{"BoolValue", "{\"a\": true}"},
                    CorruptCase{"NullValue", "{\"a\": null}"},
                    CorruptCase{"ObjectValue", "{\"a\": {\"b\": 1}}"},
                    CorruptCase{"ArrayValue", "{\"a\": [1]}"},
                    CorruptCase{"OneBadValueAmongGoodOnes", "{\"a\": 1, \"b\": \"x\"}"},
                    CorruptCase{"JustAboveIntMax", "{\"a\": 2147483648}"},
                    CorruptCase{"JustBelowIntMin", "{\"a\": -2147483649}"},
                    CorruptCase{"AboveInt64", "{\"a\": 99999999999999999999}"},
                    CorruptCase{"AboveUint32", "{\"a\": 4294967297}"},
                    CorruptCase{"Exponent", "{\"a\": 1e30}"},
                    CorruptCase{"FractionWithExponent", "{\"a\": 1.5e-1}"},
                    CorruptCase{"FloatJustAboveIntMax", "{\"a\": 2147483648.0}"}),
    [](const testing::TestParamInfo<CorruptCase>& param) { return std::string(param.param.name); });

TEST_F(FileStoreTest, AnEarlierKeptCopyIsNeverOverwrittenByALaterOne) {
    // Both within the same second, so both want the same time-stamped name.
    WriteFile(path, "first broken");
    { FileStore store(path, &captured.log); }
    WriteFile(path, "second broken");
    { FileStore store(path, &captured.log); }

    const auto aside = FilesStartingWith(folder.Path(), "store.json.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken", "second broken"}));
    EXPECT_EQ(captured.warnings.size(), 2u);
}

TEST_F(FileStoreTest, WithoutALogTheWarningGoesToStderr) {
    WriteFile(path, "{");
    testing::internal::CaptureStderr();
    { FileStore store(path); }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("warning: "));
    EXPECT_THAT(err, HasSubstr(path + " "));
    EXPECT_THAT(err, HasSubstr(".corrupt-"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(FileStoreTest, AFolderThatCannotBeCreatedKeepsValuesInMemoryAndWarnsOnce) {
    // A plain file where a folder should be: fails even for root.
    WriteFile(folder / "blocker", "");
    const std::string blocked = folder / "blocker/lootline/store.json";
    FileStore store(blocked, &captured.log);
    EXPECT_FALSE(store.SetInt("level", 3));
    EXPECT_FALSE(store.SetInt("level", 4));
    store.DeleteKey("level");
    EXPECT_FALSE(store.SetInt("stars", 2));
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_EQ(store.GetInt("stars"), 2);
    ASSERT_EQ(captured.warnings.size(), 1u);
    EXPECT_THAT(captured.warnings[0], HasSubstr(folder / "blocker/lootline"));
}

TEST_F(FileStoreTest, AFolderAtTheStorePathIsLeftAloneAndNotSavedOver) {
    fs::create_directory(path);
    WriteFile(path + "/inside", "keep");
    FileStore store(path, &captured.log);
    EXPECT_FALSE(store.SetInt("level", 1));
    EXPECT_EQ(store.GetInt("level"), 1);
    EXPECT_EQ(ReadFile(path + "/inside"), "keep");
    ASSERT_EQ(captured.warnings.size(), 1u);
    EXPECT_THAT(captured.warnings[0], HasSubstr(path));
}

TEST_F(FileStoreTest, AKeyThatIsNotUtf8IsRefusedAndTheFileStaysReadable) {
    FileStore store(path, &captured.log);
    EXPECT_TRUE(store.SetInt("good", 1));
    EXPECT_FALSE(store.SetInt("bad \xff", 2));
    EXPECT_FALSE(store.HasKey("bad \xff"));
    EXPECT_TRUE(store.SetInt("later", 3));
    EXPECT_EQ(captured.warnings.size(), 1u);

    CapturedLog reread;
    FileStore again(path, &reread.log);
    EXPECT_EQ(again.GetInt("good"), 1);
    EXPECT_EQ(again.GetInt("later"), 3);
    EXPECT_TRUE(reread.warnings.empty());
}

TEST_F(FileStoreTest, TemporariesLeftByAnInterruptedSaveAreRemoved) {
    WriteFile(path, "{\"a\": 1}");
    WriteFile(path + ".tmp-abc123", "{\"a\": 2");
    WriteFile(folder / "other.json.tmp-abc123", "not ours");
    FileStore store(path, &captured.log);
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(fs::exists(path + ".tmp-abc123"));
    EXPECT_TRUE(fs::exists(folder / "other.json.tmp-abc123"));
}

// A child writes ever larger values until it is killed at a random moment; whatever moment that
// was, the file must hold a value the child wrote, from the last round or later.
TEST_F(FileStoreTest, AKillDuringAStreamOfWritesLeavesTheOldOrTheNewValue) {
    ASSERT_TRUE(FileStore(path).SetInt("count", 0));
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    int previous = 0;
    int roundsWithProgress = 0;

    for (int round = 0; round < 40; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            alarm(20);  // never outlives a parent that failed to kill it
            FileStore store(path);
            int value = store.GetInt("count");
            if (!store.SetInt("count", ++value)) _exit(3);
            // The partner key lets a torn write between two saves show.
            if (!store.SetInt("check", -value)) _exit(3);
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(4);
            for (;;) {
                ++value;
                if (!store.SetInt("count", value) || !store.SetInt("check", -value)) _exit(3);
            }
        }
        close(ready[1]);
        char byte = 0;
        const bool started = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "round " << round;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

        // The file itself is always well-formed JSON, whatever the store makes of it.
        const Json doc = Json::parse(ReadFile(path), nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "round " << round;
        ASSERT_TRUE(doc.is_object()) << "round " << round;

        CapturedLog reread;
        FileStore store(path, &reread.log);
        ASSERT_TRUE(reread.warnings.empty()) << "round " << round << ": " << reread.warnings[0];
        const int count = store.GetInt("count", -1);
        ASSERT_GT(count, previous) << "round " << round;
        // Either the pair is complete, or the kill came between its two saves.
        const int check = store.GetInt("check", 1);
        ASSERT_TRUE(check == -count || check == -(count - 1)) << "round " << round;
        if (count > previous + 1) ++roundsWithProgress;
        previous = count;
    }
    EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.corrupt").empty());
    EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.tmp-").empty());
    // The kills must have landed in the middle of the stream, not only at its start.
    EXPECT_GT(roundsWithProgress, 0);
}

// Sets an environment variable for the life of the object, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FileStoreDefaultPath, FollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/data", "/home/ann", "/data/lootline/store.json"},
        {"/data/", "/home/ann", "/data/lootline/store.json"},
        {"/", "/home/ann", "/lootline/store.json"},
        {std::nullopt, "/home/ann", "/home/ann/.local/share/lootline/store.json"},
        {std::nullopt, "/home/ann/", "/home/ann/.local/share/lootline/store.json"},
        {"", "/home/ann", "/home/ann/.local/share/lootline/store.json"},
        // Relative values are not to be trusted.
        {"data", "/home/ann", "/home/ann/.local/share/lootline/store.json"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(FileStore::DefaultPath(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST(FileStoreDefaultPath, WithoutHomeFallsBackToTheUsersEntry) {
    const passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir || user->pw_dir[0] != '/' || std::string(user->pw_dir).size() < 2)
        GTEST_SKIP() << "this user has no home folder of its own";
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::string());
    EXPECT_EQ(FileStore::DefaultPath(), std::string(user->pw_dir) + "/.local/share/lootline/store.json");
}

}  // namespace
}  // namespace lootline
