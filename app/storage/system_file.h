// A file of the system outside the data folder, such as a backup file that the user chose, written
// or read in pieces. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, which must not exist yet: false when something has that name. Throws
  // StorageError for any other failure.
  bool createNew(const std::string& path);
  // Gives the new file the permissions of `existing`, when that is a file (a file replaced keeps
  // them). Where files carry no such bits, nothing happens.
  void keepPermissionsOf(const std::string& existing);
  // Throws StorageError.
  void write(std::string_view bytes);
  // Lets the disk start on what was written so far, without waiting (only a hint).
  void startFlush();
  // Waits until everything written has reached the disk, then closes. Throws StorageError.
  void flushAndClose();

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
  int64_t flushed_ = 0;
  int64_t written_ = 0;
#endif
};

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Throws StorageError when the file cannot be opened.
  void open(const std::string& path);
  // The size the file has now (it may still change).
  uint64_t size();
  // Up to `length` bytes; 0 at the end. Throws StorageError.
  size_t read(char* data, size_t length);

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The size of a file, none when it cannot be read.
std::optional<uint64_t> fileSize(const std::string& path);
// Replaces `to` by `from` in one step (see FileOps::rename). Throws StorageError.
void replaceFile(const std::string& from, const std::string& to);
// Makes the entries of the folder holding `path` durable. Throws StorageError.
void flushFolderOf(const std::string& path);
// Removes a file, ignoring every failure.
void removeFileQuietly(const std::string& path) noexcept;

}  // namespace varnel
