/*
 * Starts a child process with posix_spawn, handing it this process's environment and /dev/null as
 * its output.
 */
#include "app/QuietChild.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace lootline {

pid_t StartQuietChild(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // This null marks the end of the arguments for posix_spawn.
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] has to be a usable path.
    const int spawned = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

}  // namespace lootline
