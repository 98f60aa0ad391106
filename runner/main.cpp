// The varnel program on Linux: a small host over the app library's engine interface, the same
// table the Windows program drives. The desktop's window manager gives the window its frame, so
// the host only creates the engine, waits for the app to quit and releases it.
#include <algorithm>
#include <vector>

#include "app_entry.h"

int main(int argc, char** argv) {
  const VarnelEngineApi* engine = varnelEngineApi(VARNEL_ENGINE_API_VERSION);
  if (engine == nullptr) return 1;
  // The program name is not among the app's arguments.
  std::vector<const char*> arguments(argv + std::min(argc, 1), argv + argc);
  VarnelEngine* controller =
      engine->create("", static_cast<int>(arguments.size()), arguments.data(), 1280, 720);
  if (controller == nullptr) return 1;
  const int code = engine->runEventLoop(controller);
  engine->release(controller);
  return code;
}
