// lootline-author: lays out a level file (side walls at the border markers, ten random obstacle
// rows) and writes it back. See the README.
#include <csignal>
#include <cstdio>
#include <string>

#include "tools/lootline-author/Author.h"

namespace {

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "lootline-author: %s\n", why);
    std::fprintf(stderr,
                 "usage: lootline-author LEVEL [--seed N] [--rows N] [--scene FILE] [--assets DIR] [--dry-run]\n"
                 "       lootline-author LEVEL --compose --look NAME [--officers SIGHT:SPEED,...] [--jewels N] [--seed N] [--rows N] ...\n"
                 "       lootline-author LEVEL --generated SEED --step N [--assets DIR] [--dry-run]\n"
                 "  LEVEL and FILE are relative to the assets folder (default: ./assets);\n"
                 "  the scene (default game/runner.json) holds the manager, the border markers and the\n"
                 "  obstacle registry; --rows N keeps N of the ten rows (spread evenly); --dry-run\n"
                 "  prints the new file instead of writing it. A scene whose hand can drive past the\n"
                 "  end of the safe's trigger is refused.\n"
                 "  --compose writes the whole level afresh by the generator's rules (floor, look, decoration,\n"
                 "  officers where a route past them is left, jewels on the route), then lays it out.\n"
                 "  --generated writes the endless level of SEED at difficulty step N, the first of its seed\n"
                 "  chain that the bot proves in every style (docs/levels.md).\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit (ulimit -f) would kill the tool silently in the middle of the write;
    // ignored, the write fails with EFBIG, the old level stays and the fault is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    const lootline::Result<lootline::AuthorOptions> parsed = lootline::ParseAuthorOptions(argc, argv);
    if (!parsed) return Usage(parsed.Error().Message().c_str());
    const lootline::AuthorOptions& o = *parsed;
    if (o.help) return Usage(nullptr), 0;
    if (o.generated) {
        const lootline::GeneratedFile g = lootline::WriteGeneratedLevel(o);
        if (!g.problem.Empty()) {
            std::fprintf(stderr, "lootline-author: %s\n", g.problem.Message().c_str());
            return g.writeFailed ? 1 : 2;
        }
        if (o.dryRun) {
            std::fputs(g.text.c_str(), stdout);
        } else {
            std::printf("%s: the generated level of seed %u at step %d, proven in every style (asked for seed %llu; %d seeds of its chain replaced)\n",
                        o.level.c_str(), g.seed, o.step, static_cast<unsigned long long>(o.seed), g.replaced);
        }
        return 0;
    }
    const lootline::AuthorResult r = o.compose ? lootline::ComposeLevelFile(o) : lootline::AuthorLevel(o);
    if (!r.problem.Empty()) {
        std::fprintf(stderr, "lootline-author: %s\n", r.problem.Message().c_str());
        // A bad file is the user's to mend (2); a write that failed leaves the old level (1).
        return r.writeFailed ? 1 : 2;
    }
    if (o.dryRun) {
        std::fputs(r.text.c_str(), stdout);
    } else {
        std::printf("%s: %d side walls, %d obstacle rows (seed %llu)\n", o.level.c_str(), r.walls, r.rows,
                    static_cast<unsigned long long>(o.seed));
    }
    return 0;
}
