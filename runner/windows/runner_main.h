// The program's whole run, apart from the Windows entry point so that tests can drive it.
#pragma once

#include "engine_api.h"

namespace varnel::runner {

// Prepares the process, opens the main window over the engine and runs the message loop until
// the window is closed. Gives the exit code: 0 after the window was closed, 1 when the window or
// the engine could not be created.
int runnerMain();

}  // namespace varnel::runner
