/*
 * Starts the helper program with pipes as its input and output, keeps its first line as the
 * answer, and ends it by closing its input. The constructor returns once that line has come or the
 * output has ended, so a test can rely on what the helper reported. end() then waits for the
 * helper and gives its exit code; the destructor calls it too, which does nothing the second time.
 */
#include "testsupport/helper_process.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

extern char** environ;
#endif

namespace varnel::testing {

namespace {

#ifdef _WIN32

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The helper beside the running test program.
std::wstring helperPath() {
  wchar_t self[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  std::wstring path(self, n);
  // The tests of every folder share the one helper of the test support folder.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"..\\testsupport\\file_holder.exe";
}

// One argument quoted for the command line (the arguments here hold no quotes or backslashes
// before a quote).
std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

#else

std::string helperPath() {
  char self[PATH_MAX];
  // readlink adds no terminator, so the text is built from the length it returns.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test program");
  std::string path(self, static_cast<size_t>(n));
  // The tests of every folder share the one helper of the test support folder.
  return path.substr(0, path.rfind('/') + 1) + "../testsupport/file_holder";
}

#endif

}  // namespace

#ifdef _WIN32

HelperProcess::HelperProcess(const std::vector<std::string>& args) {
  // Both pipes are made inheritable so that the helper can receive its ends; ours are taken back
  // out below.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, childOut = nullptr, ourIn = nullptr, ourOut = nullptr;
  if (!CreatePipe(&childIn, &ourIn, &inherit, 0) || !CreatePipe(&ourOut, &childOut, &inherit, 0))
    throw std::runtime_error("cannot make pipes for the helper");
  // If the helper inherited the writing end of its own input, closing ours would not end that
  // input and end() would wait forever.
  SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = quoted(helperPath());
  for (const auto& arg : args) command += L" " + quoted(wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // CreateProcessW may change the command line, hence the writable buffer. Handles must be
  // inherited for the standard handles to reach the helper.
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &info);
  // With our copies of the helper's ends closed, reading the answer stops if the helper exits
  // without a word, instead of waiting forever.
  CloseHandle(childIn);
  CloseHandle(childOut);
  input_ = ourIn;
  output_ = ourOut;
  if (!started) throw std::runtime_error("cannot start the helper");
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  running_ = true;
  char c;
  DWORD got = 0;
  while (ReadFile(ourOut, &c, 1, &got, nullptr) && got == 1 && c != '\n') answer_.push_back(c);
  // Text output on Windows ends lines in "\r\n", so "held\r" becomes "held".
  if (!answer_.empty() && answer_.back() == '\r') answer_.pop_back();
}

int HelperProcess::end() {
  if (!running_) return -1;
  running_ = false;
  // This is the helper's signal to finish, so it must come before the wait.
  CloseHandle(static_cast<HANDLE>(input_));
  input_ = nullptr;
  WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
  CloseHandle(static_cast<HANDLE>(process_));
  CloseHandle(static_cast<HANDLE>(output_));
  process_ = output_ = nullptr;
  return static_cast<int>(code);
}

HelperProcess::~HelperProcess() { end(); }

#else

HelperProcess::HelperProcess(const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("cannot make pipes for the helper");
  const std::string path = helperPath();
  // The pointers borrow from path and args, which outlive the spawn call; the list must end in a
  // null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper reads its input from the first pipe and writes its output to the second.
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // Our ends are closed in the helper: a writing end left open there would keep its input from
  // ever ending.
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  // posix_spawn returns the error itself, so any value but 0 is a failure.
  if (failed != 0) throw std::runtime_error("cannot start the helper " + path);
  pid_ = pid;
  running_ = true;
  char c;
  while (::read(output_, &c, 1) == 1 && c != '\n') answer_.push_back(c);
}

int HelperProcess::end() {
  if (!running_) return -1;
  // Cleared first, so a later call returns -1 and does not close the pipes or wait for the process
  // again.
  running_ = false;
  ::close(input_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  ::close(output_);
  // A helper stopped by a signal has no exit code and gives -1, as a repeated call does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HelperProcess::~HelperProcess() { end(); }

#endif

}  // namespace varnel::testing
