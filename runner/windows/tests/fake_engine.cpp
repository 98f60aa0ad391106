// A stand-in for the app library: answers the engine interface, records each call (to memory and
// to "fake_engine.log" beside it) and does what its settings say. Its settings come from
// "fake_engine.cfg" beside it, or from fakeEngineReset.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine_api.h"

namespace {

std::map<std::string, std::string> settings;
// Set by the first read of the file or by fakeEngineReset, whichever comes first; after that the
// file is not read.
bool settingsLoaded = false;
std::string calls;

struct Engine {
  HWND view = nullptr;
  void (*frameCallback)(void*) = nullptr;
  void* frameData = nullptr;
  VarnelPluginRegistrar registrar{};
};
// The engine created last, which drawFrame serves; release clears it only if it is the one being
// released.
Engine* current = nullptr;
LARGE_INTEGER createdAt{};

// Looks the module up by the address of a function inside it, which gives the library's own path
// instead of the program's. The reference count is left as it was, so there is no handle to free.
std::wstring ownFolder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ownFolder), &self);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". Lines without one are
// skipped, and a repeated key keeps its last value.
void parseSettings(const std::string& text) {
  settings.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
  }
}

// The flag is set before the read, so a missing file simply means no settings and is not looked
// for again.
const std::map<std::string, std::string>& config() {
  if (!settingsLoaded) {
    settingsLoaded = true;
    std::ifstream file(std::filesystem::path(ownFolder() + L"\\fake_engine.cfg"));
    std::stringstream text;
    text << file.rdbuf();
    parseSettings(text.str());
  }
  return settings;
}

std::string setting(const std::string& key) {
  auto it = config().find(key);
  return it == config().end() ? std::string() : it->second;
}

// The log is opened and closed for each call, so its lines are in the file even if the process is
// ended early. It is opened for appending, so whoever starts a new run must delete the old log
// first.
void record(const std::string& call) {
  calls += call + "\n";
  std::ofstream log(std::filesystem::path(ownFolder() + L"\\fake_engine.log"), std::ios::app);
  log << call << "\n";
}

double millisecondsSince(LARGE_INTEGER start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

constexpr UINT kFrameMessage = WM_APP + 7;

// Runs the pending callback once: it is cleared before the call, so a callback that asks for
// another frame is not overwritten afterwards. The record is made after the callback and therefore
// tells whether the callback has shown the window.
void drawFrame(Engine* engine) {
  if (engine == nullptr || engine->frameCallback == nullptr) return;
  auto callback = engine->frameCallback;
  engine->frameCallback = nullptr;
  callback(engine->frameData);
  HWND top = GetAncestor(engine->view, GA_ROOT);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // The two halves form one count of 100-nanosecond units, the same scale as a process's creation
  // time, so the benchmark can subtract one from the other.
  const unsigned long long shownAt = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  record("frame visible=" + std::to_string(IsWindowVisible(top) ? 1 : 0) + " engineMs=" +
         std::to_string(millisecondsSince(createdAt)) + " shownAt=" + std::to_string(shownAt));
  // Posted, not sent, so the window closes from the message loop and the engine is not released
  // while this function is still running.
  if (setting("quitAfterFrame") == "1") PostMessageW(top, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kFrameMessage) {
    drawFrame(current);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void registerService(void* engineData, const char* name) { record(std::string("service ") + name); }

VarnelEngine* create(const char* folder, int argc, const char* const* argv, int width, int height) {
  // The start of the engineMs figure that drawFrame records.
  QueryPerformanceCounter(&createdAt);
  std::string line = std::string("create folder=") + folder + " argc=" + std::to_string(argc);
  for (int i = 0; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  line += " size=" + std::to_string(width) + "x" + std::to_string(height);
  record(line);
  if (setting("fail") == "create") return nullptr;
  auto* engine = new Engine;
  // With fail=view the engine exists but its view stays null, so viewWindow gives 0; with
  // fail=create there is no engine at all.
  if (setting("fail") != "view") {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = viewProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"FAKE_ENGINE_VIEW";
    // A second engine in the same process finds the class already registered; this call then fails
    // and the window is created from the earlier class.
    RegisterClassW(&windowClass);
    engine->view = CreateWindowExW(0, L"FAKE_ENGINE_VIEW", L"view", WS_POPUP, 0, 0, width, height,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  engine->registrar.engineData = engine;
  engine->registrar.registerService = registerService;
  current = engine;
  return reinterpret_cast<VarnelEngine*>(engine);
}

uintptr_t viewWindow(VarnelEngine* engine) {
  return reinterpret_cast<uintptr_t>(reinterpret_cast<Engine*>(engine)->view);
}

// The registrar lives inside the engine, so the pointer is valid until release.
void* registrarForPlugin(VarnelEngine* engine, const char* name) {
  record(std::string("registrar ") + name);
  return &reinterpret_cast<Engine*>(engine)->registrar;
}

void onNextFrame(VarnelEngine* handle, void (*callback)(void*), void* data) {
  auto* engine = reinterpret_cast<Engine*>(handle);
  record("onNextFrame");
  engine->frameCallback = callback;
  engine->frameData = data;
  // The frame comes through the message queue, after the caller has finished its own set-up. With
  // autoFrame=0 the callback waits for fakeEngineDrawFrame.
  if (setting("autoFrame") != "0") PostMessageW(engine->view, kFrameMessage, 0, 0);
}

void forceRedraw(VarnelEngine*) { record("forceRedraw"); }
void reloadSystemFonts(VarnelEngine*) { record("reloadSystemFonts"); }

// The claim setting is a decimal message number. For that message the result is 42, a value tests
// can tell from the usual 0; other messages are left to the window.
int handleTopLevelMessage(VarnelEngine*, uintptr_t, uint32_t message, uintptr_t, intptr_t, intptr_t* result) {
  const std::string claimed = setting("claim");
  if (!claimed.empty() && std::stoul(claimed) == message) {
    record("claimed " + std::to_string(message));
    *result = 42;
    return 1;
  }
  return 0;
}

uint32_t monitorDpi(uintptr_t) {
  const std::string dpi = setting("dpi");
  return dpi.empty() ? 96u : static_cast<uint32_t>(std::stoul(dpi));
}

void resyncOutputStreams() { record("resyncOutputStreams"); }
int runEventLoop(VarnelEngine*) { return 0; }

void release(VarnelEngine* handle) {
  auto* engine = reinterpret_cast<Engine*>(handle);
  record("release");
  if (engine->view != nullptr) DestroyWindow(engine->view);
  if (current == engine) current = nullptr;
  delete engine;
}

const VarnelEngineApi table = {
    VARNEL_ENGINE_API_VERSION, sizeof(VarnelEngineApi), create, viewWindow, registrarForPlugin,
    onNextFrame, forceRedraw, reloadSystemFonts, handleTopLevelMessage, monitorDpi,
    resyncOutputStreams, runEventLoop, release,
};

}  // namespace

extern "C" {

__declspec(dllexport) const VarnelEngineApi* varnelEngineApi(uint32_t version) {
  return version == VARNEL_ENGINE_API_VERSION ? &table : nullptr;
}

// Replaces settings and calls but leaves a living engine alone. A null text gives no settings, and
// the file is not read afterwards.
__declspec(dllexport) void fakeEngineReset(const char* text) {
  settingsLoaded = true;
  parseSettings(text != nullptr ? text : "");
  calls.clear();
}

// The text belongs to the library and may move with the next recorded call, so callers should copy
// it.
__declspec(dllexport) const char* fakeEngineCalls() { return calls.c_str(); }

__declspec(dllexport) void fakeEngineDrawFrame() { drawFrame(current); }

}
