// A file that is there but cannot be read, as a shop's computer may leave one: another program
// (an antivirus, a backup tool) holds it open without sharing, which Windows enforces; or a folder
// stands in its place, which no system reads as a file, even for an administrator whom no
// permission keeps out. The test's data must come through either unharmed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace varnel::testing {

class HelperProcess;

class UnreadableFile {
 public:
  enum class Way { folderInPlace, heldWithoutSharing };
  // The ways this system has (only Windows has share modes).
  static std::vector<Way> ways();
  static const char* nameOf(Way way);

  // Makes the file at `path` unreadable; it keeps its bytes for when it is let go. The file should
  // be there: a holder would make a missing one, empty.
  UnreadableFile(std::string path, Way way);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

  // The file can be read again, with the bytes it held (as the other program lets go of it).
  void release();

 private:
  std::string path_;
  Way way_;
  std::string bytes_;
  bool existed_ = false;
  bool released_ = false;
  std::unique_ptr<HelperProcess> holder_;
};

}  // namespace varnel::testing
