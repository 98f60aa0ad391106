// The main window: the engine's view embedded in a top-level window.
#pragma once

#include <string>
#include <vector>

#include "win32_window.h"

namespace varnel::runner {

// What the engine runs: the project's folder (the app library, its assets) and the arguments
// handed to the app.
struct Project {
  std::wstring folder;
  std::vector<std::string> arguments;
};

class AppWindow : public Win32Window {
 public:
  AppWindow(Project project, const VarnelEngineApi* engine);
  ~AppWindow() override;

  VarnelEngine* viewController() const { return viewController_; }

 protected:
  LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool onWindowCreated() override;
  void onWindowDestroyed() override;

 private:
  Project project_;
  VarnelEngine* viewController_ = nullptr;
};

// The names of the native plugins the app's print service and URL opener use.
inline constexpr char kPrintPluginName[] = "VarnelPrintPlugin";
inline constexpr char kUrlOpenerPluginName[] = "VarnelUrlOpenerPlugin";

// Registers the native plugins with the engine's registry: the print service's, then the URL
// opener's.
void registerPlugins(const VarnelEngineApi* engine, VarnelEngine* controller);

}  // namespace varnel::runner
