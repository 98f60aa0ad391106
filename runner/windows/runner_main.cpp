#include "runner_main.h"

#include <windows.h>
#include <objbase.h>

#include <memory>

#include "app_window.h"
#include "console.h"
#include "engine_library.h"
#include "text_utils.h"

namespace varnel::runner {

int runnerMain() {
  // The engine lives in "data" beside the program, with the app's assets.
  const std::wstring projectFolder = executableFolder() + L"\\data";
  EngineLibrary library(projectFolder);

  // Output goes to the console of a command prompt that started the program; under a debugger
  // without one, to a console of its own.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) openDebugConsole(library.api());

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  Project project{projectFolder, commandLineArguments()};
  auto window = std::make_unique<AppWindow>(std::move(project), library.api());
  if (!window->createWindow(L"Varnel", Point{10, 10}, Size{1280, 720})) {
    window.reset();
    return 1;
  }
  window->setQuitOnClose(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  CoUninitialize();
  window.reset();
  return 0;
}

}  // namespace varnel::runner
