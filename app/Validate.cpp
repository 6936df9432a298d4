#include "app/Validate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/Options.h"
#include "app/Setup.h"
#include "engine/core/File.h"
#include "engine/core/Json.h"

extern char** environ;

namespace lootline {

namespace {

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) out.push_back(part);
    return out;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The program's own file, to run each round in a process of its own.
std::string SelfPath(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : self.string();
}

int RunChild(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

ValidatedRound ReadValidatedRound(const std::string& traceText) {
    ValidatedRound r;
    std::stringstream in(traceText);
    std::string line;
    double pressed = -1;
    while (std::getline(in, line)) {
        Result<Json> parsed = ParseJson(line, "trace");
        if (!parsed || !parsed->is_object()) continue;
        const Json& j = *parsed;
        const std::string event = j.value("event", "");
        if (event == "botGesture" && pressed < 0 && j.value("kind", "") == "press") pressed = j.value("t", 0.0);
        if (event == "botPlan") {
            r.officers = j.value("officers", 0);
            r.jewelsOnLevel = j.value("jewelsOnLevel", 0);
            r.canGetStuck = j.value("canGetStuck", "");
            if (!j.value("found", false)) r.reason = j.value("reason", "");
        }
        if (event == "jewelCollected" && !r.ran) r.jewels = std::max(r.jewels, j.value("total", 0));
        if (event == "botEnd") {
            r.ran = true;
            r.outcome = j.value("outcome", "");
            if (j.contains("reason")) r.reason = j.value("reason", "");
            r.seconds = j.value("t", 0.0) - (pressed < 0 ? 0 : pressed);
        }
    }
    return r;
}

bool ValidatedCell::Passes() const {
    if (!win.ran || win.outcome != "won") return false;
    if (loseRun && lose.officers != 0 && !(lose.ran && lose.outcome == "caught")) return false;
    // An unsteered round ends stuck at a row or caught; one that cannot tell has not shown it.
    return !unsteeredRun || unsteeredMayWin || (unsteered.ran && unsteered.outcome != "won");
}

std::string ValidatedCell::Text() const {
    auto failed = [](const char* what, const ValidatedRound& r) {
        if (!r.ran) return std::string("FAILED ") + what + ": the run ended without an outcome" + (r.reason.empty() ? "" : " (" + r.reason + ")");
        return std::string("FAILED ") + what + ": " + r.outcome + (r.reason.empty() ? "" : " (" + r.reason + ")");
    };
    std::string text = win.ran && win.outcome == "won"
                           ? "won in " + Fixed(win.seconds) + " s with " + std::to_string(win.jewels) + " of " +
                                 std::to_string(win.jewelsOnLevel) + " jewels"
                           : failed("win", win);
    if (loseRun) {
        if (lose.ran && lose.officers == 0) {
            text += "; cannot be lost";
        } else if (lose.ran && lose.outcome == "caught") {
            text += "; caught in " + Fixed(lose.seconds) + " s";
        } else {
            text += "; " + failed("lose", lose);
        }
    }
    if (unsteeredRun) {
        if (!unsteered.ran) {
            text += "; " + failed("unsteered", unsteered);
        } else if (unsteered.outcome == "won") {
            text += std::string(unsteeredMayWin ? "; " : "; FAILED ") + "unsteered: won in " + Fixed(unsteered.seconds) + " s";
        } else {
            text += "; unsteered: " + unsteered.outcome;
        }
    }
    if (!win.canGetStuck.empty()) text += "; can get stuck: " + win.canGetStuck;
    return text;
}

std::string ValidationTable(const std::vector<std::string>& styles, const std::vector<int>& levels,
                            const std::vector<std::vector<ValidatedCell>>& cells, bool& allPass) {
    allPass = true;
    std::string out = "| level |";
    for (const std::string& s : styles) out += " " + s + " |";
    out += "\n|---|";
    for (size_t k = 0; k < styles.size(); ++k) out += "---|";
    out += "\n";
    for (size_t i = 0; i < levels.size(); ++i) {
        out += "| " + std::to_string(levels[i]) + " |";
        for (size_t k = 0; k < styles.size(); ++k) {
            const ValidatedCell& c = cells[i][k];
            allPass = allPass && c.Passes();
            out += " " + c.Text() + " |";
        }
        out += "\n";
    }
    return out;
}

int RunValidate(int argc, const char* const* argv) {
    std::vector<std::string> styles;
    for (const auto& row : kStyleScenes) styles.push_back(row[0]);
    std::string levelsArg = "all", assets;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool lose = true, unsteered = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--styles" && hasValue) {
            const std::string v = argv[++i];
            if (v != "all") styles = Split(v);
        } else if (a == "--levels" && hasValue) {
            levelsArg = argv[++i];
        } else if (a == "--assets" && hasValue) {
            assets = argv[++i];
        } else if (a == "--jobs" && hasValue) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--win-only") {
            lose = false;
            unsteered = false;
        } else {
            std::fprintf(stderr,
                         "usage: lootline validate [--styles all|S,S...] [--levels all|N,N...] [--jobs N] [--assets DIR] "
                         "[--win-only]\n");
            return 2;
        }
    }
    for (const std::string& s : styles) {
        bool known = false;
        for (const auto& row : kStyleScenes) known = known || s == row[0];
        if (!known) {
            std::fprintf(stderr, "lootline validate: no style named '%s'\n", s.c_str());
            return 2;
        }
    }
    // The catalogue's length, from the assets the rounds will load.
    if (assets.empty()) assets = DefaultAssetsFolder();
    std::vector<int> levels;
    if (levelsArg == "all") {
        Result<std::string> text = ReadWholeFile(assets + "/game/levels.json");
        Result<Json> catalogue = text ? ParseJson(*text, "levels.json") : Result<Json>(text.Error());
        if (!catalogue || !catalogue->contains("levels") || !(*catalogue)["levels"].is_array()) {
            std::fprintf(stderr, "lootline validate: cannot read the level catalogue in %s\n", assets.c_str());
            return 2;
        }
        for (size_t n = 1; n <= (*catalogue)["levels"].size(); ++n) levels.push_back(static_cast<int>(n));
    } else {
        for (const std::string& v : Split(levelsArg)) {
            const int n = std::atoi(v.c_str());
            if (n < 1) {
                std::fprintf(stderr, "lootline validate: a level is a number from 1, not '%s'\n", v.c_str());
                return 2;
            }
            levels.push_back(n);
        }
    }
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path(ec) / ("lootline-validate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "lootline validate: cannot make %s\n", dir.string().c_str());
        return 2;
    }
    struct Job {
        size_t level, style;
        const char* aim;  // the bot's: win, lose, still
    };
    std::vector<Job> all;
    for (size_t i = 0; i < levels.size(); ++i)
        for (size_t k = 0; k < styles.size(); ++k) {
            all.push_back({i, k, "win"});
            if (lose) all.push_back({i, k, "lose"});
            if (unsteered) all.push_back({i, k, "still"});
        }
    std::vector<std::vector<ValidatedCell>> cells(levels.size(), std::vector<ValidatedCell>(styles.size()));
    // The first level teaches the game: it may be won straight ahead.
    for (size_t i = 0; i < levels.size(); ++i)
        for (ValidatedCell& c : cells[i]) c.unsteeredMayWin = levels[i] == 1;
    const std::string exe = SelfPath(argv[0]);
    std::atomic<size_t> next{0};
    std::mutex guard;
    auto worker = [&] {
        for (size_t n = next++; n < all.size(); n = next++) {
            const Job& job = all[n];
            const std::string aim = job.aim;
            const std::string name = std::to_string(levels[job.level]) + "-" + styles[job.style] + "-" + aim;
            const std::string trace = (dir / ("trace-" + name + ".jsonl")).string();
            const std::string store = (dir / ("store-" + name + ".json")).string();
            const int code = RunChild(exe, {"--headless", "--bot", aim, "--style", styles[job.style],
                                            "--level", std::to_string(levels[job.level]), "--store", store, "--trace", trace,
                                            "--assets", assets});
            Result<std::string> text = ReadWholeFile(trace);
            ValidatedRound r = ReadValidatedRound(text ? *text : std::string());
            if (code != 0 && r.reason.empty()) r.reason = "exit code " + std::to_string(code);
            std::lock_guard<std::mutex> lock(guard);
            ValidatedCell& cell = cells[job.level][job.style];
            if (aim == "win") {
                cell.win = r;
            } else if (aim == "lose") {
                cell.lose = r;
                cell.loseRun = true;
            } else {
                cell.unsteered = r;
                cell.unsteeredRun = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<size_t>(jobs, all.size()); ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    std::filesystem::remove_all(dir, ec);
    bool pass = false;
    std::fputs(ValidationTable(styles, levels, cells, pass).c_str(), stdout);
    std::printf("lootline validate: %s (%zu rounds on %u processes at once)\n",
                pass ? "every level can be won in every style, and lost wherever it has an officer; after the first, none without steering"
                     : "FAILED",
                all.size(),
                std::min<unsigned>(jobs, static_cast<unsigned>(all.size())));
    return pass ? 0 : 1;
}

}  // namespace lootline
