// The system's files written or read in pieces, such as a backup file that the user chose: what
// the system's FileOps give for FileOps::createNewFile and FileOps::openForReading. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_ops.h"

namespace varnel {

class OutputFile final : public FileOps::Output {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, which must not exist yet: false when something has that name. Throws
  // StorageError for any other failure.
  bool createNew(const std::string& path);
  // Gives the new file the permissions of `existing`, when that is a file (a file replaced keeps
  // them). Where files carry no such bits, nothing happens.
  void keepPermissionsOf(const std::string& existing);
  void write(std::string_view bytes) override;
  void startFlush() override;
  void flushAndClose() override;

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

class InputFile final : public FileOps::Input {
 public:
  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Throws StorageError when the file cannot be opened.
  void open(const std::string& path);
  size_t read(char* data, size_t length) override;

 private:
  std::string path_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// FileOps::createNewFile and FileOps::openForReading of the system's files.
std::unique_ptr<FileOps::Output> createNewSystemFile(const std::string& path, const std::string& likeFile);
std::unique_ptr<FileOps::Input> openSystemFile(const std::string& path);

// The size of a file, none when it cannot be read.
std::optional<uint64_t> fileSize(const std::string& path);

}  // namespace varnel
