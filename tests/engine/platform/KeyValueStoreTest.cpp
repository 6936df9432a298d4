#include "engine/platform/KeyValueStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "tests/support/ChildWriter.h"

namespace lootline {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X's in place, so the pattern holds the folder's real name
        // afterwards. If it fails, the path stays empty, which FileStoreTest checks in SetUp.
        std::string pattern = testing::TempDir() + "lootline-store-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        // With an error code, remove_all reports a failure instead of throwing out of the
        // destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Returns an empty string for a file that cannot be opened, so a missing file and an empty one
// look the same to the caller.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // a store opens it. Old contents are replaced; a missing folder is not created.
    std::ofstream(path, std::ios::binary) << text;
}

// Files of `folder` whose name starts with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error code ends the loop when the folder is missing or cannot be read, where the plain
    // iterator would throw.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Searching backwards from position 0 can match only at the front, so this is a prefix
        // test. An empty prefix matches every entry, which one test uses to list the whole folder.
        if (name.rfind(prefix, 0) == 0) found.push_back(it->path().string());
    }
    // A directory is walked in no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// A log that keeps its warnings and keeps quiet on stderr.
struct CapturedLog {
    CapturedLog() {
        log.SetEcho(false, false);
        // The sink keeps this object's address, so a CapturedLog must stay where it was built for
        // as long as its log is in use.
        log.AddSink([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Warning) warnings.push_back(text);
        });
    }
    Log log;
    std::vector<std::string> warnings;
};

// Gives each test its own folder, a store path in it where no file exists yet, and a log to
// collect warnings. The folder must be declared before the path, because members are built in that
// order and the path is made from it.
class FileStoreTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths built
    // from an empty folder name.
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
    // The casts give both list elements the same type, which a braced list in a range-based for
    // needs.
    for (KeyValueStore* store : {static_cast<KeyValueStore*>(&memory), static_cast<KeyValueStore*>(&file)}) {
        EXPECT_FALSE(store->HasKey("level"));
        // A missing key reads as 0 unless the caller passes another default.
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
    // Covers both ends of int and keys that are easily mangled. The explicit length 10 keeps the
    // nul inside its key (3 + 1 + 6 characters), and the last key holds UTF-8 characters of two
    // and three bytes.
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
        // This store is gone before the next one opens, so the values read later can come only
        // from the file.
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
    // The first store is still open here, so the value must have reached the file by the time
    // SetInt returned.
    EXPECT_EQ(FileStore(deep).GetInt("level"), 2);
    EXPECT_TRUE(captured.warnings.empty());
}

TEST_F(FileStoreTest, WellFormedFilesWrittenByHandAreRead) {
    // Spaces, line breaks and a trailing newline are allowed around the values, and both ends of
    // int must be accepted.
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
    // A number written as a float counts if its value is whole and fits an int: 2.5e1 is 25, and
    // -2.147483648e9 is exactly INT_MIN.
    const Case cases[] = {{"2.0", 2}, {"1e2", 100}, {"-3.0", -3}, {"2.5e1", 25}, {"-0.0", 0},
                          {"2147483647.0", INT_MAX}, {"-2.147483648e9", INT_MIN}};
    for (const Case& c : cases) {
        WriteFile(path, std::string("{\"LevelIndex\": ") + c.text + "}");
        // The file is read when a store opens, so each text needs a new store.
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

// GoogleTest finds this function by its name and uses it to print the parameter; otherwise a
// failure would show the struct's raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* out) { *out << c.name; }

class CorruptFileTest : public FileStoreTest, public testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, ReadsEmptyIsKeptAsideAndReportedOnce) {
    const std::string original = GetParam().text;
    WriteFile(path, original);
    {
        FileStore store(path, &captured.log);
        // One bad value spoils the whole file: in OneBadValueAmongGoodOnes the 1 under "a" is fine
        // by itself, yet neither key may be read.
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));

        // The broken file is moved aside, not copied: its bytes turn up under one new name and
        // nothing is left at the store's path.
        const auto aside = FilesStartingWith(folder.Path(), "store.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), original);
        EXPECT_FALSE(fs::exists(path));
        ASSERT_EQ(captured.warnings.size(), 1u);
        // The space after the path matters. The kept copy's name begins with the same path, so
        // without it the copy's name alone would satisfy this check.
        EXPECT_THAT(captured.warnings[0], HasSubstr(path + " "));
        EXPECT_THAT(captured.warnings[0], HasSubstr(aside[0]));

        // The next save writes a fresh file and leaves the kept copy alone.
        EXPECT_TRUE(store.SetInt("a", 5));
        EXPECT_EQ(ReadFile(aside[0]), original);
    }
    FileStore again(path, &captured.log);
    EXPECT_EQ(again.GetInt("a"), 5);
    EXPECT_FALSE(again.HasKey("b"));
    // Both stores share this log, so a count still at 1 shows that the fresh file was read without
    // a second warning.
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
                    CorruptCase{"Null", "null"}),
    [](const testing::TestParamInfo<CorruptCase>& param) { return std::string(param.param.name); });

// One setting of the wrong kind costs no progress: the key is left out with one warning that names
// it, the other keys are used, nothing is kept aside, and the file keeps the value as it was until
// the game writes that key.
TEST_F(FileStoreTest, AValueThatIsNotAWholeNumberIsLeftOutAndTheOtherKeysAreUsed) {
    const char* const values[] = {"\"1\"", "true", "0.5", "\"NaN\"", "99999999999", "null", "{\"b\": 1}", "[1]",
                                  "2147483648", "-2147483649", "99999999999999999999", "1e30", "1.5e-1", "2147483648.0"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        WriteFile(path, std::string("{\"Sound\": ") + v + ", \"LevelIndex\": 3}");
        CapturedLog log;
        {
            FileStore store(path, &log.log);
            EXPECT_EQ(store.GetInt("LevelIndex", -1), 3);
            EXPECT_FALSE(store.HasKey("Sound"));
            ASSERT_EQ(log.warnings.size(), 1u);
            EXPECT_THAT(log.warnings[0], HasSubstr(path + ": \"Sound\" is "));
            EXPECT_THAT(log.warnings[0], HasSubstr("not a whole number in the 32-bit range"));
            EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.corrupt").empty());
            EXPECT_TRUE(store.SetInt("LevelIndex", 4));
            const Json saved = Json::parse(ReadFile(path));
            EXPECT_EQ(saved["Sound"], Json::parse(v));
            EXPECT_EQ(saved["LevelIndex"], 4);
        }
        // Once the game writes the key, it is a whole number like the others.
        FileStore again(path, &log.log);
        EXPECT_EQ(log.warnings.size(), 2u);
        EXPECT_TRUE(again.SetInt("Sound", 0));
        EXPECT_EQ(FileStore(path, &log.log).GetInt("Sound", -1), 0);
        EXPECT_EQ(log.warnings.size(), 2u);
    }
}

TEST_F(FileStoreTest, AnEarlierKeptCopyIsNeverOverwrittenByALaterOne) {
    // Both within the same second, so both want the same time-stamped name.
    WriteFile(path, "first broken");
    { FileStore store(path, &captured.log); }
    WriteFile(path, "second broken");
    { FileStore store(path, &captured.log); }

    const auto aside = FilesStartingWith(folder.Path(), "store.json.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    // Which copy gets which name is left open, so the contents are sorted before they are
    // compared.
    std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken", "second broken"}));
    EXPECT_EQ(captured.warnings.size(), 2u);
}

TEST_F(FileStoreTest, WithoutALogTheWarningGoesToStderr) {
    WriteFile(path, "{");
    // The store reads the file and warns while it is being opened, so the capture has to start
    // before that.
    testing::internal::CaptureStderr();
    { FileStore store(path); }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("warning: "));
    EXPECT_THAT(err, HasSubstr(path + " "));
    EXPECT_THAT(err, HasSubstr(".corrupt-"));
    // One line break means one warning, written as a line of its own.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// Every file below `folder` with its bytes and permission bits (links as "-> target").
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().string();
        // lstat describes a link itself and not its target, so a link replaced by a regular file
        // shows up as a change. A regular file is recorded as its mode in decimal and then its
        // bytes, so 0644 appears as 420.
        struct stat info {};
        lstat(name.c_str(), &info);
        if (S_ISLNK(info.st_mode))
            files[name] = "-> " + fs::read_symlink(name).string();
        else if (S_ISREG(info.st_mode))
            files[name] = std::to_string(info.st_mode & 07777) + " " + ReadFile(name);
        else
            files[name] = "folder";
    }
    return files;
}

// The store cannot be written, found at the start or only on a later save: the values stay in
// memory, SetInt answers false, one warning names the cause, and nothing on disk changes.
TEST_F(FileStoreTest, AStoreThatCannotBeSavedKeepsValuesInMemoryWarnsOnceAndTouchesNothing) {
    struct Case {
        const char* name;
        std::string store;                  // relative to the test's folder
        std::function<void()> before;       // makes the folder's contents
        std::function<void()> afterOpen;    // for faults met later: after the store read the file
        int levelRead;                      // what the store reads at first (-1: nothing)
        std::string warned;                 // the warning names this
    };
    const std::string f = folder.Path();
    const Case cases[] = {
        {"a plain file where a folder should be", "blocker/lootline/store.json",
         [&] { WriteFile(f + "/blocker", ""); }, nullptr, -1, f + "/blocker/lootline"},
        {"a folder at the store path", "store.json",
         [&] { fs::create_directory(f + "/store.json"); WriteFile(f + "/store.json/inside", "keep"); }, nullptr, -1,
         f + "/store.json is not a regular file"},
        {"a read-only file", "store.json",
         [&] { WriteFile(f + "/store.json", "{\"level\": 9}"); fs::permissions(f + "/store.json", fs::perms(0444)); },
         nullptr, 9, f + "/store.json is read-only"},
        {"a link to a read-only file", "store.json",
         [&] {
             // Only the target is read-only, so the store has to judge the file the link leads to.
             // The expected text leaves open which of the two names the warning gives.
             WriteFile(f + "/real.json", "{\"level\": 9}");
             fs::permissions(f + "/real.json", fs::perms(0444));
             fs::create_symlink("real.json", f + "/store.json");
         },
         nullptr, 9, "read-only"},
        {"a file made read-only while the game runs", "store.json", [&] { WriteFile(f + "/store.json", "{\"level\": 9}"); },
         [&] { fs::permissions(f + "/store.json", fs::perms(0400)); }, 9, "it needs a file that can be written (it is read-only)"},
        {"a folder made where the file was while the game runs", "store.json", [&] { WriteFile(f + "/store.json", "{}"); },
         [&] { fs::remove(f + "/store.json"); fs::create_directory(f + "/store.json"); }, -1, "a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder. Deleting a file takes write permission on its
        // folder, not on the file, so the read-only files of earlier cases can be removed too.
        fs::remove_all(f);
        fs::create_directory(f);
        c.before();
        CapturedLog log;
        FileStore store(f + "/" + c.store, &log.log);
        EXPECT_EQ(store.GetInt("level", -1), c.levelRead);
        // The store has already read its file by now, so a fault made here can be met only by a
        // save.
        if (c.afterOpen) c.afterOpen();
        // Taken once every fault is in place, so a difference at the end can come only from the
        // calls below.
        const auto disk = Snapshot(f);
        // Four changes follow, three SetInt calls and one DeleteKey, and all of them together may
        // give only one warning.
        EXPECT_FALSE(store.SetInt("level", 3));
        EXPECT_FALSE(store.SetInt("level", 4));
        store.DeleteKey("level");
        EXPECT_FALSE(store.SetInt("stars", 2));
        // In some cases the file on disk still says level 9; the deletion in memory must hide it
        // all the same.
        EXPECT_FALSE(store.HasKey("level"));
        EXPECT_EQ(store.GetInt("stars"), 2);
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_THAT(log.warnings[0], HasSubstr(c.warned));
        EXPECT_THAT(log.warnings[0], HasSubstr("not saved"));
        EXPECT_EQ(Snapshot(f), disk);
    }
}

TEST_F(FileStoreTest, AKeyThatIsNotUtf8IsRefusedAndTheFileStaysReadable) {
    FileStore store(path, &captured.log);
    EXPECT_TRUE(store.SetInt("good", 1));
    // The byte 0xff never occurs in UTF-8. Unlike a value whose save failed, a refused key is not
    // kept in memory either, so HasKey answers false and later saves are not affected.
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

// A save replaces the file the path leads to and keeps its mode; the link stays a link.
TEST_F(FileStoreTest, ASaveWritesThroughLinksAndKeepsTheFilesMode) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string file;  // where the values land, relative to the folder
        unsigned mode;     // its mode afterwards
    };
    const std::string f = folder.Path();
    const Case cases[] = {
        {"a new file is private", [] {}, "store.json", 0600},
        {"a shared file stays shared", [&] { WriteFile(f + "/store.json", "{}"); fs::permissions(f + "/store.json", fs::perms(0664)); },
         "store.json", 0664},
        {"a link to a file in another folder",
         [&] {
             fs::create_directory(f + "/sync");
             WriteFile(f + "/sync/progress.json", "{\"level\": 1}");
             fs::permissions(f + "/sync/progress.json", fs::perms(0640));
             fs::create_symlink(f + "/sync/progress.json", f + "/store.json");
         },
         "sync/progress.json", 0640},
        {"a chain of relative links",
         [&] {
             fs::create_directory(f + "/a");
             WriteFile(f + "/a/real.json", "{}");
             fs::permissions(f + "/a/real.json", fs::perms(0644));
             // Each relative link is resolved from its own folder: store.json leads to
             // a/middle.json, whose target real.json means a/real.json and not a file beside
             // store.json.
             fs::create_symlink("real.json", f + "/a/middle.json");
             fs::create_symlink("a/middle.json", f + "/store.json");
         },
         "a/real.json", 0644},
        {"a link whose file is not there yet", [&] { fs::create_symlink("later.json", f + "/store.json"); }, "later.json", 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(f);
        fs::create_directory(f);
        c.make();
        // is_symlink does not follow the link, so this is also true for the link whose file does
        // not exist yet. Both values are taken before the store opens, to compare with after the
        // saves.
        const bool link = fs::is_symlink(path);
        const std::string linkTo = link ? fs::read_symlink(path).string() : "";
        CapturedLog log;
        {
            FileStore store(path, &log.log);
            EXPECT_TRUE(store.SetInt("level", 5));
            // The second save meets the file that the first one put in place, so a link or mode
            // lost by the first would not go unnoticed.
            EXPECT_TRUE(store.SetInt("level", 6));
        }
        // The text after the check is evaluated only when the check fails, so warnings[0] is not
        // read from an empty list.
        EXPECT_TRUE(log.warnings.empty()) << log.warnings[0];
        EXPECT_EQ(fs::is_symlink(path), link);
        if (link) {
            EXPECT_EQ(fs::read_symlink(path).string(), linkTo);
        }
        // Opens the real file by its own path, without the link, to prove where the values landed.
        EXPECT_EQ(FileStore(f + "/" + c.file).GetInt("level"), 6);
        EXPECT_EQ(static_cast<unsigned>(fs::status(f + "/" + c.file).permissions()), c.mode);
        // No temporary is left beside the link or beside the file.
        for (const auto& [name, what] : Snapshot(f)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

// A dead process's pid: a child that has exited and been reaped.
pid_t DeadPid() {
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of buffers that the child inherited from the
    // test process.
    if (child == 0) _exit(0);
    // Until it is waited for, an exited child remains as a zombie whose pid still counts as an
    // existing process. Reaping it makes the pid truly dead.
    waitpid(child, nullptr, 0);
    return child;
}

// Only a temporary whose writer is gone is removed: a second instance starting while the first
// is between writing its temporary and renaming it must leave the save in progress alone.
TEST_F(FileStoreTest, OnlyTemporariesWithoutALiveWriterAreRemoved) {
    struct Case {
        const char* name;
        std::string file;
        bool removed;
    };
    // The part after ".tmp-" starts with the writer's pid. The parent process serves as another
    // running instance. A dead pid also appears under another file's name, to show that the store
    // removes only temporaries of its own file.
    const Case cases[] = {
        {"a killed writer's", "store.json.tmp-" + std::to_string(DeadPid()) + "-abc123", true},
        {"a running writer's (another instance)", "store.json.tmp-" + std::to_string(getppid()) + "-abc123", false},
        {"this process's own", "store.json.tmp-" + std::to_string(getpid()) + "-abc123", false},
        {"an older writer's, named without a pid", "store.json.tmp-abc123", true},
        {"another file's", "other.json.tmp-" + std::to_string(DeadPid()) + "-abc123", false},
    };
    WriteFile(path, "{\"a\": 1}");
    // Every temporary holds unfinished JSON with a different value for "a", so reading 1 below
    // shows that the store used its own file.
    for (const Case& c : cases) WriteFile(folder / c.file, "{\"a\": 2");
    FileStore store(path, &captured.log);
    EXPECT_EQ(store.GetInt("a"), 1);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.file), !c.removed) << c.name;
    // And the store's own save does not disturb them either.
    EXPECT_TRUE(store.SetInt("a", 3));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.file), !c.removed) << c.name;
    EXPECT_TRUE(captured.warnings.empty());
}

// A full disk (here a file size limit) in the middle of a save: the old file stays whole, no
// temporary is left, and one warning says why.
TEST_F(FileStoreTest, AWriteThatRunsOutOfRoomLeavesTheOldFile) {
    WriteFile(path, "{\"a\": 1}");
    fs::permissions(path, fs::perms(0640));
    const std::string before = ReadFile(path);
    // The limit of 64 leaves room for the old text of 8 characters, but not for a key of 200.
    const int exit = WriteWithSizeLimit(64, [&] {
        CapturedLog log;
        FileStore store(path, &log.log);
        // Each check has its own exit number, so a failure tells which step broke: 1 if the save
        // claimed success, 2 if the value was not kept in memory, 3 if there is not exactly one
        // warning or it names another cause.
        if (store.SetInt(std::string(200, 'k'), 2)) return 1;
        if (store.GetInt(std::string(200, 'k')) != 2) return 2;
        if (log.warnings.size() != 1 || log.warnings[0].find("File too large") == std::string::npos) return 3;
        return 0;
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0640u);
    EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.tmp-").empty());
}

// A child writes ever larger values until it is killed at a random moment; whatever moment that
// was, the file must hold a value the child wrote, from the last round or later, keep its mode,
// and (for a store behind a link) still be reached through the link.
TEST_F(FileStoreTest, AKillDuringAStreamOfWritesLeavesTheOldOrTheNewValue) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "a plain file");
        fs::remove_all(folder.Path());
        fs::create_directories(folder / "real");
        // The place where the values really live. The store itself is opened by the path, which in
        // the second pass is a link to this file.
        const std::string file = throughLink ? folder / "real/progress.json" : path;
        if (throughLink) fs::create_symlink(file, path);
        ASSERT_TRUE(FileStore(path).SetInt("count", 0));
        // 0640 differs from the 0600 that a new file gets, so a save that lost the old mode would
        // show.
        fs::permissions(file, fs::perms(0640));
        int previous = 0;
        int roundsWithProgress = 0;

        KillDuringWrites(
            40, 20261223, 20000,
            [&](const std::function<void()>& started) {
                FileStore store(path);
                // Goes on from the value the last round left, so the count keeps rising from round
                // to round.
                int value = store.GetInt("count");
                if (!store.SetInt("count", ++value)) return;
                // The partner key lets a torn write between two saves show.
                if (!store.SetInt("check", -value)) return;
                // Called only after one full pair, and the check relies on that. If the last round
                // stopped with count 8 and check -7, this round has saved 9 and -9 by now, so the
                // count has grown and the pair is level again.
                started();
                // Runs until the kill; a save that fails ends the writer early.
                for (;;) {
                    ++value;
                    if (!store.SetInt("count", value) || !store.SetInt("check", -value)) return;
                }
            },
            [&](int round) {
                // The file itself is always well-formed JSON, whatever the store makes of it.
                const Json doc = Json::parse(ReadFile(path), nullptr, false);
                // The parse above has exceptions turned off, so broken text gives a discarded
                // value instead of a throw.
                ASSERT_FALSE(doc.is_discarded()) << "round " << round;
                ASSERT_TRUE(doc.is_object()) << "round " << round;
                ASSERT_EQ(fs::is_symlink(path), throughLink) << "round " << round;
                ASSERT_EQ(static_cast<unsigned>(fs::status(file).permissions()), 0640u) << "round " << round;

                CapturedLog reread;
                // Opening the store also clears away leftover temporaries, so this has to come
                // before the checks for them at the end.
                FileStore store(path, &reread.log);
                ASSERT_TRUE(reread.warnings.empty()) << "round " << round << ": " << reread.warnings[0];
                const int count = store.GetInt("count", -1);
                ASSERT_GT(count, previous) << "round " << round;
                // Either the pair is complete, or the kill came between its two saves.
                const int check = store.GetInt("check", 1);
                // The count is saved first. From count 7 and check -7, the writer saves 8 and then
                // -8; a kill in between leaves 8 with -7, which is -(count - 1). A missing check
                // reads as 1 and matches neither, because the count is at least 1 here.
                ASSERT_TRUE(check == -count || check == -(count - 1)) << "round " << round;
                // The first pair alone brings the count to previous + 1, so anything higher shows
                // that the kill came after the endless loop had begun saving.
                if (count > previous + 1) ++roundsWithProgress;
                previous = count;
                // The killed writer's temporary went when this store opened.
                ASSERT_TRUE(FilesStartingWith(fs::path(file).parent_path(), "progress.json.tmp-").empty());
                ASSERT_TRUE(FilesStartingWith(folder.Path(), "store.json.tmp-").empty());
            });
        // A failed ASSERT inside the lambda leaves only the lambda, so the test has to ask for it
        // here to stop before the second pass.
        if (HasFatalFailure()) return;
        EXPECT_TRUE(FilesStartingWith(folder.Path(), "store.json.corrupt").empty());
        // The kills must have landed in the middle of the stream, not only at its start.
        EXPECT_GT(roundsWithProgress, 0);
    }
}

// Sets an environment variable for the life of the object, restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, since the text getenv points to may
        // not survive setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // No value means that the variable is removed, which is not the same as setting it to an
        // empty string; the cases below use both.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that did not exist before is removed again, not left behind as an empty one.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FileStoreDefaultPath, FollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    // The parts are joined by a single slash whether or not the folder ends in one, so "/" gives
    // /lootline/store.json. An empty or relative XDG_DATA_HOME is treated like an unset one, and
    // the path then goes below HOME.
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
        // Both variables are restored at the end of each pass, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(FileStore::DefaultPath(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST(FileStoreDefaultPath, WithoutHomeFallsBackToTheUsersEntry) {
    // The expected folder comes from the user database and not from the environment, which the
    // test is about to change.
    const passwd* user = getpwuid(getuid());
    // The size check also skips a user whose home is just "/".
    if (!user || !user->pw_dir || user->pw_dir[0] != '/' || std::string(user->pw_dir).size() < 2)
        GTEST_SKIP() << "this user has no home folder of its own";
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    // HOME is set but empty here, and that must count as having no HOME.
    ScopedEnv home("HOME", std::string());
    EXPECT_EQ(FileStore::DefaultPath(), std::string(user->pw_dir) + "/.local/share/lootline/store.json");
}

}  // namespace
}  // namespace lootline
