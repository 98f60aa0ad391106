/*
 * Runs a second copy of this program with its standard output on a pipe, which the caller reads
 * before finishChild closes it and reaps the process.
 */
#include "child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::bench {

std::optional<ChildProcess> spawnSelf(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::string self = "/proc/self/exe";
  // argv needs writable char pointers, so they point into these copies, which must outlive the
  // spawn.
  std::vector<std::string> texts = args;
  std::vector<char*> argv{self.data()};
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  ChildProcess child;
  const int spawned = posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, reading the output would never reach end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  child.output = fds[0];
  return child;
}

bool finishChild(const ChildProcess& child) {
  // Closed before the wait, so a child still writing to a full pipe gets an error or SIGPIPE
  // instead of blocking both processes forever.
  close(child.output);
  int status = 0;
  if (waitpid(child.pid, &status, 0) != child.pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace varnel::bench
