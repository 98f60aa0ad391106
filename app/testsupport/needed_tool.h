// Programs of the set-up that the tests judge the app's files with: LibreOffice, the CUPS server
// with its PDF printer, Python. Where one is missing on a developer's machine, the test that needs
// it is skipped and says so; under CI=true, where scripts/setup-deps.sh has installed every one, a
// missing one fails the test, so that a run that checked less than it claims never passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace varnel::testing {

// True when `program` is found on the PATH (through the shell, as the tests start it).
inline bool programInstalled(const std::string& program) {
  const std::string command = "command -v '" + program + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// True when the tests run in CI (the environment variable CI is "true").
inline bool runningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace varnel::testing

// In a test's body or SetUp: when `available` is false, skips the test, or under CI=true fails it,
// naming `what` is missing.
#define VARNEL_NEED_TOOL(available, what)                                                     \
  do {                                                                                        \
    if (!(available)) {                                                                       \
      if (::varnel::testing::runningInCi()) {                                                 \
        GTEST_FAIL() << what << " is missing, and CI=true: scripts/setup-deps.sh installs it"; \
      }                                                                                       \
      GTEST_SKIP() << what << " is missing: scripts/setup-deps.sh installs it";               \
    }                                                                                         \
  } while (false)
