// The data folder's files on Windows. Paths arrive as UTF-8 and reach every call as UTF-16.
//
// Windows differs from POSIX where a save depends on it: a file cannot simply be renamed over
// another (MoveFileExW with MOVEFILE_REPLACE_EXISTING does it), a file that another program has
// open without sharing cannot be replaced or even opened (an antivirus, an indexer or a backup tool
// holding a document for a moment is common at a shop's till), and a folder is flushed through a
// handle opened with backup semantics.
#include "storage/file_ops.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/native_path.h"
#include "storage/system_file.h"
#include "storage/win32_files.h"

namespace varnel {

namespace win32 {

std::string errorText(const std::string& what, const std::string& path, unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length > 0 && buffer) message = utf8FromWide(std::wstring_view(buffer, length));
  if (buffer) LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "error " + std::to_string(error);
  return what + " " + path + ": " + message;
}

bool isBusy(unsigned long error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

bool retryWhileBusy(const std::function<bool()>& step) {
  // About a second in all: long enough for a scanner to let go of a file it just opened, short
  // enough that a file held for good gives its error while the cashier still waits for it.
  static constexpr DWORD kPauses[] = {10, 20, 40, 80, 120, 200, 250, 300};
  for (DWORD pause : kPauses) {
    if (step()) return true;
    if (!isBusy(GetLastError())) return false;
    Sleep(pause);
  }
  return step();
}

HANDLE openFile(const std::string& path, unsigned long access, unsigned long disposition, unsigned long flags) {
  const std::wstring wide = widePath(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  retryWhileBusy([&] {
    handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, flags, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return handle;
}

namespace {

// FILE_RENAME_INFO as Windows 10 reads it for FileRenameInfoEx (class 22), with its flags; older
// headers know neither.
struct RenameInfoEx {
  DWORD flags;
  HANDLE rootDirectory;
  DWORD fileNameLength;
  WCHAR fileName[1];
};
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// The rename with POSIX semantics (Windows 10 and later, on NTFS): the new name replaces a file
// that another program has open, as long as that program shares deleting, as scanners and
// indexers do. False where the system or the file system does not offer it, or it fails.
bool renameReplacingOpenFile(const std::wstring& source, const std::wstring& target) {
  // The name is handed to the file system as it stands: a full path in the system's own form.
  const DWORD length = GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(target.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return false;
  full.resize(written);
  full = L"\\??\\" + full;
  HANDLE handle = CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const size_t nameBytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(RenameInfoEx) + nameBytes, 0);
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->rootDirectory = nullptr;
  info->fileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->fileName, full.data(), nameBytes);
  const bool renamed =
      SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  SetLastError(error);
  return renamed;
}

}  // namespace

void replaceFile(const std::string& from, const std::string& to) {
  const std::wstring source = widePath(from);
  const std::wstring target = widePath(to);
  // Where the POSIX rename is not offered, MoveFileExW replaces a file that nobody has open.
  const bool moved = retryWhileBusy([&] {
    return renameReplacingOpenFile(source, target) ||
           MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (!moved) throw StorageError(errorText("cannot replace", to, GetLastError()));
}

void flushFolder(const std::string& dir) {
  // FlushFileBuffers needs a handle opened for writing; a folder opens only with backup semantics.
  HANDLE handle = openFile(dir, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) throw StorageError(errorText("cannot flush folder", dir, GetLastError()));
  const bool flushed = FlushFileBuffers(handle) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!flushed) throw StorageError(errorText("cannot flush folder", dir, error));
}

bool writeAll(void* handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace win32

namespace {

using win32::errorText;

DWORD attributes(const std::string& path) {
  try {
    return GetFileAttributesW(widePath(path).c_str());
  } catch (const StorageError&) {
    return INVALID_FILE_ATTRIBUTES;
  }
}

class Win32FileOps final : public FileOps {
 public:
  void makeDirectory(const std::string& path) override {
    if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && isDirectory(path)) return;
    throw StorageError(errorText("cannot create folder", path, error));
  }

  bool isDirectory(const std::string& path) override {
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool exists(const std::string& path) override { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

  void writeFile(const std::string& path, std::string_view bytes, bool flush) override {
    HANDLE handle = win32::openFile(path, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) throw StorageError(errorText("cannot write", path, GetLastError()));
    auto fail = [&](const char* what) {
      const std::string message = errorText(what, path, GetLastError());
      CloseHandle(handle);
      DeleteFileW(widePath(path).c_str());
      throw StorageError(message);
    };
    if (!win32::writeAll(handle, bytes)) fail("cannot write");
    if (flush && !FlushFileBuffers(handle)) fail("cannot flush");
    if (!CloseHandle(handle)) {
      const std::string message = errorText("cannot close", path, GetLastError());
      DeleteFileW(widePath(path).c_str());
      throw StorageError(message);
    }
  }

  void flushFile(const std::string& path) override {
    HANDLE handle = win32::openFile(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) throw StorageError(errorText("cannot flush", path, GetLastError()));
    const bool flushed = FlushFileBuffers(handle) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!flushed) throw StorageError(errorText("cannot flush", path, error));
  }

  void overwriteFile(const std::string& path, std::string_view bytes, bool flush) override {
    HANDLE handle = win32::openFile(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) throw StorageError(errorText("cannot write", path, GetLastError()));
    auto fail = [&](const char* what) {
      const std::string message = errorText(what, path, GetLastError());
      CloseHandle(handle);
      throw StorageError(message);
    };
    // OPEN_ALWAYS starts at the beginning of the file.
    if (!win32::writeAll(handle, bytes)) fail("cannot write");
    if (!SetEndOfFile(handle)) fail("cannot write");
    if (flush && !FlushFileBuffers(handle)) fail("cannot flush");
    if (!CloseHandle(handle)) throw StorageError(errorText("cannot close", path, GetLastError()));
  }

  void rename(const std::string& from, const std::string& to) override { win32::replaceFile(from, to); }

  void removeFile(const std::string& path) override {
    const std::wstring wide = widePath(path);
    if (win32::retryWhileBusy([&] { return DeleteFileW(wide.c_str()) != 0; })) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    throw StorageError(errorText("cannot remove", path, error));
  }

  void syncDirectory(const std::string& dir) override { win32::flushFolder(dir); }

  Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                size_t& size) override {
    HANDLE handle;
    try {
      handle = win32::openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    } catch (const StorageError&) {
      return Read::unreadable;
    }
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::absent : Read::unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(handle);
      return Read::unreadable;
    }
    if (((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > maxBytes) {
      CloseHandle(handle);
      return Read::tooLarge;
    }
    size = static_cast<size_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    if (buffer.size() < size + padding) buffer.resize(size + padding);
    size_t done = 0;
    while (done < size) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
      if (!ReadFile(handle, buffer.data() + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    // A file that grew while it was read is not trusted either: its end was not read.
    char extra;
    DWORD more = 0;
    const bool grew = done == size && ReadFile(handle, &extra, 1, &more, nullptr) && more > 0;
    CloseHandle(handle);
    if (done != size || grew) return Read::unreadable;
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size),
              buffer.begin() + static_cast<std::ptrdiff_t>(size + padding), '\0');
    return Read::ok;
  }

  std::vector<std::string> listDirectory(const std::string& dir) override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find;
    try {
      find = FindFirstFileW((widePath(dir) + L"\\*").c_str(), &entry);
    } catch (const StorageError&) {
      return names;
    }
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = utf8FromWide(entry.cFileName);
      if (name != "." && name != "..") names.push_back(std::move(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
  }

  std::unique_ptr<Output> createNewFile(const std::string& path, const std::string& likeFile) override {
    return createNewSystemFile(path, likeFile);
  }
  std::unique_ptr<Input> openForReading(const std::string& path) override { return openSystemFile(path); }
};

}  // namespace

std::shared_ptr<FileOps> systemFileOps() {
  static std::shared_ptr<FileOps> ops = std::make_shared<Win32FileOps>();
  return ops;
}

}  // namespace varnel

#endif  // _WIN32
