// A console for the program's output when it runs under a debugger.
#pragma once

#include "engine_api.h"

namespace varnel::runner {

// Allocates a console and sends standard output and standard error to it, then has the C
// library's and the engine's output streams follow (`engine` may be none).
void openDebugConsole(const VarnelEngineApi* engine);

}  // namespace varnel::runner
