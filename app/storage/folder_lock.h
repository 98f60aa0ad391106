// One copy of the app per data folder. Two copies writing the same documents would each rewrite
// them from their own memory and lose the other's sales, so the app holds an exclusive lock on a
// lock file beside the data folder for as long as it runs; the operating system drops the lock
// when the process ends, however it ends.
#pragma once

#include <chrono>
#include <string>

namespace varnel {

// How long the app waits at start-up for another program (a backup tool, an antivirus) to let go
// of the lock file it holds without sharing, before it refuses to open the shop.
inline constexpr std::chrono::milliseconds kFolderLockPatience{5000};

class FolderLock {
 public:
  enum class Result {
    acquired,       // this process holds the lock now
    heldElsewhere,  // another process holds it: another copy of the app is open
    failed,         // the lock file could not be made, opened or locked (another program holds it
                    // without sharing, no permission, no folder): the folder is not safe to open
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Locks the file at `path` (made, with its folders, when missing). While the file cannot be
  // opened because another program has it open without sharing, tries again until `patience` has
  // passed; another copy's lock and other failures give their result at once. The lock is held
  // until this object is destroyed or released.
  Result acquire(const std::string& path, std::chrono::milliseconds patience = std::chrono::milliseconds{0});
  void release();
  bool held() const;

 private:
  // One try; `busy` tells a failure that another program's hold on the file explains.
  Result tryOnce(const std::string& path, bool& busy);
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The lock file of the data folder "varnel" under an application-support folder.
std::string dataFolderLockPath(const std::string& appSupportFolder);

}  // namespace varnel
