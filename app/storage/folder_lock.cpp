#include "storage/folder_lock.h"

#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "storage/native_path.h"
#include "storage/win32_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace varnel {

std::string dataFolderLockPath(const std::string& appSupportFolder) {
  return joinPath(appSupportFolder, "varnel.lock");
}

FolderLock::~FolderLock() { release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept { *this = std::move(other); }

FolderLock::Result FolderLock::acquire(const std::string& path, std::chrono::milliseconds patience) {
  release();
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    bool busy = false;
    const Result result = tryOnce(path, busy);
    if (result != Result::failed || !busy || std::chrono::steady_clock::now() >= until) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

#ifdef _WIN32

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool FolderLock::held() const { return handle_ != nullptr; }

FolderLock::Result FolderLock::tryOnce(const std::string& path, bool& busy) {
  std::wstring wide;
  try {
    wide = widePath(path);
  } catch (const std::exception&) {
    return Result::failed;
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(wide).parent_path(), ignored);
  // The file is opened shared: another program that merely opens it (a backup tool, an indexer)
  // must not look like a second copy of the app. The lock is the byte range lock on it, which the
  // system drops when the process ends.
  // Reading is enough to hold the lock, and asks the least of the sharing of other openers.
  HANDLE file = static_cast<HANDLE>(win32::openFile(path, GENERIC_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  // A program that opened the file without any sharing is not a copy of the app, which always
  // shares it; but while it holds the file no lock can be taken, and without the lock a second
  // copy could open the folder too.
  if (file == INVALID_HANDLE_VALUE) {
    busy = win32::isBusy(GetLastError());
    return Result::failed;
  }
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Result::heldElsewhere : Result::failed;
  }
  handle_ = file;
  return Result::acquired;
}

void FolderLock::release() {
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

#else

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FolderLock::held() const { return fd_ >= 0; }

FolderLock::Result FolderLock::tryOnce(const std::string& path, bool&) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Result::failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::heldElsewhere : Result::failed;
  }
  fd_ = fd;
  return Result::acquired;
}

void FolderLock::release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the last descriptor of the file drops the lock
    fd_ = -1;
  }
}

#endif

}  // namespace varnel
