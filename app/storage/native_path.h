// Paths inside the app are UTF-8 text. Windows takes them as UTF-16 at every call: a narrow path
// handed to std::filesystem or to an "A" function would be read in the user's ANSI code page, so a
// folder under a user name such as "José" or "東京" would be created under the wrong name or not
// at all. Everything that turns a path into a file name of the system goes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The path as std::filesystem takes it, read as UTF-8 on every platform.
std::filesystem::path nativePath(const std::string& utf8);
// A std::filesystem path as UTF-8 text.
std::string utf8Path(const std::filesystem::path& path);

// `name` inside `folder`, with the platform's separator (none added when `folder` ends in one).
std::string joinPath(const std::string& folder, std::string_view name);
// The folder that holds `path` ("" when the path names no folder), by text alone.
std::string parentPath(const std::string& path);
// Every folder on the way to `dir` below its root, outermost first, `dir` itself last:
// "/a/b" gives "/a", "/a/b"; "C:\\a\\b" gives "C:\\a", "C:\\a\\b"; "\\\\server\\share\\a" gives
// "\\\\server\\share\\a".
std::vector<std::string> folderChain(const std::string& dir);

#ifdef _WIN32
// UTF-8 to UTF-16; throws StorageError for text that is not UTF-8.
std::wstring widePath(const std::string& utf8);
// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf8FromWide(std::wstring_view wide);
#endif

}  // namespace varnel
