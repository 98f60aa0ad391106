// The app as a shared library: everything the program does, behind one exported entry, so that
// the program itself is a one-line main and the start-up benchmark can run the very same app.
#pragma once

#include <functional>
#include <string>

#include "engine_api.h"

#include "ops/operations.h"
#include "storage/data_folder.h"

#if defined(_WIN32)
#define VARNEL_APP_EXPORT __declspec(dllexport)
#else
#define VARNEL_APP_EXPORT __attribute__((visibility("default")))
#endif

class QWidget;

namespace varnel {

class HttpClient;

// What a harness may put in place of the platform's own services. Every field is optional; an
// empty one keeps the platform's.
struct AppRunOptions {
  AppSupportLocator appSupportFolder;  // where the data folder "varnel" lies
  Operations::Clock clock;             // the current local time
  HttpClient* http = nullptr;          // the update check's client; must outlive the run
  // Called once, right after the window's first frame (the loading screen) has been drawn.
  std::function<void(QWidget* window)> onLoadingFrameDrawn;
  // Called once, right after the window has been drawn with the loaded data (the shell or the
  // set-up screen). The window is given; the harness may close it to end the run.
  std::function<void(QWidget* window)> onLoadedFrameDrawn;
  // Tells the user why the shop is not opened: another copy of the app has the data folder open,
  // or the folder's lock could not be taken (the text is translated); the platform's own is a
  // message box.
  std::function<void(const std::string& text)> showNotOpened;
};

// Runs the app with the given services in place of the platform's. Gives 1 without reading or
// writing the data folder when another copy of the app has it open, or when its lock cannot be
// taken.
VARNEL_APP_EXPORT int varnelRunWith(int argc, char** argv, const AppRunOptions& options);

}  // namespace varnel

// Runs the app: makes the application, creates the app state over the platform's services and
// starts the load on a worker thread, loads the bundled fonts and shows the main window with its
// loading screen meanwhile. Gives the exit code of the event loop. The arguments are passed to the
// toolkit only (its own options such as -platform); the app reads none.
extern "C" VARNEL_APP_EXPORT int varnelRun(int argc, char** argv);

// The engine interface (engine_api.h): the table of functions a host program drives the app
// through, for VARNEL_ENGINE_API_VERSION; none for another version.
extern "C" VARNEL_APP_EXPORT const VarnelEngineApi* varnelEngineApi(uint32_t requestedVersion);
