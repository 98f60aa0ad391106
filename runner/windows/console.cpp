/*
 * Gives the process a console and reopens both output streams on it. When AllocConsole fails, as
 * it does with a console already attached, the streams stay untouched.
 */
#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <ios>

namespace varnel::runner {

void openDebugConsole(const VarnelEngineApi* engine) {
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    _dup2(_fileno(stdout), 2);
  }
  std::ios_base::sync_with_stdio();
  if (engine != nullptr && engine->resyncOutputStreams != nullptr) engine->resyncOutputStreams();
}

}  // namespace varnel::runner
