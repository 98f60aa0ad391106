#include "storage/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

// A second process that takes the lock, says so through a pipe and holds it until told to go.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& path) {
    if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      FolderLock lock;
      const char answer = lock.acquire(path) == FolderLock::Result::acquired ? 'y' : 'n';
      (void)!::write(ready_[1], &answer, 1);
      char ignored;
      (void)!::read(go_[0], &ignored, 1);
      ::_exit(0);
    }
    char answer = 0;
    (void)!::read(ready_[0], &answer, 1);
    holds_ = answer == 'y';
  }
  ~OtherProcess() { end(); }
  bool holds() const { return holds_; }
  void end() {
    if (pid_ <= 0) return;
    const char go = 'g';
    (void)!::write(go_[1], &go, 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holds_ = false;
};

TEST(FolderLock, OneProcessAtATimeHoldsTheDataFolder) {
  testing::TempDir dir;
  const std::string path = dataFolderLockPath(dir.path() + "/support");
  OtherProcess other(path);
  ASSERT_TRUE(other.holds());

  FolderLock lock;
  EXPECT_EQ(lock.acquire(path), FolderLock::Result::heldElsewhere);
  EXPECT_FALSE(lock.held());

  // Once the other copy has ended, the folder is free.
  other.end();
  EXPECT_EQ(lock.acquire(path), FolderLock::Result::acquired);
  EXPECT_TRUE(lock.held());

  // And now this process keeps a newcomer out until it lets go.
  OtherProcess late(path);
  EXPECT_FALSE(late.holds());
  late.end();
  lock.release();
  OtherProcess after(path);
  EXPECT_TRUE(after.holds());
}

TEST(FolderLock, AFolderThatCannotHoldTheFileFails) {
  testing::TempDir dir;
  // A file where the support folder should be.
  const std::string blocker = dir.path() + "/support";
  { FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  FolderLock lock;
  EXPECT_EQ(lock.acquire(dataFolderLockPath(blocker)), FolderLock::Result::failed);
  EXPECT_FALSE(lock.held());
}

TEST(FolderLock, MovingKeepsOneHolder) {
  testing::TempDir dir;
  const std::string path = dataFolderLockPath(dir.path());
  FolderLock first;
  ASSERT_EQ(first.acquire(path), FolderLock::Result::acquired);
  FolderLock second = std::move(first);
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(second.held());
  OtherProcess other(path);
  EXPECT_FALSE(other.holds());
}

}  // namespace
}  // namespace varnel
