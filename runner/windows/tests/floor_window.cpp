// The floor for the start-up benchmark: the least a Windows program does to show a window (no
// engine, no resources), writing the moment it is shown to "floor_window.log" beside it.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine_library.h"

int main() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"FLOOR_WINDOW";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"FLOOR_WINDOW", L"floor", WS_OVERLAPPEDWINDOW, 10, 10, 1280, 720, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const unsigned long long shownAt = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  std::ofstream log(std::filesystem::path(varnel::runner::executableFolder() + L"\\floor_window.log"));
  log << "shownAt=" << shownAt << "\n";
  DestroyWindow(window);
  return 0;
}
