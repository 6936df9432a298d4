#include <cstdio>

#include "app/Options.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = lootline::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "lootline: %s\n%s", error.c_str(), lootline::UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(lootline::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->listTypes) {
        std::puts(lootline::DescribeTypes().c_str());
        return 0;
    }
    return lootline::RunGame(*options);
}
