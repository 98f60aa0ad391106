#include "storage/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>

namespace varnel {

namespace fs = std::filesystem;

const std::string& validateDocumentName(const std::string& name) {
  auto bad = [&]() -> const std::string& {
    throw std::invalid_argument("Invalid argument (name): \"" + name + "\"");
  };
  if (name.empty() || name.size() > 64) return bad();
  auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lowerOrDigit(name[0])) return bad();
  for (char c : name)
    if (!lowerOrDigit(c) && c != '.' && c != '_' && c != '-') return bad();
  if (name.find("..") != std::string::npos) return bad();
  return name;
}

DataFolder::DataFolder(std::string name, AppSupportLocator locator)
    : name_(std::move(name)), locator_(std::move(locator)) {}

DataFolder DataFolder::createDataFolder(AppSupportLocator locator) {
  std::string name = "varnel";
  validateDocumentName(name);
  return DataFolder(std::move(name), std::move(locator));
}

namespace {

std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Creates each missing folder of the path, private to the user.
void makeDirectories(const std::string& path) {
  std::error_code ec;
  fs::path p(path);
  fs::path current;
  for (const auto& part : p) {
    current /= part;
    if (current.empty() || fs::is_directory(current, ec)) continue;
    // A file in the way of a folder fails here rather than at the first write.
    if (::mkdir(current.c_str(), 0700) != 0 && !(errno == EEXIST && fs::is_directory(current, ec)))
      throw StorageError(errnoText("cannot create folder", current.string()));
  }
}

void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

const std::string& DataFolder::dataDirectory() {
  if (directory_) return *directory_;
  std::optional<std::string> base = locator_ ? locator_() : std::nullopt;
  if (!base || base->empty()) throw StorageError("no application support folder");
  std::string dir = *base;
  if (dir.back() != '/') dir.push_back('/');
  dir += name_;
  makeDirectories(dir);
  directory_ = dir;
  return *directory_;
}

std::string DataFolder::documentFile(const std::string& name) {
  validateDocumentName(name);
  return dataDirectory() + "/" + name + ".json";
}

void DataFolder::writeDocument(const std::string& name, const Json& value) {
  writeDocumentText(name, dumpJson(value));
}

std::string DataFolder::keptAsideSuffix() { return ".unreadable-"; }

void DataFolder::keepAsideIfUnreadable(const std::string& name, const std::string& file) {
  if (!unreadable_.count(name)) return;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    unreadable_.erase(name);
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = file + keptAsideSuffix() + stamp;
  std::string target = base;
  for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n) target = base + "-" + std::to_string(n);
  if (::rename(file.c_str(), target.c_str()) != 0)
    throw StorageError(errnoText("cannot keep unreadable document aside", file));
  unreadable_.erase(name);
}

void DataFolder::writeDocumentText(const std::string& name, std::string_view text) {
  if (text.size() > kMaxDocumentBytes) throw DocumentTooLarge();
  const std::string file = documentFile(name);
  const std::string tmp = file + ".tmp";

  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw StorageError(errnoText("cannot write", tmp));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string message = errnoText("cannot write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      throw StorageError(message);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    std::string message = errnoText("cannot flush", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    throw StorageError(message);
  }
  if (::close(fd) != 0) {
    std::string message = errnoText("cannot close", tmp);
    ::unlink(tmp.c_str());
    throw StorageError(message);
  }
  keepAsideIfUnreadable(name, file);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    std::string message = errnoText("cannot replace", file);
    ::unlink(tmp.c_str());
    throw StorageError(message);
  }
  syncDirectory(dataDirectory());
}

void DataFolder::markUnreadable(const std::string& name) { unreadable_.insert(name); }

std::optional<size_t> DataFolder::readDocumentInto(const std::string& name, std::vector<char>& buffer) {
  std::string file;
  try {
    file = documentFile(name);
  } catch (...) {
    return std::nullopt;
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) markUnreadable(name);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxDocumentBytes) {
    ::close(fd);
    markUnreadable(name);
    return std::nullopt;
  }
  size_t size = static_cast<size_t>(st.st_size);
  if (buffer.size() < size + simdjson::SIMDJSON_PADDING) buffer.resize(size + simdjson::SIMDJSON_PADDING);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, buffer.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // A file that grew while it was read is not trusted either: its end was not read.
  char extra;
  bool grew = done == size && ::read(fd, &extra, 1) > 0;
  ::close(fd);
  if (done != size || grew) {
    markUnreadable(name);
    return std::nullopt;
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size),
            buffer.begin() + static_cast<std::ptrdiff_t>(size + simdjson::SIMDJSON_PADDING), '\0');
  return size;
}

std::optional<simdjson::padded_string> DataFolder::readDocumentPadded(const std::string& name) {
  std::vector<char> buffer;
  auto size = readDocumentInto(name, buffer);
  if (!size) return std::nullopt;
  return simdjson::padded_string(buffer.data(), *size);
}

std::optional<std::string> DataFolder::readDocumentText(const std::string& name) {
  auto bytes = readDocumentPadded(name);
  if (!bytes) return std::nullopt;
  if (!simdjson::validate_utf8(bytes->data(), bytes->size())) {
    markUnreadable(name);
    return std::nullopt;
  }
  return std::string(bytes->data(), bytes->size());
}

std::optional<Json> DataFolder::readDocument(const std::string& name) {
  auto text = readDocumentText(name);
  if (!text || text->empty()) return std::nullopt;
  // Documents carry no byte-order mark; the general parser would skip one, the start-up reader
  // does not, and both must agree on what a document holds.
  if (text->starts_with("\xEF\xBB\xBF")) {
    markUnreadable(name);
    return std::nullopt;
  }
  auto value = parseJson(*text);
  if (!value) markUnreadable(name);
  return value;
}

namespace {

// Writes the bytes to `path` (replacing any earlier content) and flushes them to the disk. On a
// failure the file is removed and StorageError thrown.
[[noreturn]] void failFlushedFile(const char* what, const std::string& path, int fd) {
  std::string message = errnoText(what, path);
  if (fd >= 0) ::close(fd);
  ::unlink(path.c_str());
  throw StorageError(message);
}

void writeFlushedFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw StorageError(errnoText("cannot write", path));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failFlushedFile("cannot write", path, fd);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) failFlushedFile("cannot flush", path, fd);
  if (::close(fd) != 0) failFlushedFile("cannot close", path, -1);
}

}  // namespace

void DataFolder::prepareDocumentText(const std::string& name, std::string_view text) {
  if (text.size() > kMaxDocumentBytes) throw DocumentTooLarge();
  writeFlushedFile(documentFile(name) + ".tmp", text);
}

void DataFolder::commitPrepared(const std::vector<std::string>& names) {
  size_t renamed = 0;
  try {
    for (; renamed < names.size(); ++renamed) {
      const std::string& name = names[renamed];
      const std::string file = documentFile(name);
      const std::string tmp = file + ".tmp";
      keepAsideIfUnreadable(name, file);
      if (::rename(tmp.c_str(), file.c_str()) != 0) throw StorageError(errnoText("cannot replace", file));
    }
  } catch (const StorageError& e) {
    discardPrepared(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(renamed), names.end()));
    if (renamed > 0) {
      syncDirectory(dataDirectory());
      throw CommitIncomplete(e.what());
    }
    throw;
  }
  if (!names.empty()) syncDirectory(dataDirectory());
}

void DataFolder::discardPrepared(const std::vector<std::string>& names) noexcept {
  for (const auto& name : names) {
    try {
      ::unlink((documentFile(name) + ".tmp").c_str());
    } catch (...) {
    }
  }
}

}  // namespace varnel
