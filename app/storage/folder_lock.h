// One copy of the app per data folder. Two copies writing the same documents would each rewrite
// them from their own memory and lose the other's sales, so the app holds an exclusive lock on a
// lock file beside the data folder for as long as it runs; the operating system drops the lock
// when the process ends, however it ends.
#pragma once

#include <string>

namespace varnel {

class FolderLock {
 public:
  enum class Result {
    acquired,       // this process holds the lock now
    heldElsewhere,  // another process holds it: another copy of the app is open
    failed,         // the lock file could not be made or locked (no permission, no folder)
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries once, without waiting, to lock the file at `path` (made, with its folders, when
  // missing). The lock is held until this object is destroyed or released.
  Result acquire(const std::string& path);
  void release();
  bool held() const;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The lock file of the data folder "varnel" under an application-support folder.
std::string dataFolderLockPath(const std::string& appSupportFolder);

}  // namespace varnel
