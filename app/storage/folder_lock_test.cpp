#include "storage/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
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
// not a second copy of the app: it is never reported as one. One that shares the file lets the app
// take the lock at once. One that shares nothing keeps the lock from being taken while it holds the
// file: the app waits for it to let go, and when it holds on for longer than the app waits, the
// lock is not taken (and the app does not open the shop without it).
TEST(FolderLock, AnotherProgramWithTheLockFileOpenIsNotAnotherCopy) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    const char* share;
    const char* holdMs;  // -1: until the test lets go
    milliseconds patience;
    bool acquired;
  };
  const Case cases[] = {
      {"shared", "all", "-1", milliseconds{0}, true},
#ifdef _WIN32
      {"unshared, for good", "none", "-1", milliseconds{1500}, false},
      {"unshared, for longer than one try", "none", "1500", milliseconds{8000}, true},
#else
      // POSIX has no share modes: an open file never keeps a lock out.
      {"unshared, for good", "none", "-1", milliseconds{0}, true},
#endif
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const std::string path = dataFolderLockPath(dir.path());
    HelperProcess holder({"hold", path, c.share, c.holdMs});
    ASSERT_EQ(holder.answer(), "held") << c.what;
    FolderLock lock;
    const auto start = std::chrono::steady_clock::now();
    const FolderLock::Result result = lock.acquire(path, c.patience);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(result, FolderLock::Result::heldElsewhere) << c.what;
    EXPECT_EQ(result == FolderLock::Result::acquired, c.acquired) << c.what;
    EXPECT_EQ(lock.held(), c.acquired) << c.what;
    // A lock not taken was tried for the whole of the patience, not given up at the first try.
    if (!c.acquired) {
      EXPECT_GE(waited, c.patience) << c.what;
    }
    // While the app holds it, the holder ending changes nothing, and a copy is still kept out.
    holder.end();
    if (c.acquired) {
      EXPECT_FALSE(OtherCopy(path).holds()) << c.what;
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
