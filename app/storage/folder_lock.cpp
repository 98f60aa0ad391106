#include "storage/folder_lock.h"

#include <filesystem>
#include <system_error>
#include <utility>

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
  return (std::filesystem::path(appSupportFolder) / "varnel.lock").string();
}

FolderLock::~FolderLock() { release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept { *this = std::move(other); }

#ifdef _WIN32

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool FolderLock::held() const { return handle_ != nullptr; }

FolderLock::Result FolderLock::acquire(const std::string& path) {
  release();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::u8path(path).parent_path(), ignored);
  // No sharing: a second open of the file fails while this handle is open.
  HANDLE file = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Result::heldElsewhere
                                                                            : Result::failed;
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

FolderLock::Result FolderLock::acquire(const std::string& path) {
  release();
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
