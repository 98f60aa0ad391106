/*
 * Converts paths between UTF-8 text and the system's own form, and takes them apart as plain text
 * without asking the disk. On Windows the conversions go through widePath and utf8FromWide;
 * elsewhere the bytes pass unchanged. parentPath and folderChain both start from rootLength, so
 * neither cuts into a drive, a share or a leading separator.
 */
#include "storage/native_path.h"

#include "storage/file_ops.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace varnel {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The length of the root of a path: "/" on POSIX; "C:\\", "C:", "\\\\server\\share\\" or "\\" on
// Windows. Folders are created below it, never the root itself.
size_t rootLength(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // \\server\share\ (or \\?\C:\): two names after the leading pair.
    size_t at = 2;
    // For \\server\share\a the first pass stops at 9 and the second at 15, so the root takes in
    // the separator after the share. A path that ends sooner is all root.
    for (int names = 0; names < 2 && at < path.size(); ++names) {
      while (at < path.size() && !isSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
#endif
  return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

}  // namespace

#ifdef _WIN32

std::wstring widePath(const std::string& utf8) {
  // The conversion call fails for length 0, which would be taken for bad UTF-8 below.
  if (utf8.empty()) return {};
  // This call only measures; MB_ERR_INVALID_CHARS makes it give 0 for bad UTF-8 instead of putting
  // in replacement characters.
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  if (size <= 0) throw StorageError("not a UTF-8 path: " + utf8);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(widePath(utf8)); }

std::string utf8Path(const std::filesystem::path& path) { return utf8FromWide(path.native()); }

#else

std::filesystem::path nativePath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8Path(const std::filesystem::path& path) { return path.native(); }

#endif

std::string joinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && !isSeparator(path.back())) {
#ifdef _WIN32
    path.push_back('\\');
#else
    path.push_back('/');
#endif
  }
  path.append(name);
  return path;
}

std::string parentPath(const std::string& path) {
  const size_t root = rootLength(path);
  // For "/a/b/" the end moves from 5 to 4, over the name to 3, then to 2, which leaves "/a".
  size_t end = path.size();
  while (end > root && isSeparator(path[end - 1])) --end;  // a trailing separator names no folder
  while (end > root && !isSeparator(path[end - 1])) --end;
  // No folder is left below the root: "/a" gives "/", a relative "a" gives "".
  if (end <= root) return path.substr(0, root);
  while (end > root && isSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::vector<std::string> folderChain(const std::string& dir) {
  std::vector<std::string> chain;
  size_t at = rootLength(dir);
  while (at < dir.size()) {
    while (at < dir.size() && isSeparator(dir[at])) ++at;
    // Reached after trailing separators, so "/a/" does not list its last folder twice.
    if (at >= dir.size()) break;
    while (at < dir.size() && !isSeparator(dir[at])) ++at;
    chain.push_back(dir.substr(0, at));
  }
  return chain;
}

}  // namespace varnel
