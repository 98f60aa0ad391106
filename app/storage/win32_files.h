// Steps on Windows files shared by the data folder's files, the one-copy lock and the backup file.
#pragma once

#ifdef _WIN32

#include <functional>
#include <string>
#include <string_view>

namespace varnel::win32 {

// "<what> <path>: <the system's message>".
std::string errorText(const std::string& what, const std::string& path, unsigned long error);
// Access denied (5) and sharing violation (32): another program has the file open for a moment.
bool isBusy(unsigned long error);
// Runs `step` until it succeeds, again after a short pause while it fails because the file is busy,
// for about a second in all. Gives its last result; GetLastError tells why it failed.
bool retryWhileBusy(const std::function<bool()>& step);
// CreateFileW of a UTF-8 path, sharing read, write and delete, retried while busy.
void* openFile(const std::string& path, unsigned long access, unsigned long disposition, unsigned long flags);
// Replaces `to` by `from` in one step (MoveFileExW, replacing, written through), retried while busy.
void replaceFile(const std::string& from, const std::string& to);
// Flushes a folder's entries through a handle opened for writing with backup semantics.
void flushFolder(const std::string& dir);
// Writes every byte at the handle's position; false on a failure (GetLastError tells).
bool writeAll(void* handle, std::string_view bytes);

}  // namespace varnel::win32

#endif
