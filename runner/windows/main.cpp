// varnel.exe: the Windows program. All of the shop's behaviour lives in the app library that it
// loads; the program only gives it a window.
#include <windows.h>

#include "runner_main.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) { return varnel::runner::runnerMain(); }
