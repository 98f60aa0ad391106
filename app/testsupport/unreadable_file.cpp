/*
 * Makes a path unreadable for a test and puts it back afterwards. The constructor either has a
 * helper process hold the file, or keeps its bytes in memory and makes a folder at its path. The
 * release undoes whichever was done, and the destructor calls it too.
 */
#include "testsupport/unreadable_file.h"

#include <filesystem>
#include <stdexcept>

#include "testsupport/helper_process.h"
#include "testsupport/temp_dir.h"

namespace varnel::testing {

std::vector<UnreadableFile::Way> UnreadableFile::ways() {
#ifdef _WIN32
  return {Way::folderInPlace, Way::heldWithoutSharing};
#else
  return {Way::folderInPlace};
#endif
}

const char* UnreadableFile::nameOf(Way way) {
  return way == Way::folderInPlace ? "a folder in its place" : "held by another program without sharing";
}

UnreadableFile::UnreadableFile(std::string path, Way way) : path_(std::move(path)), way_(way) {
  existed_ = fileExists(path_);
  if (way_ == Way::heldWithoutSharing) {
    holder_ = std::make_unique<HelperProcess>(std::vector<std::string>{"hold", path_, "none", "-1"});
    if (holder_->answer() != "held") throw std::runtime_error("file_holder could not hold " + path_);
    return;
  }
  if (existed_) {
    bytes_ = readFileBytes(path_);
    std::filesystem::remove(u8path(path_));
  }
  std::filesystem::create_directories(u8path(path_));
}

UnreadableFile::~UnreadableFile() {
  try {
    release();
  } catch (...) {
  }
}

void UnreadableFile::release() {
  // A second run would write the old bytes over whatever the test has put there since.
  if (released_) return;
  released_ = true;
  if (holder_) {
    holder_->end();
    return;
  }
  std::filesystem::remove_all(u8path(path_));
  if (existed_) writeFileBytes(path_, bytes_);
}

}  // namespace varnel::testing
