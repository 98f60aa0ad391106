/*
 * Embeds the engine's view in a top-level window and ties the engine's life to it. Creation starts
 * the engine at the client area's size, registers the plugins, attaches the view and asks for a
 * callback at the next frame, which shows the window. Messages go to the engine first and reach
 * the base class when it does not claim them. viewController_ is cleared before each release, so a
 * message that arrives during the teardown finds no engine.
 */
#include "app_window.h"

#include <utility>

#include "text_utils.h"

namespace varnel::runner {

namespace {

// The runner's side of each plugin: it tells the engine that the platform service is there.
void registerPrintPlugin(void* registrar) {
  auto* r = static_cast<VarnelPluginRegistrar*>(registrar);
  if (r != nullptr && r->registerService != nullptr) r->registerService(r->engineData, "print");
}

void registerUrlOpenerPlugin(void* registrar) {
  auto* r = static_cast<VarnelPluginRegistrar*>(registrar);
  if (r != nullptr && r->registerService != nullptr) r->registerService(r->engineData, "urlOpener");
}

void showAfterFirstFrame(void* window) { static_cast<AppWindow*>(window)->show(); }

}  // namespace

void registerPlugins(const VarnelEngineApi* engine, VarnelEngine* controller) {
  registerPrintPlugin(engine->registrarForPlugin(controller, kPrintPluginName));
  registerUrlOpenerPlugin(engine->registrarForPlugin(controller, kUrlOpenerPluginName));
}

AppWindow::AppWindow(Project project, const VarnelEngineApi* engine)
    : Win32Window(engine), project_(std::move(project)) {}

// The call is made here because, once the base destructor runs, a virtual call no longer reaches
// this class's override. After an earlier destroy it finds a null pointer and does nothing.
AppWindow::~AppWindow() {
  // The engine goes before the window it is embedded in.
  onWindowDestroyed();
}

bool AppWindow::onWindowCreated() {
  if (engine_ == nullptr) return false;
  const RECT frame = clientArea();
  if (viewController_ != nullptr) {
    VarnelEngine* earlier = viewController_;
    viewController_ = nullptr;
    engine_->release(earlier);
  }
  const std::string folder = toUtf8(project_.folder.c_str());
  // These pointers borrow from project_.arguments, which stays unchanged during the call.
  std::vector<const char*> argv;
  argv.reserve(project_.arguments.size());
  for (const std::string& argument : project_.arguments) argv.push_back(argument.c_str());
  viewController_ = engine_->create(folder.c_str(), static_cast<int>(argv.size()), argv.data(),
                                    frame.right - frame.left, frame.bottom - frame.top);
  // An engine without a view stays in viewController_, and onWindowDestroyed or the destructor
  // releases it.
  if (viewController_ == nullptr || engine_->viewWindow(viewController_) == 0) return false;
  registerPlugins(engine_, viewController_);
  attachViewWindow(reinterpret_cast<HWND>(engine_->viewWindow(viewController_)));
  // Shown only once the engine has drawn, so the user never sees an empty window.
  engine_->onNextFrame(viewController_, showAfterFirstFrame, this);
  // Asked for after the callback is in place, so that the frame it causes is the one that shows
  // the window.
  engine_->forceRedraw(viewController_);
  return true;
}

void AppWindow::onWindowDestroyed() {
  if (viewController_ != nullptr) {
    VarnelEngine* controller = viewController_;
    viewController_ = nullptr;
    engine_->release(controller);
  }
}

LRESULT AppWindow::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (viewController_ != nullptr) {
    intptr_t result = 0;
    if (engine_->handleTopLevelMessage(viewController_, reinterpret_cast<uintptr_t>(window), message,
                                       static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam),
                                       &result) != 0) {
      return static_cast<LRESULT>(result);
    }
  }
  if (message == WM_FONTCHANGE && viewController_ != nullptr) engine_->reloadSystemFonts(viewController_);
  return Win32Window::handleWindowMessage(window, message, wparam, lparam);
}

}  // namespace varnel::runner
