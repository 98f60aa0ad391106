// Benchmarks that time something in a new process start this very program again with arguments of
// their own, and read what it reports on its standard output.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::bench {

struct ChildProcess {
  pid_t pid = 0;
  int output = -1;  // the read end of the child's standard output
};

// Starts this program with `args` after its own name; none when it cannot be started.
std::optional<ChildProcess> spawnSelf(const std::vector<std::string>& args);

// Closes the child's output and waits for it; true when it ended with status 0.
bool finishChild(const ChildProcess& child);

}  // namespace varnel::bench
