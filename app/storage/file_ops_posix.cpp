// The data folder's files on POSIX systems.
#include "storage/file_ops.h"

#include "storage/system_file.h"

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace varnel {

namespace {

// Carries out the storage steps with direct POSIX calls. A step that changes or flushes something
// turns a failed call into StorageError with the text of errno, while lookups and readFile answer
// through their return value. No state is kept between calls: a descriptor opened here is closed
// before its method returns. A durable replacement therefore depends on the caller's order:
// writeFile with flush, or flushFile afterwards, then rename, then syncDirectory on the folder.
// Reading and writing part by part is handed to the functions of system_file.h.
std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Opens the file or folder and waits until what was written to it has reached the disk.
void flushPath(const std::string& path, int openFlags, const char* what) {
  int fd = ::open(path.c_str(), openFlags | O_CLOEXEC);
  if (fd < 0) throw StorageError(errnoText(what, path));
  if (::fsync(fd) != 0) {
    // The text is built before close, which may itself change errno.
    std::string message = errnoText(what, path);
    ::close(fd);
    throw StorageError(message);
  }
  ::close(fd);
}

class SystemFileOps final : public FileOps {
 public:
  void makeDirectory(const std::string& path) override {
    if (::mkdir(path.c_str(), 0700) == 0) return;
    // mkdir gives EEXIST for a file of that name too, so only the second look tells a usable
    // folder from an obstacle. stat follows links, so a link to a folder passes.
    if (errno == EEXIST && isDirectory(path)) return;
    throw StorageError(errnoText("cannot create folder", path));
  }

  bool isDirectory(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }

  void writeFile(const std::string& path, std::string_view bytes, bool flush) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageError(errnoText("cannot write", path));
    // Always throws, so the code after a call to it never runs on with a negative count. `open` is
    // false after a failed close: the descriptor must not be closed twice, as its number may
    // already belong to another file.
    auto fail = [&](const char* what, bool open) {
      std::string message = errnoText(what, path);
      if (open) ::close(fd);
      ::unlink(path.c_str());
      throw StorageError(message);
    };
    size_t done = 0;
    while (done < bytes.size()) {
      // write may take fewer bytes than asked: of 10 bytes it may take 6, then the next turn
      // offers the 4 from offset 6.
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", true);
      }
      done += static_cast<size_t>(n);
    }
    if (flush && ::fsync(fd) != 0) fail("cannot flush", true);
    // Otherwise the disk starts on the bytes now, while the caller goes on with other files.
    if (!flush) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0) fail("cannot close", false);
  }

  void flushFile(const std::string& path) override { flushPath(path, O_RDONLY, "cannot flush"); }

  void overwriteFile(const std::string& path, std::string_view bytes, bool flush) override {
    // No O_TRUNC here: the old bytes stay until they are written over, and the file is never
    // emptied first.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StorageError(errnoText("cannot write", path));
    auto fail = [&](const char* what) {
      std::string message = errnoText(what, path);
      ::close(fd);
      throw StorageError(message);
    };
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write");
      }
      done += static_cast<size_t>(n);
    }
    // Cuts off what is left of a longer old content: 5 bytes written over 8 leave 3 old ones at
    // the end until this call.
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) fail("cannot write");
    // The length is part of what fdatasync makes durable; the times are not needed.
    if (flush && ::fdatasync(fd) != 0) fail("cannot flush");
    if (::close(fd) != 0) throw StorageError(errnoText("cannot close", path));
  }

  void rename(const std::string& from, const std::string& to) override {
    // The leading :: is needed, as the member of the same name hides the system call.
    if (::rename(from.c_str(), to.c_str()) != 0) throw StorageError(errnoText("cannot replace", to));
  }

  void removeFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw StorageError(errnoText("cannot remove", path));
  }

  void syncDirectory(const std::string& dir) override {
    flushPath(dir, O_RDONLY | O_DIRECTORY, "cannot flush folder");
  }

  Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                size_t& size) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read::absent : Read::unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Read::unreadable;
    }
    // A file of exactly maxBytes still passes.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
      ::close(fd);
      return Read::tooLarge;
    }
    size = static_cast<size_t>(st.st_size);
    // The buffer only grows, so one buffer can serve many reads; its own size says nothing about
    // the content's length, only `size` does.
    if (buffer.size() < size + padding) buffer.resize(size + padding);
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::read(fd, buffer.data() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      // An end of file before `size` bytes means the file shrank meanwhile; `done` then stays
      // short and the result is unreadable, with buffer and size already changed.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // A file that grew while it was read is not trusted either: its end was not read.
    char extra;
    bool grew = done == size && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (done != size || grew) return Read::unreadable;
    // Clears what an earlier, longer read may have left: with size 10 and padding 4, bytes 10 to
    // 13 become zero and anything beyond is left as it was.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size),
              buffer.begin() + static_cast<std::ptrdiff_t>(size + padding), '\0');
    return Read::ok;
  }

  std::vector<std::string> listDirectory(const std::string& dir) override {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
      // Copied at once, since the next readdir may overwrite the entry.
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    return names;
  }

  std::unique_ptr<Output> createNewFile(const std::string& path, const std::string& likeFile) override {
    return createNewSystemFile(path, likeFile);
  }
  std::unique_ptr<Input> openForReading(const std::string& path) override { return openSystemFile(path); }
};

}  // namespace

std::shared_ptr<FileOps> systemFileOps() {
  static std::shared_ptr<FileOps> ops = std::make_shared<SystemFileOps>();
  return ops;
}

}  // namespace varnel

#endif  // !_WIN32
