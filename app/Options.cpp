#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lootline {

std::string UsageText() {
    return "usage: lootline [options]\n"
           "  --headless           run without a window (the default when there is no display)\n"
           "  --scene FILE         scene to load, relative to the assets folder\n"
           "  --assets DIR         the assets folder\n"
           "  --frames N           stop after N frames\n"
           "  --dt SECONDS         fixed frame time of a headless run (default 1/120)\n"
           "  --seed N             seed of the random numbers\n"
           "  --input SCRIPT.json  scripted pointer and key events (see README.md)\n"
           "  --trace OUT.jsonl    write the trace, one JSON object per line\n"
           "  --store PATH         the file that keeps progress (default: the user's data folder)\n"
           "  --screenshot OUT.png write a picture of the last frame\n"
           "  --list-types         print every component type with its fields and defaults (JSON)\n"
           "  --help               this text\n";
}

static bool ParseInt(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

std::optional<RunOptions> ParseOptions(int argc, const char* const* argv, std::string& error) {
    RunOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            if (out.empty()) {
                error = arg + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--list-types") {
            o.listTypes = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (arg == "--assets") {
            if (!value(o.assets)) return std::nullopt;
        } else if (arg == "--input") {
            if (!value(o.input)) return std::nullopt;
        } else if (arg == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (arg == "--store") {
            if (!value(o.store)) return std::nullopt;
        } else if (arg == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (arg == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, o.frames) || o.frames < 0) {
                error = "--frames needs a whole number of 0 or more, not '" + v + "'";
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            int64_t s = 0;
            if (!ParseInt(v, s) || s < 0) {
                error = "--seed needs a whole number of 0 or more, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(s);
        } else if (arg == "--dt") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            const double d = std::strtod(v.c_str(), &end);
            if (*end != '\0' || !std::isfinite(d) || d <= 0 || d > 1) {
                error = "--dt needs seconds above 0 and at most 1, not '" + v + "'";
                return std::nullopt;
            }
            o.dt = d;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace lootline
