// The file steps of the data folder, behind one small interface: every byte the shop's data folder
// gets or gives goes through a FileOps. The app uses the operating system's files; tests put in
// an implementation that fails or stops at a chosen step, or one that records what reached the disk
// so that the states a power cut may leave can be replayed.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The data directory could not be located or created, or a file step failed.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Creates one folder, private to the user. No error when a folder is already there; a file in
  // its place is an error.
  virtual void makeDirectory(const std::string& path) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;

  // Creates or empties the file and writes the bytes; with `flush` they have reached the disk when
  // it returns. Without it they are on their way but not waited for (see flushFile). On a failure
  // the file is removed and StorageError thrown.
  virtual void writeFile(const std::string& path, std::string_view bytes, bool flush) = 0;
  // Waits until a file written without `flush` has reached the disk. Many files written first and
  // flushed afterwards take one wait for the disk in all rather than one each.
  virtual void flushFile(const std::string& path) = 0;
  // Writes the bytes over the file in place, keeping its folder entry, and cuts it to their
  // length; creates it when it is not there (a new entry then needs its folder's flush). With
  // `flush` the bytes and the length have reached the disk when it returns. Unlike writeFile this
  // is not one step: a failure or a crash may leave the file torn, old and new bytes mixed, so it
  // serves only a file whose reader tells a torn content from a whole one. Throws StorageError.
  virtual void overwriteFile(const std::string& path, std::string_view bytes, bool flush) = 0;
  // Replaces `to` by `from` in one step.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; no error when it is not there.
  virtual void removeFile(const std::string& path) = 0;
  // Makes the folder's entries (files created, renamed or removed in it) durable.
  virtual void syncDirectory(const std::string& dir) = 0;

  enum class Read { ok, absent, unreadable, tooLarge };
  // Reads a regular file of at most `maxBytes` into `buffer`, which then holds at least `padding`
  // zero bytes after the content; `size` gets the content's length. A regular file that is larger
  // is tooLarge, and nothing of it is read; one that is not a regular file or fails to read is
  // unreadable.
  virtual Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                        size_t& size) = 0;
  // The names of the entries of a folder (none when it cannot be listed).
  virtual std::vector<std::string> listDirectory(const std::string& dir) = 0;

  // A file written part after part (a backup the user saves), so that it is never held whole.
  class Output {
   public:
    virtual ~Output() = default;
    // Throws StorageError.
    virtual void write(std::string_view bytes) = 0;
    // Lets the disk start on what was written so far, without waiting (only a hint).
    virtual void startFlush() = 0;
    // Waits until everything written has reached the disk, then closes. Throws StorageError.
    virtual void flushAndClose() = 0;
  };
  // Creates the file, which must not exist yet, with the permissions of `likeFile` when that is a
  // file (a file replaced keeps them); none when something has that name already. Throws
  // StorageError for any other failure.
  virtual std::unique_ptr<Output> createNewFile(const std::string& path, const std::string& likeFile) = 0;

  // A file read part after part from its start (a backup the user picked).
  class Input {
   public:
    virtual ~Input() = default;
    // Up to `length` bytes; 0 at the end. Throws StorageError.
    virtual size_t read(char* data, size_t length) = 0;
  };
  // Throws StorageError when the file cannot be opened.
  virtual std::unique_ptr<Input> openForReading(const std::string& path) = 0;
};

// The operating system's files.
std::shared_ptr<FileOps> systemFileOps();

}  // namespace varnel
