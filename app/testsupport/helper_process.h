// A second process for tests that need another program to hold a file or a lock: the helper
// program "file_holder" beside the test program, started the same way on every system. It answers
// one line once it holds what it was asked to, and lets go when it is told to end (its input is
// closed) or after the time it was given.
#pragma once

#include <string>
#include <vector>

namespace varnel::testing {

class HelperProcess {
 public:
  // Starts file_holder with the arguments (UTF-8) and waits for its first line.
  explicit HelperProcess(const std::vector<std::string>& args);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The helper's first line ("" when it ended without one).
  const std::string& answer() const { return answer_; }
  // Tells the helper to end and waits until it has; gives its exit code.
  int end();

 private:
  std::string answer_;
  bool running_ = false;
#ifdef _WIN32
  void* process_ = nullptr;
  void* input_ = nullptr;   // our end of its standard input
  void* output_ = nullptr;  // our end of its standard output
#else
  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
#endif
};

}  // namespace varnel::testing
