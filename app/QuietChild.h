// Starting a program of our own in a child process, its output thrown away: the validator's
// rounds and the cold-start benchmark.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lootline {

// Starts the program `argv[0]` with the rest of `argv` as its arguments, its standard output and
// errors to /dev/null. Answers the child's process id, or -1 when it could not be started.
pid_t StartQuietChild(const std::vector<std::string>& argv);

}  // namespace lootline
