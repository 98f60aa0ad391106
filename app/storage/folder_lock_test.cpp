#include "storage/folder_lock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport/helper_process.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::HelperProcess;

// A second copy of the app: another process that takes the lock and holds it until it ends.
struct OtherCopy : HelperProcess {
  explicit OtherCopy(const std::string& path) : HelperProcess({"lock", path}) {}
  bool holds() const { return answer() == "acquired"; }
};

TEST(FolderLock, OneProcessAtATimeHoldsTheDataFolder) {
  testing::TempDir dir;
  const std::string path = dataFolderLockPath(dir.path() + "/support");
  OtherCopy other(path);
  ASSERT_TRUE(other.holds());

  FolderLock lock;
  EXPECT_EQ(lock.acquire(path), FolderLock::Result::heldElsewhere);
  EXPECT_FALSE(lock.held());

  // Once the other copy has ended, the folder is free.
  other.end();
  EXPECT_EQ(lock.acquire(path), FolderLock::Result::acquired);
  EXPECT_TRUE(lock.held());

  // And now this process keeps a newcomer out until it lets go.
  OtherCopy late(path);
  EXPECT_EQ(late.answer(), "heldElsewhere");
  late.end();
  lock.release();
  OtherCopy after(path);
  EXPECT_TRUE(after.holds());
}

TEST(FolderLock, AFolderThatCannotHoldTheFileFails) {
  testing::TempDir dir;
  // A file where the support folder should be.
  const std::string blocker = dir.path() + "/support";
  testing::writeFileBytes(blocker, "");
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
  OtherCopy other(path);
  EXPECT_FALSE(other.holds());
}

// A program that merely has the lock file open (a backup tool copying the folder, an indexer) is
// not a second copy of the app: the app must not refuse to start. One that shares the file lets
// the app take the lock; one that shares nothing for longer than the app waits leaves it without
// the lock, but still never reports another copy.
TEST(FolderLock, AnotherProgramWithTheLockFileOpenIsNotAnotherCopy) {
  struct Case {
    const char* share;
    bool acquired;
  };
  const Case cases[] = {
      {"all", true},
#ifdef _WIN32
      {"none", false},
#else
      {"none", true},  // POSIX has no share modes: an open file never keeps a lock out
#endif
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dataFolderLockPath(dir.path());
    HelperProcess holder({"hold", path, c.share, "-1"});
    ASSERT_EQ(holder.answer(), "held") << c.share;
    FolderLock lock;
    const FolderLock::Result result = lock.acquire(path);
    EXPECT_NE(result, FolderLock::Result::heldElsewhere) << c.share;
    EXPECT_EQ(result == FolderLock::Result::acquired, c.acquired) << c.share;
    EXPECT_EQ(lock.held(), c.acquired) << c.share;
    // While the app holds it, the holder ending changes nothing, and a copy is still kept out.
    holder.end();
    if (c.acquired) {
      EXPECT_FALSE(OtherCopy(path).holds()) << c.share;
    }
  }
}

// The lock works in folders whose names are not ASCII (a user name such as "José" or "東京").
TEST(FolderLock, WorksUnderAFolderNamedInAnyScript) {
  for (const char* name : {"Jos\xC3\xA9", "\xE6\x9D\xB1\xE4\xBA\xAC"}) {
    testing::TempDir dir;
    const std::string path = dataFolderLockPath(dir.path() + "/" + name + "/support");
    FolderLock lock;
    ASSERT_EQ(lock.acquire(path), FolderLock::Result::acquired) << name;
    EXPECT_TRUE(testing::fileExists(path)) << name;
    EXPECT_FALSE(OtherCopy(path).holds()) << name;
  }
}

}  // namespace
}  // namespace varnel
