// Tests of the Windows program, run under Wine: its text helpers, the DPI arithmetic, the main
// window over the fake engine in this process, whole runs of varnel.exe over the fake engine, the
// title bar theme after "reg add", and the resources read back from the built executable.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app_window.h"
#include "dpi_math.h"
#include "engine_library.h"
#include "fake_engine.h"
#include "text_utils.h"
#include "win32_window.h"

using namespace varnel::runner;

namespace {

// ---- A small test harness: every case runs, failures are printed, the last line counts. -------

struct Case {
  const char* name;
  std::function<void()> body;
};
// The list is a local static, so it exists by the time the first Register object adds to it,
// whatever the order in which globals are initialised.
std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}
// Counts the failures of the running case; main sets it back to 0 before each one.
int failuresInCase = 0;

struct Register {
  Register(const char* name, std::function<void()> body) { cases().push_back({name, std::move(body)}); }
};
// Declares the function, registers it through a global object before main starts, then opens its
// definition, so the body follows the macro directly. Cases run in the order they stand in this
// file.
#define TEST_CASE(name)                         \
  void name();                                  \
  const Register register_##name(#name, name); \
  void name()

// Notes the failure and lets the case go on, so a case must return by itself when its next steps
// need what has just failed.
void fail(const char* file, int line, const std::string& what) {
  ++failuresInCase;
  std::printf("  %s:%d: %s\n", file, line, what.c_str());
}
// The do-while makes the macro a single statement, so it can stand as the body of an if or a loop.
#define CHECK(condition) \
  do { if (!(condition)) fail(__FILE__, __LINE__, "CHECK(" #condition ")"); } while (0)
// Each argument is evaluated once and held by reference, so calls with side effects may be
// compared. Both values must be printable to a stream.
#define CHECK_EQ(actual, expected)                                                             \
  do {                                                                                         \
    const auto& a_ = (actual);                                                                 \
    const auto& e_ = (expected);                                                               \
    if (!(a_ == e_)) {                                                                         \
      std::ostringstream out_;                                                                 \
      out_ << #actual " == " #expected ": got [" << a_ << "], wanted [" << e_ << "]";          \
      fail(__FILE__, __LINE__, out_.str());                                                    \
    }                                                                                          \
  } while (0)

// The bytes are read as unsigned, so 0xC3 prints as "C3" and is not widened as a negative number.
// The buffer holds two digits, a space and the ending null.
std::string hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  return out;
}

// ---- The fake engine in this process ----------------------------------------------------------

struct Fake {
  // The library is opened twice by the same path, which gives the same module. The table used by
  // the window and the test exports below therefore share one set of settings and one record of
  // calls.
  EngineLibrary library{executableFolder() + L"\\data"};
  HMODULE module = LoadLibraryW((executableFolder() + L"\\data\\app.so").c_str());
  FakeEngineReset reset = reinterpret_cast<FakeEngineReset>(
      reinterpret_cast<void*>(GetProcAddress(module, "fakeEngineReset")));
  FakeEngineCalls calls = reinterpret_cast<FakeEngineCalls>(
      reinterpret_cast<void*>(GetProcAddress(module, "fakeEngineCalls")));
  FakeEngineDrawFrame drawFrame = reinterpret_cast<FakeEngineDrawFrame>(
      reinterpret_cast<void*>(GetProcAddress(module, "fakeEngineDrawFrame")));
};
// Built at first use and kept to the end of the process, so the library stays loaded across cases.
Fake& fake() {
  static Fake instance;
  return instance;
}

// Handles what is queued and returns without waiting for more. The return after a quit message
// matters: the message has been posted again, and going on would fetch it for ever.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // left for the test to see
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

RECT windowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// Writes a rectangle as origin and size: left 10, top 10, right 1290 and bottom 730 give "10,10
// 1280x720".
std::string rectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
         "x" + std::to_string(r.bottom - r.top);
}

// ---- Text helpers ------------------------------------------------------------------------------

TEST_CASE(toUtf8ConvertsAndRefuses) {
  CHECK_EQ(hex(toUtf8(L"\u00e9")), std::string("C3 A9 "));
  CHECK_EQ(toUtf8(L"a"), std::string("a"));
  CHECK_EQ(toUtf8(nullptr), std::string());
  CHECK_EQ(toUtf8(L""), std::string());
  // A surrogate without its partner has no UTF-8 form. The whole text is refused, not just the bad
  // character, so even the valid "a" and "b" are dropped.
  const wchar_t unpaired[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  CHECK_EQ(toUtf8(unpaired), std::string());
  // The pair stands for 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes.
  const wchar_t pair[] = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};  // U+1F600
  CHECK_EQ(hex(toUtf8(pair)), std::string("F0 9F 98 80 "));
  // Text beyond the limit is cut, not refused: 40000 characters come back as 32767 bytes.
  const std::wstring longText(40000, L'x');
  CHECK_EQ(toUtf8(longText.c_str()).size(), size_t{32767});
}

TEST_CASE(commandLineArgumentsLeaveOutTheProgram) {
  // The program's path has a space inside its quotes, so splitting at spaces alone would leave
  // part of it among the arguments.
  const auto arguments = commandLineArguments(L"\"C:\\Program Files\\varnel.exe\" a \u00e9 \"two words\"");
  CHECK_EQ(arguments.size(), size_t{3});
  if (arguments.size() == 3) {
    CHECK_EQ(arguments[0], std::string("a"));
    CHECK_EQ(hex(arguments[1]), std::string("C3 A9 "));
    CHECK_EQ(arguments[2], std::string("two words"));
  }
  CHECK(commandLineArguments(L"varnel.exe").empty());
}

TEST_CASE(dpiScalingCutsTowardZero) {
  // The telling rows are 10 at 120 DPI, where 12.5 gives 12, and 1 at 72 DPI, where 0.75 gives 0;
  // rounding would give 13 and 1.
  const struct {
    int logical;
    unsigned dpi;
    int physical;
  } table[] = {{10, 96, 10}, {1280, 96, 1280}, {10, 120, 12}, {1280, 120, 1600}, {720, 120, 900},
               {10, 144, 15}, {1280, 144, 1920}, {720, 144, 1080}, {1, 72, 0}};
  for (const auto& row : table) CHECK_EQ(scaleForDpi(row.logical, row.dpi), row.physical);
}

// ---- The main window over the fake engine ------------------------------------------------------

struct Observed {
  HWND window;
  DWORD attribute;
  BOOL value;
};
// Filled by observeAttribute while it is installed as the setter; cases clear it before the step
// they want to watch.
std::vector<Observed> attributeCalls;
// Copies the value during the call, since the pointer need not outlive it. A value that is not the
// size of a BOOL is kept as -1, which matches neither TRUE nor FALSE.
HRESULT WINAPI observeAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  attributeCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
  return S_OK;
}

// The settings go in before the window is created, because the fake reads them during creation.
// Gives null when creation fails, so each case checks before going on.
std::unique_ptr<AppWindow> openWindow(const char* settings) {
  fake().reset(settings);
  auto window = std::make_unique<AppWindow>(Project{L"C:\\shop\\data", {"one", "\xc3\xa9"}}, fake().library.api());
  if (!window->createWindow(L"Varnel", Point{10, 10}, Size{1280, 720})) return nullptr;
  return window;
}

// The logical place and size are the same in each row; at 120 DPI the factor is 1.25, so 1280x720
// becomes 1600x900 and the origin 10 becomes 12.
TEST_CASE(windowIsPlacedAndSizedForTheMonitorDpi) {
  const struct {
    const char* settings;
    const char* rect;
  } table[] = {{"dpi=96\nautoFrame=0", "10,10 1280x720"},
               {"dpi=120\nautoFrame=0", "12,12 1600x900"},
               {"dpi=144\nautoFrame=0", "15,15 1920x1080"}};
  for (const auto& row : table) {
    auto window = openWindow(row.settings);
    CHECK(window != nullptr);
    if (!window) continue;
    CHECK_EQ(rectText(windowRect(window->windowHandle())), std::string(row.rect));
  }
}

// Checks both sides of the first frame: hidden while the callback is pending, visible once it has
// run.
TEST_CASE(windowStaysHiddenUntilTheEnginesFirstFrame) {
  auto window = openWindow("autoFrame=0");
  CHECK(window != nullptr);
  if (!window) return;
  // Handles everything queued, so the window is hidden because no frame was drawn, not because a
  // message was still waiting.
  pumpMessages();
  CHECK(!IsWindowVisible(window->windowHandle()));
  fake().drawFrame();
  CHECK(IsWindowVisible(window->windowHandle()));
  const std::string calls = fake().calls();
  // The engine was made at the client area's size, with the project's folder and arguments.
  RECT client{};
  // A client rectangle starts at 0,0, so its right and bottom are the width and height the engine
  // should have been given.
  GetClientRect(window->windowHandle(), &client);
  CHECK(contains(calls, "create folder=C:\\shop\\data argc=2 [one] [\xc3\xa9] size=" +
                            std::to_string(client.right) + "x" + std::to_string(client.bottom)));
  // The plugins: the print service's, then the URL opener's.
  const size_t print = calls.find("registrar VarnelPrintPlugin\nservice print\n");
  const size_t url = calls.find("registrar VarnelUrlOpenerPlugin\nservice urlOpener\n");
  // Each search string joins the registrar call to the service it registers, so the check covers
  // the pairs as well as their order.
  CHECK(print != std::string::npos && url != std::string::npos && print < url);
  CHECK(contains(calls, "onNextFrame\nforceRedraw\n"));
  // The view fills the client area.
  HWND view = window->childContent();
  CHECK(view != nullptr && GetParent(view) == window->windowHandle());
  RECT viewRect{};
  GetClientRect(view, &viewRect);
  CHECK_EQ(rectText(viewRect), rectText(client));
}

TEST_CASE(windowMessagesKeepTheWindowInStep) {
  auto window = openWindow("autoFrame=0");
  CHECK(window != nullptr);
  if (!window) return;
  HWND top = window->windowHandle();
  HWND view = window->childContent();
  fake().drawFrame();

  // Chosen to differ from what scaling would give, 1600x900 at 120 DPI, so the check passes only
  // if the window takes the rectangle it is offered.
  RECT suggested{100, 80, 100 + 1500, 80 + 850};
  CHECK_EQ(SendMessageW(top, 0x02E0 /* DPI changed */, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)), 0);
  CHECK_EQ(rectText(windowRect(top)), std::string("100,80 1500x850"));

  // A size message (sent by the move above too) makes the view fill the new client area.
  CHECK_EQ(SendMessageW(top, WM_SIZE, SIZE_RESTORED, 0), 0);
  RECT client{}, viewRect{};
  GetClientRect(top, &client);
  GetClientRect(view, &viewRect);
  CHECK_EQ(rectText(viewRect), rectText(client));

  // The focus is taken away first, so the view can have it afterwards only through the activation
  // message.
  SetFocus(nullptr);
  CHECK_EQ(SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  CHECK(GetFocus() == view);

  SendMessageW(top, WM_FONTCHANGE, 0, 0);
  CHECK(contains(fake().calls(), "reloadSystemFonts"));

  attributeCalls.clear();
  setWindowAttributeSetter(observeAttribute);
  HKEY key;
  // The registry value says whether apps use the light theme, so 0 means dark and the attribute is
  // expected to be TRUE.
  DWORD dark = 0;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dark), sizeof dark);
  RegCloseKey(key);
  CHECK_EQ(SendMessageW(top, 0x0320 /* colourisation changed */, 0, 0), 0);
  // Exactly one call is expected, since the list was cleared just before the setter was installed.
  CHECK_EQ(attributeCalls.size(), size_t{1});
  if (!attributeCalls.empty()) {
    CHECK(attributeCalls[0].window == top);
    CHECK_EQ(attributeCalls[0].attribute, DWORD{20});
    CHECK_EQ(attributeCalls[0].value, TRUE);
  }
  // The setter is shared by the whole process, so the observer must not stay installed for the
  // cases that follow.
  setWindowAttributeSetter(nullptr);
}

TEST_CASE(aMessageTheEngineClaimsGoesNoFurther) {
  auto window = openWindow("autoFrame=0\nclaim=1234");
  CHECK(window != nullptr);
  if (!window) return;
  // The fake answers a claimed message with 42; a 0 here would mean that the message had gone on
  // to the default handling.
  CHECK_EQ(SendMessageW(window->windowHandle(), 1234, 0, 0), 42);
  CHECK(contains(fake().calls(), "claimed 1234"));
}

// Records what reaches the window's handler after the destroy message.
class RecordingWindow : public AppWindow {
 public:
  using AppWindow::AppWindow;
  // Each message with the handle it came with, in order of arrival.
  std::vector<std::pair<UINT, HWND>> seen;

 protected:
  // Recorded before it is passed on, so messages that the engine claims are in the list too.
  LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    seen.push_back({message, window});
    return AppWindow::handleWindowMessage(window, message, wparam, lparam);
  }
};

TEST_CASE(closingReleasesTheEngineAndQuitsWithZero) {
  fake().reset("autoFrame=0");
  RecordingWindow window(Project{L"C:\\shop\\data", {}}, fake().library.api());
  CHECK(window.createWindow(L"Varnel", Point{10, 10}, Size{1280, 720}));
  window.setQuitOnClose(true);
  HWND top = window.windowHandle();
  // DestroyWindow sends its messages before it returns, so the checks below need no message loop.
  DestroyWindow(top);
  CHECK(window.windowHandle() == nullptr);
  CHECK(window.viewController() == nullptr);
  CHECK(contains(fake().calls(), "release"));
  // The last message after the handle was cleared still came with the window's own handle.
  bool sawFinal = false;
  // WM_NCDESTROY is the last message a window gets. By then the object may have forgotten its
  // handle, yet the handler must still be given the real one to pass on.
  for (const auto& [message, handle] : window.seen) {
    if (message == WM_NCDESTROY) {
      sawFinal = true;
      CHECK(handle == top);
    }
  }
  // Without this check the loop would also pass if the message had never reached the handler.
  CHECK(sawFinal);
  MSG quit;
  // Takes the quit message out of the queue, which also keeps it from the next case.
  CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  CHECK_EQ(quit.wParam, WPARAM{0});
}

TEST_CASE(theWindowClassGoesWithTheLastWindow) {
  {
    auto window = openWindow("autoFrame=0");
    CHECK(window != nullptr);
    CHECK(Win32Window::classRegistered());
  }
  // Zero holds only if each earlier case has destroyed its windows too, so a window left over
  // there shows up here.
  CHECK_EQ(Win32Window::liveWindowCount(), 0);
  CHECK(!Win32Window::classRegistered());
  WNDCLASSW info;
  // Asks Windows itself, so the check does not rest on the program's own bookkeeping alone.
  CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::className(), &info));
}

TEST_CASE(anEngineThatFailsGivesNoWindow) {
  // The first setting gives no engine, the second an engine without a view; creation has to refuse
  // both.
  for (const char* settings : {"fail=create", "fail=view"}) {
    fake().reset(settings);
    AppWindow window(Project{L"C:\\shop\\data", {}}, fake().library.api());
    CHECK(!window.createWindow(L"Varnel", Point{10, 10}, Size{1280, 720}));
  }
  // A missing table stands for a library that could not be loaded: constructing the window is
  // allowed, creating it fails.
  AppWindow noEngine(Project{L"C:\\shop\\data", {}}, nullptr);
  CHECK(!noEngine.createWindow(L"Varnel", Point{10, 10}, Size{1280, 720}));
}

// ---- Whole runs of varnel.exe ----------------------------------------------------------------

struct Run {
  // The value that stays when the program could not be started, so it is not mistaken for an exit
  // code of 0 or 1.
  DWORD exitCode = 0xFFFFFFFF;
  std::string log;
};

// Runs the real program in its own process, where fakeEngineReset cannot reach the fake, so the
// settings travel through its file and the calls come back through its log.
Run runProgram(const std::string& settings, const std::wstring& arguments = L"") {
  const std::wstring folder = executableFolder();
  {
    std::ofstream cfg(std::filesystem::path(folder + L"\\data\\fake_engine.cfg"), std::ios::trunc);
    cfg << settings;
  }
  // The fake appends to the log, so an old one would mix an earlier run's calls into this one.
  DeleteFileW((folder + L"\\data\\fake_engine.log").c_str());
  std::wstring commandLine = L"\"" + folder + L"\\varnel.exe\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  Run run;
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    return run;
  }
  // A program that hangs is ended after 30 seconds; the code 99 differs from both results the
  // cases expect, so the case fails instead of blocking the rest.
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream log(std::filesystem::path(folder + L"\\data\\fake_engine.log"));
  std::stringstream text;
  text << log.rdbuf();
  run.log = text.str();
  // Removed so that the settings do not leak into a later start of the program.
  DeleteFileW((folder + L"\\data\\fake_engine.cfg").c_str());
  return run;
}

TEST_CASE(aWholeRunShowsTheWindowAndEndsWithZero) {
  const Run run = runProgram("quitAfterFrame=1\ndpi=96", L"a \u00e9");
  // The run ends by itself because quitAfterFrame makes the fake post a close message to the
  // window after its first frame.
  CHECK_EQ(run.exitCode, DWORD{0});
  CHECK(contains(run.log, "argc=2 [a] [\xc3\xa9]"));
  CHECK(contains(run.log, "\\data argc="));
  // The fake records visibility after the first-frame callback, so 1 shows that the callback made
  // the window visible.
  CHECK(contains(run.log, "frame visible=1"));
  CHECK(contains(run.log, "release"));
}

TEST_CASE(aFailedEngineEndsWithOne) {
  // Both failures must come out of the process as 1, the one without an engine and the one without
  // a view.
  CHECK_EQ(runProgram("fail=create").exitCode, DWORD{1});
  CHECK_EQ(runProgram("fail=view").exitCode, DWORD{1});
}

// ---- The title bar follows the user's theme ----------------------------------------------------

void runReg(const std::wstring& arguments) {
  std::wstring commandLine = L"reg.exe " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return;
  }
  // The command has to finish before the caller reads the theme, or it would see the value from
  // before.
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The value 0 sets the attribute to TRUE and 1 sets it to FALSE. A value of the wrong type or none
// at all leaves the title bar alone, so no call is expected.
TEST_CASE(titleBarFollowsAppsUseLightTheme) {
  const std::wstring key = L"\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\"";
  const struct {
    const wchar_t* reg;
    int calls;
    BOOL dark;
  } table[] = {
      {L"add KEY /v AppsUseLightTheme /t REG_DWORD /d 0 /f", 1, TRUE},
      {L"add KEY /v AppsUseLightTheme /t REG_DWORD /d 1 /f", 1, FALSE},
      {L"add KEY /v AppsUseLightTheme /t REG_SZ /d light /f", 0, FALSE},
      {L"delete KEY /v AppsUseLightTheme /f", 0, FALSE},
  };
  // A plain window is enough here, since the theme function takes the handle it is given and no
  // engine is involved.
  HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  setWindowAttributeSetter(observeAttribute);
  for (const auto& row : table) {
    std::wstring command = row.reg;
    // KEY is three characters long and stands before the value's name, so the first match is the
    // placeholder. The replacement brings its own quotes, because the key's path contains a space.
    command.replace(command.find(L"KEY"), 3, key);
    runReg(command);
    // Cleared for each row, so the count belongs to that row alone.
    attributeCalls.clear();
    applyTitleBarTheme(window);
    CHECK_EQ(static_cast<int>(attributeCalls.size()), row.calls);
    if (row.calls == 1 && !attributeCalls.empty()) {
      CHECK_EQ(attributeCalls[0].attribute, DWORD{20});
      CHECK_EQ(attributeCalls[0].value, row.dark);
    }
  }
  setWindowAttributeSetter(nullptr);
  DestroyWindow(window);
}

// ---- The executable's resources ----------------------------------------------------------------

std::string versionString(const std::vector<BYTE>& block, const wchar_t* name) {
  // The path names the language and code page in hex, 0409 and 04e4, the same pair the translation
  // check below expects.
  std::wstring path = L"\\StringFileInfo\\040904e4\\";
  path += name;
  wchar_t* value = nullptr;
  UINT length = 0;
  // A missing entry gives "(none)", so it cannot pass for an entry that is there but empty.
  if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return "(none)";
  return toUtf8(value);
}

TEST_CASE(versionBlockReadsBackFromTheProgram) {
  const std::wstring program = executableFolder() + L"\\varnel.exe";
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  CHECK(size > 0);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  CHECK(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  const struct {
    const wchar_t* key;
    const char* value;
  } table[] = {{L"CompanyName", "Halvorn"},       {L"FileDescription", "Varnel by Halvorn"},
               {L"FileVersion", "1.0.2+3"},       {L"InternalName", "varnel"},
               {L"OriginalFilename", "varnel.exe"}, {L"ProductName", "Varnel"},
               {L"ProductVersion", "1.0.2+3"}};
  for (const auto& row : table) CHECK_EQ(versionString(block, row.key), std::string(row.value));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  if (fixed != nullptr) {
    // The fixed block packs four 16-bit numbers into two values: version 1.0.2+3 is 1 and 0 in the
    // first, 2 and 3 in the second.
    CHECK_EQ(fixed->dwFileVersionMS, DWORD{0x00010000});
    CHECK_EQ(fixed->dwFileVersionLS, DWORD{0x00020003});
    CHECK_EQ(fixed->dwProductVersionMS, DWORD{0x00010000});
    CHECK_EQ(fixed->dwProductVersionLS, DWORD{0x00020003});
  }
  WORD* translation = nullptr;
  CHECK(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  // The length is in bytes, and two words of two bytes each are read.
  if (translation != nullptr && length >= 4) {
    CHECK_EQ(translation[0], WORD{0x0409});
    CHECK_EQ(translation[1], WORD{0x04E4});
  }
}

TEST_CASE(manifestAndIconReadBackFromTheProgram) {
  const std::wstring program = executableFolder() + L"\\varnel.exe";
  // Opened as data, so the program's resources can be read without running its code.
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  CHECK(image != nullptr);
  if (image == nullptr) return;
  HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  CHECK(manifest != nullptr);
  if (manifest != nullptr) {
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
    // The resource's size bounds the text, because its bytes need not end with a null.
    const std::string text(bytes, SizeofResource(image, manifest));
    CHECK(contains(text, "level=\"asInvoker\""));
    CHECK(contains(text, "uiAccess=\"false\""));
    CHECK(contains(text, ">PerMonitorV2<"));
    CHECK(contains(text, "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
  }
  HRSRC group = FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));
  CHECK(group != nullptr);
  if (group != nullptr) {
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(image, group)));
    // The number of images comes after two 16-bit words, at byte 4.
    const WORD count = *reinterpret_cast<const WORD*>(bytes + 4);
    std::string sizes;
    for (WORD i = 0; i < count; ++i) {
      // The entries follow the 6-byte header and take 14 bytes each, so the third starts at 6 + 2
      // * 14 = 34. In an .ico file an entry takes 16, because it ends with a 32-bit offset instead
      // of a 16-bit resource number.
      const BYTE* entry = bytes + 6 + i * 14;
      // One byte cannot hold 256, so it is stored as 0.
      const int width = entry[0] == 0 ? 256 : entry[0];
      const int height = entry[1] == 0 ? 256 : entry[1];
      const WORD bits = *reinterpret_cast<const WORD*>(entry + 6);
      sizes += std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(bits) + " ";
    }
    // Compares the order as well as the sizes and the colour depth, so a missing, extra or moved
    // image fails the check.
    CHECK_EQ(sizes, std::string("16x16@32 24x24@32 32x32@32 48x48@32 64x64@32 128x128@32 256x256@32 "));
  }
  FreeLibrary(image);
}

}  // namespace

int main() {
  int passed = 0;
  int failed = 0;
  for (const Case& c : cases()) {
    failuresInCase = 0;
    c.body();
    // Handles what the case left in the queue, so late messages do not run during the next one.
    pumpMessages();
    MSG quit;
    // pumpMessages puts a quit message back when it meets one; it is dropped here, or a later case
    // that looks for its own would find this one.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    std::printf("[%s] %s\n", failuresInCase == 0 ? "  OK  " : " FAIL ", c.name);
    (failuresInCase == 0 ? passed : failed)++;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  // The exit code tells the caller whether every case passed, without reading the output.
  return failed == 0 ? 0 : 1;
}
