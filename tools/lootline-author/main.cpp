// lootline-author: lays out a level file (side walls at the border markers, ten random obstacle
// rows) and writes it back. See the README.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lootline-author/Author.h"

namespace {

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "lootline-author: %s\n", why);
    std::fprintf(stderr,
                 "usage: lootline-author LEVEL [--seed N] [--scene FILE] [--assets DIR] [--dry-run]\n"
                 "  LEVEL and FILE are relative to the assets folder (default: ./assets);\n"
                 "  the scene (default flow/main.json) holds the manager, the border markers and the\n"
                 "  obstacle registry; --dry-run prints the new file instead of writing it.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    lootline::AuthorOptions o;
    o.assets = "assets";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--seed") {
            const char* v = next("seed");
            char* end = nullptr;
            if (!v || (o.seed = std::strtoull(v, &end, 10), *end != '\0')) return Usage("--seed needs a whole number");
        } else if (a == "--scene") {
            const char* v = next("scene");
            if (!v) return Usage("--scene needs a file");
            o.scene = v;
        } else if (a == "--assets") {
            const char* v = next("assets");
            if (!v) return Usage("--assets needs a folder");
            o.assets = v;
        } else if (a == "--dry-run") {
            o.dryRun = true;
        } else if (a == "--help" || a == "-h") {
            return Usage(nullptr), 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else if (o.level.empty()) {
            o.level = a;
        } else {
            return Usage("one level file at a time");
        }
    }
    if (o.level.empty()) return Usage("no level file named");
    const lootline::AuthorResult r = lootline::AuthorLevel(o);
    if (!r.problem.Empty()) {
        std::fprintf(stderr, "lootline-author: %s\n", r.problem.Message().c_str());
        return 2;
    }
    if (o.dryRun) {
        std::fputs(r.text.c_str(), stdout);
    } else {
        std::printf("%s: %d side walls, %d obstacle rows (seed %llu)\n", o.level.c_str(), r.walls, r.rows,
                    static_cast<unsigned long long>(o.seed));
    }
    return 0;
}
