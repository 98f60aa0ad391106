// How long varnel.exe takes from its process start to its window shown, over the fake engine,
// beside the fake engine's own time from its creation to its first frame. Runs the program a few
// times and prints each figure; read by hand, never checked.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_library.h"

using varnel::runner::executableFolder;

namespace {

unsigned long long fileTimeValue(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Reads the number after the first occurrence of the key, or gives -1 without one. A present-day
// file time is near 1.3e17, where a double steps by 16 units of 100 ns, or 1.6 microseconds, which
// is fine for figures in milliseconds.
double valueAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + key.size()));
}

// Starts a program and gives the moment it was created, or 0 when it could not start.
unsigned long long startAndWait(const std::wstring& folder, const std::wstring& program) {
  // CreateProcessW may write to its command line, so it needs a buffer of its own; the quotes keep
  // a folder with spaces in one piece.
  std::wstring commandLine = L"\"" + folder + L"\\" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    return 0;
  }
  WaitForSingleObject(process.hProcess, 30000);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return fileTimeValue(created);
}

std::string readAll(const std::wstring& path) {
  std::ifstream file{std::filesystem::path(path)};
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Takes a copy, so the caller's order is kept. With an even count it gives the upper of the two
// middle values: of four, the third.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main() {
  const std::wstring folder = executableFolder();
  std::vector<double> shown;
  std::vector<double> engine;
  std::vector<double> floor;
  for (int i = 0; i < 5; ++i) {
    const unsigned long long created = startAndWait(folder, L"floor_window.exe");
    const double shownAt = valueAfter(readAll(folder + L"\\floor_window.log"), "shownAt=");
    // File times count 100 ns, so 10000 of them make a millisecond: a difference of 250000 is 25
    // ms.
    if (created != 0 && shownAt > 0) floor.push_back((shownAt - static_cast<double>(created)) / 10000.0);
  }
  for (int i = 0; i < 5; ++i) {
    {
      // The inner block closes the file, so the settings are on disk before the program starts and
      // reads them.
      std::ofstream cfg(std::filesystem::path(folder + L"\\data\\fake_engine.cfg"), std::ios::trunc);
      cfg << "quitAfterFrame=1\n";
    }
    // The fake appends to its log and valueAfter takes the first match, so an old log would give
    // an earlier run's moment.
    DeleteFileW((folder + L"\\data\\fake_engine.log").c_str());
    std::wstring commandLine = L"\"" + folder + L"\\varnel.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
      std::printf("cannot start varnel.exe\n");
      return 1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream log(std::filesystem::path(folder + L"\\data\\fake_engine.log"));
    std::stringstream text;
    text << log.rdbuf();
    const double shownAt = valueAfter(text.str(), "shownAt=");
    const double engineMs = valueAfter(text.str(), "engineMs=");
    // A run that never drew has no figure and is left out, so the medians may rest on fewer than
    // five runs.
    if (shownAt < 0) continue;
    shown.push_back((shownAt - static_cast<double>(fileTimeValue(created))) / 10000.0);
    engine.push_back(engineMs);
  }
  // Removed so that later runs of the program do not close themselves after their first frame.
  DeleteFileW((folder + L"\\data\\fake_engine.cfg").c_str());
  std::sort(shown.begin(), shown.end());
  std::sort(engine.begin(), engine.end());
  // Both lists grow together, so this check also covers the indexing of the engine's figures
  // below.
  if (shown.empty()) {
    std::printf("no run reached its first frame\n");
    return 1;
  }
  std::printf("process start to window shown: median %.1f ms (min %.1f, max %.1f) over %zu runs\n",
              shown[shown.size() / 2], shown.front(), shown.back(), shown.size());
  std::printf("floor, a bare window shown by a program of its own: median %.1f ms\n", median(floor));
  std::printf("fake engine's own time, creation to first frame: median %.2f ms\n", engine[engine.size() / 2]);
  return 0;
}
