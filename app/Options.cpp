/*
 * Turns the command line into a RunOptions by walking one table, in which a row holds an option's
 * name, the value it takes, its help text and a small function that checks and stores the value.
 * ParseOptions finds the row for an argument, fetches its value and runs that function, and tests
 * which options may stand together once all arguments are read; UsageText prints the same rows.
 * CheckFilesApart is a separate step, since it needs the assets folder and the store path to be
 * settled. The first error ends either check.
 */
#include "app/Options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/File.h"
#include "engine/core/Random.h"

namespace lootline {

// strtoll does the reading, so leading blanks and a plus sign pass, while "12x" fails because
// reading stops at the x. The empty string is refused first: strtoll would stop at once on the
// terminator, which looks like a good 0. On failure `out` keeps its value.
bool ParseInt(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports a number too large for 64 bits through errno and does not clear it on
    // success, so an old error left there would refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

namespace {

// Reads an option's value into the options; answers the Problem when it is bad, with only what
// was expected (the caller names the option). Flags are called with an empty value.
using Apply = Result<void> (*)(RunOptions& o, const std::string& value);

Problem Expected(std::string what) { return Problem{"", "", std::move(what)}; }

Result<void> Text(std::string& field, const std::string& v) {
    field = v;
    return {};
}

// The --style help line: the styles of the table, the default one marked.
std::string StyleHelp() {
    std::string names;
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const SteeringStyle& s = SteeringStyles()[i];
        if (i > 0) names += i + 1 == SteeringStyleCount() ? " or " : ", ";
        names += std::string(s.name) + (s.type == kDefaultStyle ? " (default)" : "");
    }
    return "play the game in a steering style: " + names;
}
// Has to stand above kOptions: objects of one source file are initialised from top to bottom, and
// the --style row keeps a pointer into this string.
const std::string kStyleHelp = StyleHelp();

// `value` also decides whether ParseOptions takes the next argument, so a flag with a non-null
// `value` would swallow the option after it. The lambdas in the table capture nothing, which lets
// them convert to the plain function pointer `apply`.
struct OptionRow {
    const char* name;
    const char* value;  // shown in the usage; null for a flag
    const char* help;
    Apply apply;
};

// The usage lists the rows in this order. The whole-number rows write into their field before they
// test the range, so a refused value may already be stored; ParseOptions then returns the Problem
// and drops its RunOptions.
const OptionRow kOptions[] = {
    {"--headless", nullptr, "run without a window (the default when there is no display)",
     [](RunOptions& o, const std::string&) -> Result<void> { o.headless = true; return {}; }},
    {"--scene", "FILE", "scene to load, relative to the assets folder",
     [](RunOptions& o, const std::string& v) { return Text(o.scene, v); }},
    {"--style", "NAME", kStyleHelp.c_str(),
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (StyleNamed(v)) return Text(o.style, v);
         return Expected("one of " + StyleNameList() + ", not '" + v + "'");
     }},
    {"--assets", "DIR", "the assets folder", [](RunOptions& o, const std::string& v) { return Text(o.assets, v); }},
    {"--frames", "N", "stop after N frames",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (!ParseInt(v, o.frames) || o.frames < 0) return Expected("a whole number of 0 or more, not '" + v + "'");
         return {};
     }},
    {"--dt", "SECONDS", "fixed frame time of a headless run, from 0.0001 to 1 (default 1/120)",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         char* end = nullptr;
         const double d = std::strtod(v.c_str(), &end);
         // The range test is a negated "inside", so "nan", which strtod accepts, is refused:
         // comparisons with it are false. "1/120" is refused too, because strtod stops at the
         // slash.
         if (v.empty() || *end != '\0' || !(d >= kMinFrameTime && d <= kMaxFrameTime))
             return Expected("seconds from 0.0001 to 1, not '" + v + "'");
         o.dt = d;
         return {};
     }},
    {"--seed", "N", "seed of the random numbers",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         const Result<uint64_t> s = ParseSeed(v);
         if (!s) return s.Error();
         o.seed = *s;
         return {};
     }},
    {"--input", "SCRIPT.json", "scripted pointer and key events (see README.md)",
     [](RunOptions& o, const std::string& v) { return Text(o.input, v); }},
    {"--record", "ROUND.json", "write the round as a round file (level, style, seed, frame time, input), for --replay",
     [](RunOptions& o, const std::string& v) { return Text(o.record, v); }},
    {"--replay", "ROUND.json", "play a round file again, exactly (see README.md)",
     [](RunOptions& o, const std::string& v) { return Text(o.replay, v); }},
    {"--bot", "win|lose|still|mixed", "the bot plays: to win the level, to be caught, or without steering (the finger held still); mixed (with --rounds): a quarter of the rounds lost",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (v != "win" && v != "lose" && v != "still" && v != "mixed") return Expected("win, lose, still or mixed, not '" + v + "'");
         return Text(o.bot, v);
     }},
    {"--rounds", "N", "with --bot: play N rounds in a row, tapping Next level or Try again after each",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         // Refusing 0 keeps it free to mean "not given", which the checks at the end of
         // ParseOptions rely on.
         if (!ParseInt(v, o.rounds) || o.rounds < 1 || o.rounds > 100000000)
             return Expected("a whole number from 1 to 100000000, not '" + v + "'");
         return {};
     }},
    {"--level", "N", "start at level N (1 = the first) instead of the stored one (with --mode endless: endless level N); the store is written only by a win",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (!ParseInt(v, o.level) || o.level < 1 || o.level > kMaxLevel)
             return Expected("a whole number from 1 to " + std::to_string(kMaxLevel) + ", not '" + v + "'");
         return {};
     }},
    {"--mode", "campaign|endless|daily", "play this way for this run (the choice on the start screen is kept): the levels in order, endless generated levels, or the day's level",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (v != "campaign" && v != "endless" && v != "daily") return Expected("campaign, endless or daily, not '" + v + "'");
         return Text(o.mode, v);
     }},
    {"--code", "CODE", "play the generated level of a level code (the finish screen shows a level's code)",
     [](RunOptions& o, const std::string& v) { return Text(o.code, v); }},
    {"--date", "YYYY-MM-DD", "the day of the daily level (default: today, in UTC)",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         o.date = ParseDay(v);
         // ParseDay's 0 for a bad day is also the field's value for today, so without this line a
         // mistyped date would quietly play today's level.
         if (o.date == 0) return Expected("a day written YYYY-MM-DD, from 2000-01-01 to 9999-12-31, not '" + v + "'");
         return {};
     }},
    {"--trace", "OUT.jsonl", "write the trace, one JSON object per line",
     [](RunOptions& o, const std::string& v) { return Text(o.trace, v); }},
    {"--trace-every", "N", "also trace the hand's position every N frames (default 0: never)",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (!ParseInt(v, o.traceEvery) || o.traceEvery < 0 || o.traceEvery > 1000000)
             return Expected("a whole number from 0 to 1000000, not '" + v + "'");
         return {};
     }},
    {"--store", "PATH", "the file that keeps progress (default: the user's data folder)",
     [](RunOptions& o, const std::string& v) { return Text(o.store, v); }},
    {"--screenshot", "OUT.png", "write a picture of the last frame",
     [](RunOptions& o, const std::string& v) { return Text(o.screenshot, v); }},
    {"--gizmos", nullptr, "draw the authoring markers: border points, officers' ranges and where the hand stops round obstacles",
     [](RunOptions& o, const std::string&) -> Result<void> { o.gizmos = true; return {}; }},
    {"--fps", "N", "frames a second in the window (0: uncapped; default: the game's)",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (!ParseInt(v, o.fps) || o.fps < 0 || o.fps > 1000) return Expected("a whole number from 0 to 1000, not '" + v + "'");
         return {};
     }},
    {"--samples", "N", "samples a pixel in the window: 4 smooths the edges by multisampling, 1 (the default) draws plain",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (!ParseInt(v, o.samples) || (o.samples != 1 && o.samples != 2 && o.samples != 4 && o.samples != 8))
             return Expected("1, 2, 4 or 8, not '" + v + "'");
         return {};
     }},
    {"--edge-filter", "on|off", "smooth the 3D picture's edges with one filter pass (default: on in a window, off headless)",
     [](RunOptions& o, const std::string& v) -> Result<void> {
         if (v != "on" && v != "off") return Expected("on or off, not '" + v + "'");
         o.edgeFilter = v == "on" ? 1 : 0;
         return {};
     }},
    {"--stats", nullptr, "print the frame times, draws per frame and peak memory at the end",
     [](RunOptions& o, const std::string&) -> Result<void> { o.stats = true; return {}; }},
    {"--draw", nullptr, "a headless run draws every frame, off screen (to measure drawing)",
     [](RunOptions& o, const std::string&) -> Result<void> { o.draw = true; return {}; }},
    {"--overdraw", nullptr, "a debug view: each pixel shows how often it was shaded (dark red 1, red 2, orange 4, yellow 8, white 16)",
     [](RunOptions& o, const std::string&) -> Result<void> { o.overdraw = true; return {}; }},
    {"--summary", nullptr, "print the last round's level, outcome, jewels taken and value at the end",
     [](RunOptions& o, const std::string&) -> Result<void> { o.summary = true; return {}; }},
    {"--until-round-end", nullptr, "stop a second after a round's end screen (won or lost) shows",
     [](RunOptions& o, const std::string&) -> Result<void> { o.untilRoundEnd = true; return {}; }},
    {"--audio", nullptr, "play sound even headless (also LOOTLINE_AUDIO=1); a window always has sound",
     [](RunOptions& o, const std::string&) -> Result<void> { o.audio = true; return {}; }},
    {"--list-types", nullptr, "print every component type with its fields and defaults (JSON)",
     [](RunOptions& o, const std::string&) -> Result<void> { o.listTypes = true; return {}; }},
    {"--help", nullptr, "this text", [](RunOptions& o, const std::string&) -> Result<void> { o.help = true; return {}; }},
    {"--version", nullptr, "print the version and the commit it was built from",
     [](RunOptions& o, const std::string&) -> Result<void> { o.version = true; return {}; }},
};

// What makes two names one file: the device and inode of a file that is there, else the path made
// absolute and normal (through the links that lead to it). Empty for what no run overwrites: a
// device such as /dev/null, a FIFO, a folder (the output checks refuse the last two anyway).
std::string FileIdentity(const std::string& path) {
    // stat follows links, so a symbolic link and its target, or two hard links to one file, give
    // the same device and inode.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return "";
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // stat also fails on a link whose target does not exist yet, although writing through the link
    // would create that target; so the target is what gets compared.
    std::string target = LinkTarget(path);
    if (target.empty()) target = path;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(target, ec);
    if (ec) absolute = target;
    // weakly_canonical resolves links in the part of the path that exists and tidies the rest, so
    // "a.png" and "./a.png" match. If it fails, the path is tidied as text only. The "path "
    // prefix keeps these ids apart from the "file " ones.
    const std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, ec);
    return "path " + (ec ? absolute.lexically_normal() : normal.lexically_normal()).string();
}

}  // namespace

// "2028-02-29" gives 20280229, since 2028 divides by 4 and not by 100; "2027-02-29" gives 0.
int32_t ParseDay(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return 0;
    // With only digits in these places stoi cannot throw, and the signs and blanks it would accept
    // are shut out.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return 0;
    const int year = std::stoi(t.substr(0, 4)), month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes `days`, so the order of these conditions keeps the
    // index within 0 to 11.
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return 0;
    return year * 10000 + month * 100 + day;
}

int64_t FramesIn(double seconds, double frameTime) {
    // Both ranges are tested in negated form so that a NaN is refused too. Past this line the
    // division cannot be by zero.
    if (!(frameTime >= kMinFrameTime && frameTime <= kMaxFrameTime) || !(seconds >= 0 && seconds <= 1e9)) return -1;
    // A hair under a whole number is that number: 1 s / 0.01 s is 99.99999999999999 in doubles.
    return static_cast<int64_t>(std::floor(seconds / frameTime + 1e-6));
}

Result<void> CheckFilesApart(const RunOptions& o, const std::string& assetsFolder, const std::string& storePath) {
    struct Named {
        const char* option;
        std::string path;
    };
    // With no --scene or --style the default scene still counts as a file that is read, so an
    // output aimed at it is caught too.
    const std::string scene = o.scene.empty() ? GameScene() : o.scene;
    // Read first, then written: the message names the later option as the one to change.
    const Named files[] = {{o.store.empty() ? "the store" : "--store", storePath},
                           {"--replay", o.replay},
                           {"--input", o.input},
                           {"--scene", assetsFolder + "/" + scene},
                           {"--record", o.record},
                           {"--trace", o.trace},
                           {"--screenshot", o.screenshot}};
    std::vector<std::pair<const Named*, std::string>> seen;
    // Each file is compared with those before it: when --record and --trace both name out.json,
    // the Problem is for --trace and mentions --record as the earlier one. Unset options and files
    // without an identity are passed over.
    for (const Named& f : files) {
        if (f.path.empty()) continue;
        const std::string id = FileIdentity(f.path);
        if (id.empty()) continue;
        for (const auto& [earlier, earlierId] : seen)
            if (earlierId == id)
                return Problem{f.option, "", std::string("a file of its own, not the one ") + earlier->option + " names ('" +
                                                 earlier->path + "' and '" + f.path + "' are one file)"};
        seen.emplace_back(&f, id);
    }
    return {};
}

std::string UsageText() {
    std::string text = "usage: lootline [options]\n";
    for (const OptionRow& row : kOptions) {
        std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        // The help starts after 23 characters, or one space after a longer left part: "  --dt
        // SECONDS" has 14 characters and is padded to 23, "  --mode campaign|endless|daily" has 31
        // and becomes 32.
        left.resize(std::max<size_t>(left.size() + 1, 23), ' ');
        text += left + row.help + "\n";
    }
    return text;
}

// An option given twice is applied twice, so its last value stands. --help and --version only set
// their fields; a bad option after them still ends in a Problem.
Result<RunOptions> ParseOptions(int argc, const char* const* argv) {
    RunOptions o;
    std::vector<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h") arg = "--help";
        const OptionRow* row = nullptr;
        for (const OptionRow& r : kOptions)
            if (arg == r.name) row = &r;
        if (!row) return Problem{arg, "", "one of the options below (it is not one)"};
        seen.push_back(arg);
        std::string value;
        if (row->value) {
            // An empty argument counts as a missing value, so a row that takes a value never gets
            // an empty one from here. A leading dash does not matter: in "--frames -1" the -1
            // reaches the row, which refuses it for its range.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Problem{arg, "", std::string("a value: ") + row->value};
            value = argv[++i];
        }
        if (Result<void> applied = row->apply(o, value); !applied) return Problem{arg, "", applied.Error().expected};
    }
    if (!o.style.empty()) {
        // A style is a scene of its own: naming both would leave one of them unused.
        if (!o.scene.empty()) return Problem{"--style", "", "either --style or --scene, not both"};
        // Has to come after the test above: once the scene is filled in, --style alone would look
        // like --style together with --scene.
        if (const SteeringStyle* style = StyleNamed(o.style)) o.scene = style->scene;
    }
    if (!o.bot.empty() && !o.input.empty()) return Problem{"--bot", "", "either --bot or --input, not both"};
    // The names in `seen` are searched, not the fields, because "--seed 1" stores what is already
    // the default and --style fills in o.scene as well.
    if (!o.replay.empty()) {
        // The round file says all of these; a second answer would leave one of them unused.
        for (const char* name : {"--scene", "--style", "--input", "--bot", "--rounds", "--level", "--seed", "--dt", "--code", "--mode", "--date"})
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                return Problem{"--replay", "", std::string("either --replay or ") + name + ", not both"};
    }
    // These pairs are checked after the loop so that --bot and --rounds may come in either order.
    if (o.rounds > 0 && o.bot.empty()) return Problem{"--rounds", "", "--bot as well (the bot plays the rounds)"};
    if (o.bot == "mixed" && o.rounds == 0) return Problem{"--bot", "", "--rounds N with mixed (a mix needs a series of rounds)"};
    return o;
}

}  // namespace lootline
