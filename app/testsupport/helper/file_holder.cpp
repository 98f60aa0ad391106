// The other program of the tests (see testsupport/helper_process.h):
//   file_holder hold <path> <all|none> <milliseconds>
//       opens the file (made when missing) sharing reading, writing and deleting with others
//       ("all") or nothing ("none", where the system has share modes), answers "held" or
//       "failed", and closes it when its input ends or after the milliseconds, whichever comes
//       first (-1: when its input ends);
//   file_holder lock <path>
//       takes the data folder's one-copy lock and answers "acquired", "heldElsewhere" or "failed".
// It ends when its input ends.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "storage/folder_lock.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "storage/native_path.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

void answer(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void waitForInputToEnd() {
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
}

// Waits until the input ends or the milliseconds have passed; true when the input ended. Another
// program holds a file "for a moment": a test that is done with it sooner need not wait that out.
// After a time-out, `waitForTheRestOfTheInput` waits for the end.
#ifdef _WIN32
HANDLE inputEnded = nullptr;  // set by the reader thread once the input has ended

DWORD WINAPI readInputToEnd(void*) {
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
  SetEvent(inputEnded);
  return 0;
}

bool waitForInputToEndOr(int milliseconds) {
  inputEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE reader = inputEnded ? CreateThread(nullptr, 0, readInputToEnd, nullptr, 0, nullptr) : nullptr;
  if (!reader) {
    if (inputEnded) CloseHandle(inputEnded);
    inputEnded = nullptr;
    Sleep(static_cast<DWORD>(milliseconds));
    return false;
  }
  CloseHandle(reader);
  return WaitForSingleObject(inputEnded, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
}

void waitForTheRestOfTheInput() {
  if (inputEnded) {
    WaitForSingleObject(inputEnded, INFINITE);
  } else {
    waitForInputToEnd();
  }
}
#else
bool waitForInputToEndOr(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[256];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
  }
}

void waitForTheRestOfTheInput() { waitForInputToEnd(); }
#endif

int hold(const std::string& path, bool shared, int milliseconds) {
#ifdef _WIN32
  const DWORD share = shared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  HANDLE file = CreateFileW(varnel::widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    answer("failed");
    return 1;
  }
  auto close = [&] { CloseHandle(file); };
#else
  (void)shared;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    answer("failed");
    return 1;
  }
  auto close = [&] { ::close(fd); };
#endif
  answer("held");
  if (milliseconds >= 0) {
    const bool ended = waitForInputToEndOr(milliseconds);
    close();
    if (!ended) waitForTheRestOfTheInput();
  } else {
    waitForInputToEnd();
    close();
  }
  return 0;
}

}  // namespace

// The arguments as UTF-8: on Windows from the wide command line, since main's narrow arguments
// are in the ANSI code page, which cannot hold every name.
std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide && i < count; ++i) args.push_back(varnel::utf8FromWide(wide[i]));
  LocalFree(wide);
#else
  args.assign(argv, argv + argc);
#endif
  return args;
}

int main(int argc, char** argv) {
  const std::vector<std::string> args = arguments(argc, argv);
  argc = static_cast<int>(args.size());
  std::vector<const char*> pointers;
  for (const auto& arg : args) pointers.push_back(arg.c_str());
  const char* const* argvUtf8 = pointers.data();
  const std::string mode = argc > 1 ? argvUtf8[1] : "";
  if (mode == "hold" && argc == 5)
    return hold(argvUtf8[2], std::string(argvUtf8[3]) == "all", std::stoi(argvUtf8[4]));
  if (mode == "lock" && argc == 3) {
    varnel::FolderLock lock;
    switch (lock.acquire(argvUtf8[2])) {
      case varnel::FolderLock::Result::acquired: answer("acquired"); break;
      case varnel::FolderLock::Result::heldElsewhere: answer("heldElsewhere"); break;
      case varnel::FolderLock::Result::failed: answer("failed"); break;
    }
    waitForInputToEnd();
    return 0;
  }
  std::fputs("usage: file_holder hold <path> <all|none> <ms> | lock <path>\n", stderr);
  return 2;
}
