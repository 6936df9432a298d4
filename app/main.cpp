#include <csignal>
#include <cstdio>
#include <string>

#include "app/Options.h"
#include "app/Runner.h"
#include "app/Validate.h"
#include "LootlineVersion.h"

int main(int argc, char** argv) {
    // A file size limit (ulimit -f) would kill the program silently at the write past it; ignored,
    // that write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 1 && std::string(argv[1]) == "validate") return lootline::RunValidate(argc, argv);
    const lootline::Result<lootline::RunOptions> options = lootline::ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "lootline: %s\n%s", options.Error().Message().c_str(), lootline::UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(lootline::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("lootline " LOOTLINE_VERSION " (commit " LOOTLINE_COMMIT ")");
        return 0;
    }
    if (options->listTypes) {
        std::puts(lootline::DescribeTypes().c_str());
        return 0;
    }
    return lootline::RunGame(*options);
}
