/*
 * Writes new files and reads existing ones through the system's own calls, once for Windows
 * handles and once for POSIX descriptors, with failures thrown as StorageError. A writer is
 * created, written in pieces and ended with flushAndClose, which waits until the data is flushed;
 * a destructor closes a file left open but flushes nothing. The two factory functions at the end
 * hand out objects that are already open.
 */
#include "storage/system_file.h"

#include "storage/file_ops.h"
#include "storage/native_path.h"

#ifdef _WIN32
#include <windows.h>

#include "storage/win32_files.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace varnel {

#ifdef _WIN32

OutputFile::~OutputFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool OutputFile::createNew(const std::string& path) {
  path_ = path;
  // CREATE_NEW makes the check for an existing file and the creation one step, so no other program
  // can slip in between.
  HANDLE handle = win32::openFile(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    throw StorageError(win32::errorText("cannot write", path, error));
  }
  handle_ = handle;
  return true;
}

void OutputFile::keepPermissionsOf(const std::string&) {}

void OutputFile::write(std::string_view bytes) {
  if (!win32::writeAll(handle_, bytes)) throw StorageError(win32::errorText("cannot write", path_, GetLastError()));
}

void OutputFile::startFlush() {}

void OutputFile::flushAndClose() {
  HANDLE handle = static_cast<HANDLE>(handle_);
  // Given up before anything can throw, so that the destructor does not close the handle a second
  // time.
  handle_ = nullptr;
  if (!FlushFileBuffers(handle)) {
    // Taken before CloseHandle, which may set another error.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    throw StorageError(win32::errorText("cannot flush", path_, error));
  }
  if (!CloseHandle(handle)) throw StorageError(win32::errorText("cannot write", path_, GetLastError()));
}

InputFile::~InputFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

void InputFile::open(const std::string& path) {
  path_ = path;
  HANDLE handle = win32::openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) throw StorageError(win32::errorText("cannot read", path, GetLastError()));
  handle_ = handle;
}

size_t InputFile::read(char* data, size_t length) {
  DWORD got = 0;
  // ReadFile counts in 32 bits: a length of 4 GiB would be cast to 0 and look like the end of the
  // file. Callers must expect fewer bytes than they asked for.
  const DWORD want = static_cast<DWORD>(std::min<size_t>(length, 1u << 30));
  if (!ReadFile(static_cast<HANDLE>(handle_), data, want, &got, nullptr))
    throw StorageError(win32::errorText("cannot read", path_, GetLastError()));
  return got;
}

std::optional<uint64_t> fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  try {
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  } catch (const StorageError&) {
    // A path that is not UTF-8 counts as a file that cannot be read.
    return std::nullopt;
  }
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

#else

namespace {

// Reads errno, so it must be called before any cleanup that could change it.
StorageError errnoError(const std::string& what, const std::string& path) {
  return StorageError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::createNew(const std::string& path) {
  path_ = path;
  // O_EXCL makes open fail with EEXIST when the name is taken, and O_CLOEXEC keeps the descriptor
  // out of programs started later.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ >= 0) return true;
  if (errno == EEXIST) return false;
  throw errnoError("cannot write", path);
}

void OutputFile::keepPermissionsOf(const std::string& existing) {
  struct stat st {};
  // The mask drops the file type, so 0100640 becomes 0640. fchmod is not narrowed by the umask as
  // open was; a failure is ignored and leaves the mode from creation.
  if (::stat(existing.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw errnoError("cannot write", path_);
    // The system may take only part: if 4 of 10 bytes went out, the loop goes on with the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
    written_ += n;
  }
}

// Starts writing out the bytes added since the last call without waiting for them: with 5 flushed
// and 8 written, 3 bytes from offset 5. That leaves less for fsync, which does the waiting.
void OutputFile::startFlush() {
  ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
}

void OutputFile::flushAndClose() {
  const int fd = fd_;
  fd_ = -1;
  if (::fsync(fd) != 0) {
    // Built before close, which may change errno.
    StorageError error = errnoError("cannot flush", path_);
    ::close(fd);
    throw error;
  }
  if (::close(fd) != 0) throw errnoError("cannot write", path_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InputFile::open(const std::string& path) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw StorageError(path + ": " + std::strerror(errno));
}

size_t InputFile::read(char* data, size_t length) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw StorageError(path_ + ": " + std::strerror(errno));
    return static_cast<size_t>(n);
  }
}

std::optional<uint64_t> fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // A negative size would turn into a huge unsigned number.
  return static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
}

#endif

std::unique_ptr<FileOps::Output> createNewSystemFile(const std::string& path, const std::string& likeFile) {
  auto file = std::make_unique<OutputFile>();
  if (!file->createNew(path)) return nullptr;
  // Done while the file is still empty, so the contents are written under the final permissions.
  file->keepPermissionsOf(likeFile);
  return file;
}

std::unique_ptr<FileOps::Input> openSystemFile(const std::string& path) {
  auto file = std::make_unique<InputFile>();
  file->open(path);
  return file;
}

}  // namespace varnel
