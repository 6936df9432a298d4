// Runs of the built program in tests (build/<preset>/app/lootline): a fixture with a temporary
// folder of its own, the exit code, and the trace read back line by line.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace lootline {

// A text file's contents (empty when it cannot be read).
inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A JSON Lines file, one value per line (a line that is not JSON is a discarded value).
inline std::vector<Json> TraceFileLines(const std::filesystem::path& trace) {
    std::vector<Json> out;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) out.push_back(Json::parse(line, nullptr, false));
    return out;
}

// Runs `command` through the shell in a child whose files may not grow past `limitBytes` (as under
// `ulimit -f`), with SIGXFSZ at its default action, which ends a process at its first write past
// the limit unless the program ignores the signal itself. Answers the exit code, or 128 plus the
// number of the signal that ended it (153 for SIGXFSZ, as a shell says), or -1.
inline int RunUnderFileSizeLimit(const std::string& command, rlim_t limitBytes) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(240);
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A finished run: its exit code and its trace.
struct PlayedRun {
    int exit = -1;
    std::vector<Json> trace;

    std::vector<const Json*> All(const std::string& event) const {
        std::vector<const Json*> out;
        for (const Json& j : trace)
            if (j.value("event", "") == event) out.push_back(&j);
        return out;
    }
    const Json* First(const std::string& event) const {
        for (const Json& j : trace)
            if (j.value("event", "") == event) return &j;
        return nullptr;
    }
    const Json* Last(const std::string& event) const {
        const Json* found = nullptr;
        for (const Json& j : trace)
            if (j.value("event", "") == event) found = &j;
        return found;
    }
    // The frame of the first line of `event`, or -1.
    int FrameOf(const std::string& event) const {
        const Json* j = First(event);
        return j ? j->value("frame", -1) : -1;
    }
    // The events of the kinds in `keep`, in trace order; an officer's state change as
    // "officerState.<state>".
    std::vector<std::string> Events(const std::vector<std::string>& keep) const {
        std::vector<std::string> out;
        for (const Json& j : trace) {
            const std::string e = j.value("event", "");
            for (const std::string& k : keep)
                if (e == k) out.push_back(e == "officerState" ? e + "." + j.value("state", "") : e);
        }
        return out;
    }
    // Warnings whose text holds `word`.
    int WarningsAbout(const std::string& word) const {
        int n = 0;
        for (const Json* j : All("log"))
            n += j->value("level", "") == "warning" && j->value("text", "").find(word) != std::string::npos;
        return n;
    }
    // Log lines at warning or error level.
    int Warnings() const {
        int n = 0;
        for (const Json* j : All("log")) n += j->value("level", "") == "warning" || j->value("level", "") == "error";
        return n;
    }
};

#ifdef LOOTLINE_BINARY_DIR

// A test that runs the program: skipped when it is not built; `dir` is made empty for each test
// and removed after it.
class ProgramRuns : public ::testing::Test {
protected:
    void SetUp() override {
        exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
        if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built";
        assets = std::filesystem::path(LOOTLINE_SOURCE_DIR) / "assets";
        dir = std::filesystem::temp_directory_path() /
              ("lootline-run-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    // The program with `args`, its output to `out`; the exit code.
    int Run(const std::string& args, const std::string& out = "/dev/null") const {
        const std::string cmd = exe + " " + args + " >" + out + " 2>&1";
        return WEXITSTATUS(std::system(cmd.c_str()));
    }
    // A headless run with `args`, playing `script` (written to <tag>.json in `dir`) and tracing to
    // <tag>.jsonl there.
    PlayedRun Play(const std::string& args, const std::string& script, const std::string& tag) const {
        const std::filesystem::path input = dir / (tag + ".json"), trace = dir / (tag + ".jsonl");
        std::ofstream(input) << script;
        PlayedRun r;
        r.exit = Run("--headless " + args + " --input " + input.string() + " --trace " + trace.string());
        r.trace = TraceFileLines(trace);
        return r;
    }

    std::string exe;
    std::filesystem::path assets;  // the shipped assets folder
    std::filesystem::path dir;     // this test's own folder
};

#endif

}  // namespace lootline
