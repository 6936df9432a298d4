/*
 * Proves that levels can be played as meant, by letting a bot play them, and returns the process's
 * exit code. RunValidate turns levels times styles times aims into a job list; worker threads
 * start this same program once per job, read the trace the child leaves, and store the result in a
 * grid of cells. That grid is judged and printed only after the threads are joined. With
 * --generated the work goes to RunValidateGenerated instead, which proves seeds one after another
 * inside this process and starts no children. Codes are 0 for a pass, 1 for a failed proof and 2
 * when the run could not be set up.
 */
#include "app/Validate.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/Options.h"
#include "app/QuietChild.h"
#include "app/Setup.h"
#include "engine/core/File.h"
#include "engine/core/Json.h"
#include "engine/assets/AssetRoot.h"
#include "engine/assets/Assets.h"
#include "game/generate/LevelProof.h"

namespace lootline {

namespace {

// The parts of a list "a,b,c", each once, in the order first given; empty parts are left out.
std::vector<std::string> Split(const std::string& s) {
    // "a,,b,a" gives a, b. Repeats are found by comparing text, so two spellings of one number
    // both stay; ParseValidateOptions compares the level numbers again for that reason.
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty() && std::find(out.begin(), out.end(), part) == out.end()) out.push_back(part);
    return out;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The program's own file, to run each round in a process of its own.
std::string SelfPath(const char* argv0) {
    // The link names the running file whatever the working directory or the search path is;
    // argv[0] is used only when the link cannot be read.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0) : self.string();
}

// With timedOut set, the code is usually 137 (128 + SIGKILL's 9), so callers look at timedOut
// first.
struct ChildEnd {
    int code = -1;          // the exit code, 128 + the signal that ended it, or -1: not started
    bool timedOut = false;  // killed at the time limit
};

// Starts the child and polls it until it ends or the limit passes. It blocks its calling thread
// for that whole time, so running rounds side by side takes one thread for each.
ChildEnd RunChild(const std::string& exe, const std::vector<std::string>& args, double limitSeconds) {
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = StartQuietChild(argv);
    ChildEnd end;
    if (pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    int status = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, which falls through to the
        // deadline check. An interrupted call does the same and is tried again; another error
        // gives up with the code still -1.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return end;
        if (std::chrono::steady_clock::now() >= deadline) {
            // A round that hangs would hold its job, and the validator with it, for ever.
            kill(pid, SIGKILL);
            // The blocking wait collects the killed child, so no zombie stays behind, and it has
            // stopped writing its trace by the time the caller reads it.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            end.timedOut = true;
            break;
        }
        // Rounds take seconds: a few milliseconds late to notice the end costs nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A normal exit keeps its own code; an end by signal is moved above 128 as shells do, so a
    // segmentation fault (signal 11) reads as 139.
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return end;
}

// A round killed at the limit does not count even if its trace already holds an outcome; the same
// holds for the two tests below.
bool Won(const ValidatedRound& r) { return !r.timedOut && r.ran && r.outcome == "won"; }
bool Caught(const ValidatedRound& r) { return !r.timedOut && r.ran && r.outcome == "caught"; }
// Only a plan says how many officers the level has: a round that made none has shown nothing.
bool CannotBeLost(const ValidatedRound& r) { return !r.timedOut && r.ran && r.planned && r.officers == 0; }

std::string StyleNames() {
    std::string names;
    for (const auto& row : kStyleScenes) names += std::string(names.empty() ? "" : ", ") + row[0];
    return names;
}

}  // namespace

// Rebuilds a round's result from its trace, one JSON object per line. Lines that do not parse are
// skipped, since a killed child can leave its last one half written. Empty text yields an
// untouched ValidatedRound, which is what a child without a trace comes to.
ValidatedRound ReadValidatedRound(const std::string& traceText) {
    ValidatedRound r;
    std::stringstream in(traceText);
    std::string line;
    // Negative means no press seen yet; only the first press sets it.
    double pressed = -1;
    while (std::getline(in, line)) {
        Result<Json> parsed = ParseJson(line, "trace");
        if (!parsed || !parsed->is_object()) continue;
        const Json& j = *parsed;
        const std::string event = j.value("event", "");
        if (event == "botGesture" && pressed < 0 && j.value("kind", "") == "press") pressed = j.value("t", 0.0);
        if (event == "botPlan") {
            r.planned = true;
            r.officers = j.value("officers", 0);
            r.jewelsOnLevel = j.value("jewelsOnLevel", 0);
            r.canGetStuck = j.value("canGetStuck", "");
            // The plan's reason is kept only when no way was found. A reason in the later botEnd
            // replaces it, and a botEnd without one leaves it standing.
            if (!j.value("found", false)) r.reason = j.value("reason", "");
        }
        // Takes the highest running total, and ignores jewels reported after the round's end.
        if (event == "jewelCollected" && !r.ran) r.jewels = std::max(r.jewels, j.value("total", 0));
        if (event == "botEnd") {
            r.ran = true;
            r.outcome = j.value("outcome", "");
            if (j.contains("reason")) r.reason = j.value("reason", "");
            // Play time counts from the first press, not from the start of the trace: a press at
            // 1.5 and an end at 21.5 give 20 seconds. Without a press it counts from 0.
            r.seconds = j.value("t", 0.0) - (pressed < 0 ? 0 : pressed);
        }
    }
    return r;
}

// The win round is required; the lose and unsteered rounds are judged only when they were played,
// so with --win-only the win decides alone.
bool ValidatedCell::Passes() const {
    if (!Won(win)) return false;
    // A level whose plan shows no officers passes whatever the lose round's outcome was; otherwise
    // the bot must really have been caught.
    if (loseRun && !CannotBeLost(lose) && !Caught(lose)) return false;
    // An unsteered round ends stuck at a row or caught; one that cannot tell has not shown it.
    if (!unsteeredRun) return true;
    return !unsteered.timedOut && unsteered.ran && (unsteeredMayWin || unsteered.outcome != "won");
}

// Puts the cell into words using the same tests in the same order as Passes, so the word FAILED
// appears just where a cell does not pass. The two must be changed together.
std::string ValidatedCell::Text() const {
    auto failed = [](const char* what, const ValidatedRound& r) {
        const std::string reason = r.reason.empty() ? "" : " (" + r.reason + ")";
        if (r.timedOut) return std::string("FAILED ") + what + ": timed out" + reason;
        if (!r.ran) return std::string("FAILED ") + what + ": the run ended without an outcome" + reason;
        return std::string("FAILED ") + what + ": " + r.outcome + reason;
    };
    // A won cell starts like "won in 12.3 s with 4 of 5 jewels".
    std::string text = Won(win) ? "won in " + Fixed(win.seconds) + " s with " + std::to_string(win.jewels) + " of " +
                                      std::to_string(win.jewelsOnLevel) + " jewels"
                                : failed("win", win);
    if (loseRun) {
        if (CannotBeLost(lose)) {
            text += "; cannot be lost";
        } else if (Caught(lose)) {
            text += "; caught in " + Fixed(lose.seconds) + " s";
        } else {
            text += "; " + failed("lose", lose);
        }
    }
    if (unsteeredRun) {
        if (unsteered.timedOut || !unsteered.ran) {
            text += "; " + failed("unsteered", unsteered);
        } else if (unsteered.outcome == "won") {
            // The same outcome is plain information where an unsteered win is allowed, and a
            // failure elsewhere.
            text += std::string(unsteeredMayWin ? "; " : "; FAILED ") + "unsteered: won in " + Fixed(unsteered.seconds) + " s";
        } else {
            text += "; unsteered: " + unsteered.outcome;
        }
    }
    // Told for information only: Passes does not look at it.
    if (!win.canGetStuck.empty()) text += "; can get stuck: " + win.canGetStuck;
    return text;
}

// Builds a Markdown table with a row per level and a column per style. The caller must size cells
// as levels by styles, since it is indexed without a check.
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
            // One failing cell turns the result false for good, but the loop goes on so that the
            // table is complete.
            allPass = allPass && c.Passes();
            out += ' ';
            out += c.Text();
            out += " |";
        }
        out += "\n";
    }
    return out;
}

std::string ValidateUsage() {
    return "usage: lootline validate [--styles all|S,S...] [--levels all|N,N...] [--jobs N] [--time-limit SECONDS] "
           "[--assets DIR] [--win-only]\n"
           "       lootline validate --generated N [--from SEED] [--styles all|S,S...] [--assets DIR]\n";
}

// Starts from all styles and lets the options narrow them. The first bad option or value ends the
// parsing with a Problem, and the rules between options are checked after the loop, so their order
// on the command line does not matter.
Result<ValidateOptions> ParseValidateOptions(int argc, const char* const* argv) {
    ValidateOptions o;
    for (const auto& row : kStyleScenes) o.styles.push_back(row[0]);
    bool levelsGiven = false, fromGiven = false, winOnly = false;
    // Skips the program's name and the word validate.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--win-only") {
            winOnly = true;
            o.lose = false;
            o.unsteered = false;
            continue;
        }
        // Unknown names are refused before a value is asked for, so a mistyped last option is
        // reported as unknown and not as lacking a value.
        if (a != "--styles" && a != "--levels" && a != "--assets" && a != "--jobs" && a != "--time-limit" &&
            a != "--generated" && a != "--from")
            return Problem{a, "", "one of the options below (it is not one)"};
        if (i + 1 >= argc) return Problem{a, "", "a value"};
        const std::string v = argv[++i];
        if (a == "--levels") levelsGiven = true;
        if (a == "--generated") {
            if (!ParseInt(v, o.generated) || o.generated < 1 || o.generated > 1000000)
                return Problem{a, "", "a number of levels from 1 to 1000000, not '" + v + "'"};
        } else if (a == "--from") {
            const Result<uint64_t> seed = ParseSeed(v);
            // The seed is parsed as 64 bits and bounded here, so the cast below cannot cut it.
            if (!seed || *seed > UINT32_MAX) return Problem{a, "", "a seed from 0 to 4294967295, not '" + v + "'"};
            o.from = static_cast<uint32_t>(*seed);
            fromGiven = true;
        } else if (a == "--styles") {
            // A repeated --styles replaces the earlier list and does not add to it.
            o.styles.clear();
            if (v == "all") {
                for (const auto& row : kStyleScenes) o.styles.push_back(row[0]);
                continue;
            }
            o.styles = Split(v);
            // An empty list would pass with no round played.
            if (o.styles.empty()) return Problem{a, "", "all or styles from " + StyleNames() + ", not '" + v + "'"};
            for (const std::string& style : o.styles) {
                bool known = false;
                for (const auto& row : kStyleScenes) known = known || style == row[0];
                if (!known) return Problem{a, "", "all or styles from " + StyleNames() + ", not '" + style + "'"};
            }
        } else if (a == "--levels") {
            o.levels.clear();
            // An empty list stands for the whole catalogue; RunValidate fills it in once it knows
            // the assets folder.
            if (v == "all") continue;
            for (const std::string& part : Split(v)) {
                int64_t n = 0;
                if (!ParseInt(part, n) || n < 1 || n > 1000000)
                    return Problem{a, "", "all or level numbers from 1 to 1000000, not '" + part + "'"};
                // A level twice would be two rounds writing the same trace and store.
                if (std::find(o.levels.begin(), o.levels.end(), n) == o.levels.end()) o.levels.push_back(static_cast<int>(n));
            }
            if (o.levels.empty()) return Problem{a, "", "all or level numbers from 1 to 1000000, not '" + v + "'"};
        } else if (a == "--assets") {
            o.assets = v;
        } else if (a == "--jobs") {
            if (!ParseInt(v, o.jobs) || o.jobs < 1) return Problem{a, "", "a whole number of 1 or more, not '" + v + "'"};
        } else {
            char* end = nullptr;
            const double t = std::strtod(v.c_str(), &end);
            // Refuses text without a number, text after the number ("5s"), and the "inf" and "nan"
            // that strtod accepts.
            if (end == v.c_str() || *end != '\0' || !std::isfinite(t) || t <= 0 || t > 86400)
                return Problem{a, "", "seconds above 0 and at most 86400, not '" + v + "'"};
            o.timeLimit = t;
        }
    }
    // A generated level's proof is always all three rounds, and it has no catalogue number.
    if (o.generated > 0 && levelsGiven) return Problem{"--levels", "", "no --levels beside --generated"};
    if (o.generated > 0 && winOnly) return Problem{"--win-only", "", "no --win-only beside --generated (a proof plays every round)"};
    if (fromGiven && o.generated == 0) return Problem{"--from", "", "--generated N beside it"};
    return o;
}

// The smallest of the cores, the number asked for and the rounds that fit in memory, but at least
// 1. An asked of 0 or less and a memory of 0 (unknown) set no bound. With 8 asked, 4 cores and
// room for 3 rounds the answer is 3.
unsigned ValidateJobs(int64_t asked, unsigned cores, uint64_t memoryAvailable) {
    uint64_t n = std::max(1u, cores);
    if (asked > 0) n = std::min(n, static_cast<uint64_t>(asked));
    if (memoryAvailable > 0) n = std::min(n, memoryAvailable / kRoundMemory);
    return static_cast<unsigned>(std::max<uint64_t>(1, n));
}

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the cores this process may run on, which can be fewer than the
    // machine has. The fallback may answer 0 for unknown, hence the 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

uint64_t MemoryAvailable() {
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        unsigned long long kb = 0;
        // The kernel gives the figure in units of 1024 bytes. If the line is absent the function
        // answers 0, which ValidateJobs takes as no bound.
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kb) == 1) return static_cast<uint64_t>(kb) * 1024;
    }
    return 0;
}

int RunValidateGenerated(const ValidateOptions& o) {
    RegisterAllTypes();
    const std::string assets = o.assets.empty() ? DefaultAssetsFolder() : o.assets;
    SetAssetRoot(assets);
    AssetDatabase db(assets);
    bool pass = true;
    std::string details;
    for (const std::string& style : o.styles) {
        const auto type = static_cast<InputType>(StyleNumber(style));
        int64_t proven = 0, replaced = 0;
        double longest = 0;
        for (int64_t i = 0; i < o.generated; ++i) {
            // The sum is made in 64 bits and then cut to 32, so seeds wrap: from 4294967295 the
            // next one is 0.
            const auto seed = static_cast<uint32_t>(o.from + static_cast<uint64_t>(i));
            const int step = static_cast<int>(i);
            Result<ProvenLevel> p = ProveLevel(db, seed, step, type);
            if (!p) {
                pass = false;
                details += "  FAILED " + style + ", seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " +
                           p.Error().Message() + "\n";
                // A failed seed fails the whole run, but the remaining seeds and styles are still
                // tried and reported.
                continue;
            }
            ++proven;
            replaced += p->replaced;
            longest = std::max(longest, p->winSeconds);
            // Replaced seeds are listed for the reader and do not fail the run.
            for (const std::string& why : p->failures)
                details += "  " + style + ", step " + std::to_string(step) + ": replaced " + why + "\n";
        }
        std::printf("%s: %lld of %lld generated levels proven, %lld seeds replaced, the longest won in %.1f s\n", style.c_str(),
                    static_cast<long long>(proven), static_cast<long long>(o.generated), static_cast<long long>(replaced), longest);
        // Shows a finished style at once even when the output is a pipe; the details wait until
        // all the styles are through, so the summary lines stay together.
        std::fflush(stdout);
    }
    std::fputs(details.c_str(), stdout);
    std::printf("lootline validate: %s\n", pass ? "every generated level was proven in every style (won, lost where it has an officer, not won without steering)"
                                                 : "FAILED");
    return pass ? 0 : 1;
}

int RunValidate(int argc, const char* const* argv) {
    const Result<ValidateOptions> parsed = ParseValidateOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "lootline validate: %s\n%s", parsed.Error().Message().c_str(), ValidateUsage().c_str());
        return 2;
    }
    const ValidateOptions& o = *parsed;
    if (o.generated > 0) return RunValidateGenerated(o);
    const std::vector<std::string>& styles = o.styles;
    // The catalogue's length, from the assets the rounds will load.
    std::string assets = o.assets;
    // Settled here and handed to the children as --assets, so that they play from the folder whose
    // levels were counted.
    if (assets.empty()) assets = DefaultAssetsFolder();
    std::vector<int> levels = o.levels;
    if (levels.empty()) {
        Result<std::string> text = ReadWholeFile(assets + "/game/levels.json");
        Result<Json> catalogue = text ? ParseJson(*text, "levels.json") : Result<Json>(text.Error());
        if (!catalogue || !catalogue->contains("levels") || !(*catalogue)["levels"].is_array()) {
            std::fprintf(stderr, "lootline validate: cannot read the level catalogue in %s\n", assets.c_str());
            return 2;
        }
        // Level numbers start at 1, so a catalogue of three entries gives 1, 2, 3.
        for (size_t n = 1; n <= (*catalogue)["levels"].size(); ++n) levels.push_back(static_cast<int>(n));
    }
    std::error_code ec;
    // The process id in the name keeps validators running at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path(ec) / ("lootline-validate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "lootline validate: cannot make %s\n", dir.string().c_str());
        return 2;
    }
    // Holds positions in the levels and styles lists, not level numbers: with --levels 5,7 the job
    // for level 7 has level 1.
    struct Job {
        size_t level, style;
        const char* aim;  // the bot's: win, lose, still
    };
    // With the lose and unsteered rounds on, 3 levels in 2 styles make 18 jobs.
    std::vector<Job> all;
    for (size_t i = 0; i < levels.size(); ++i)
        for (size_t k = 0; k < styles.size(); ++k) {
            all.push_back({i, k, "win"});
            if (o.lose) all.push_back({i, k, "lose"});
            if (o.unsteered) all.push_back({i, k, "still"});
        }
    // Given its full size before the threads start, so workers fill cells in place and nothing
    // moves under them.
    std::vector<std::vector<ValidatedCell>> cells(levels.size(), std::vector<ValidatedCell>(styles.size()));
    // The first level teaches the game: a round there without steering is not asked to fail
    // (a straight run is stuck there too, as on every level).
    for (size_t i = 0; i < levels.size(); ++i)
        for (ValidatedCell& c : cells[i]) c.unsteeredMayWin = levels[i] == 1;
    const std::string exe = SelfPath(argv[0]);
    std::atomic<size_t> next{0};
    std::mutex guard;
    auto worker = [&] {
        // The atomic counter hands each position to one worker only; a worker that draws a number
        // past the end stops.
        for (size_t n = next++; n < all.size(); n = next++) {
            const Job& job = all[n];
            const std::string aim = job.aim;
            // Unique per job because levels and styles hold no repeats, so no two children share a
            // trace or a store, and each round starts from a store file of its own.
            const std::string name = std::to_string(levels[job.level]) + "-" + styles[job.style] + "-" + aim;
            const std::string trace = (dir / ("trace-" + name + ".jsonl")).string();
            const std::string store = (dir / ("store-" + name + ".json")).string();
            const ChildEnd end = RunChild(exe,
                                          {"--headless", "--bot", aim, "--style", styles[job.style], "--level",
                                           std::to_string(levels[job.level]), "--store", store, "--trace", trace, "--assets", assets},
                                          o.timeLimit);
            Result<std::string> text = ReadWholeFile(trace);
            // A trace that cannot be read counts as an empty one, so the round shows as ended
            // without an outcome.
            ValidatedRound r = ReadValidatedRound(text ? *text : std::string());
            if (end.timedOut) {
                r.timedOut = true;
                char limit[32];
                std::snprintf(limit, sizeof limit, "killed after %g s", o.timeLimit);
                // The time limit replaces whatever reason the trace gave, while an exit code is
                // used only where the trace gave none.
                r.reason = limit;
            } else if (end.code != 0 && r.reason.empty()) {
                r.reason = "exit code " + std::to_string(end.code);
            }
            // Taken only after the child has ended, to store its result; held any earlier it would
            // make the rounds run one by one.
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
    // Each round is a process of a few hundred megabytes (the sanitizer build's): more at once than
    // the cores this process may use only queue, and more than the memory holds would swap or be killed.
    const unsigned jobs = static_cast<unsigned>(std::min<size_t>(ValidateJobs(o.jobs, UsableCores(), MemoryAvailable()), all.size()));
    // Speaks up only when cores or memory lowered the number asked for. With --jobs 8 and just 6
    // rounds, 6 at once is simply all of them, and nothing is printed.
    if (o.jobs > 0 && static_cast<uint64_t>(o.jobs) > jobs && jobs < all.size())
        std::fprintf(stderr, "lootline validate: --jobs %lld: %u at once, as many as the cores this process may use and the memory available allow\n",
                     static_cast<long long>(o.jobs), jobs);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
    // The cells are complete and the children gone only after this, so the folder's removal and
    // the table must come later.
    for (std::thread& t : threads) t.join();
    std::filesystem::remove_all(dir, ec);
    bool pass = false;
    // This call also sets pass, so it has to come before the summary line and the return value.
    std::fputs(ValidationTable(styles, levels, cells, pass).c_str(), stdout);
    std::printf("lootline validate: %s (%zu rounds on %u processes at once)\n",
                pass ? "every level can be won in every style, and lost wherever it has an officer; after the first, none without steering"
                     : "FAILED",
                all.size(), jobs);
    return pass ? 0 : 1;
}

}  // namespace lootline
