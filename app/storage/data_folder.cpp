#include "storage/data_folder.h"

#include <algorithm>

#include "model/local_time.h"
#include "storage/native_path.h"

namespace varnel {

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

size_t maxDocumentBytes(std::string_view name) {
  return isPeriodDocumentName(name) ? kMaxPeriodDocumentBytes : kMaxDocumentBytes;
}

bool isPeriodDocumentName(std::string_view name) {
  return name.starts_with("sales-") || name.starts_with("moves-") || name.starts_with("entries-");
}

DataFolder::DataFolder(std::string name, AppSupportLocator locator, std::shared_ptr<FileOps> ops)
    : name_(std::move(name)), locator_(std::move(locator)), ops_(ops ? std::move(ops) : systemFileOps()) {}

DataFolder DataFolder::createDataFolder(AppSupportLocator locator, std::shared_ptr<FileOps> ops) {
  std::string name = "varnel";
  validateDocumentName(name);
  return DataFolder(std::move(name), std::move(locator), std::move(ops));
}

const std::string& DataFolder::dataDirectory() {
  if (directory_) return *directory_;
  std::optional<std::string> base = locator_ ? locator_() : std::nullopt;
  if (!base || base->empty()) throw StorageError("no application support folder");
  std::string dir = *base;
  if (dir.back() != '/') dir.push_back('/');
  dir += name_;
  // Each missing folder of the path is created private to the user, and its parent flushed so the
  // new folder survives a power cut; a file in the way fails here rather than at the first write.
  // The path is UTF-8 text and is split as text: the folders' names reach the system unchanged.
  const std::vector<std::string> chain = folderChain(dir);
  for (size_t i = 0; i < chain.size(); ++i) {
    if (ops_->isDirectory(chain[i])) continue;
    ops_->makeDirectory(chain[i]);
    const std::string parent = i > 0 ? chain[i - 1] : parentPath(chain[i]);
    if (!parent.empty()) ops_->syncDirectory(parent);
  }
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
  if (ops_->exists(file)) ops_->rename(file, asideName(file, keptAsideSuffix()));
  unreadable_.erase(name);
}

void DataFolder::writeDocumentText(const std::string& name, std::string_view text) {
  if (text.size() > maxDocumentBytes(name)) throw DocumentTooLarge();
  const std::string file = documentFile(name);
  const std::string tmp = file + ".tmp";
  // Outside a recorded action this document changes on its own: an emptied record must not come
  // back after a power cut and put older values over it.
  if (batch_ == 0) flushClearedIntentRecord();
  ops_->writeFile(tmp, text, /*flush=*/true);
  try {
    keepAsideIfUnreadable(name, file);
    ops_->rename(tmp, file);
  } catch (...) {
    try {
      ops_->removeFile(tmp);
    } catch (...) {
    }
    throw;
  }
  if (batch_ > 0) batchRenamed_ = true;
  else syncFolder();
}

void DataFolder::syncFolder() { ops_->syncDirectory(dataDirectory()); }

void DataFolder::endBatch() {
  if (batch_ > 0) --batch_;
  if (batch_ > 0 || !batchRenamed_) return;
  batchRenamed_ = false;
  syncFolder();
}

std::vector<std::string> DataFolder::listDocuments() {
  std::vector<std::string> names;
  std::string dir;
  try {
    dir = dataDirectory();
  } catch (...) {
    return names;
  }
  for (auto& file : ops_->listDirectory(dir)) {
    // A document's file is its logical name (which ends in ".json") with ".json" once more.
    if (file.size() <= 10 || !file.ends_with(".json.json")) continue;
    std::string name = file.substr(0, file.size() - 5);
    try {
      validateDocumentName(name);
    } catch (...) {
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string DataFolder::asideName(const std::string& file, const std::string& suffix) {
  // YYYYMMDD-HHMMSS of the local clock.
  const std::string iso = formatIsoTime(nowLocal());
  std::string stamp = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) + "-" + iso.substr(11, 2) +
                      iso.substr(14, 2) + iso.substr(17, 2);
  std::string base = file + suffix + stamp;
  std::string target = base;
  for (int n = 2; ops_->exists(target); ++n) target = base + "-" + std::to_string(n);
  return target;
}

bool DataFolder::keepDocumentAside(const std::string& name, const std::string& suffix) {
  const std::string file = documentFile(name);
  if (!ops_->exists(file)) return false;
  ops_->rename(file, asideName(file, suffix));
  syncFolder();
  return true;
}

void DataFolder::writeIntentRecord(std::string_view text) {
  const std::string file = intentRecordFile();
  if (recordEntryDurable_ && !recordLive_) {
    // What the file holds is empty or a record whose action is wholly written: a torn write
    // reads as torn and is dropped, which loses nothing, since no document of this action
    // replaces its file before the flush returns.
    recordLive_ = true;
    recordClearUnflushed_ = false;
    ops_->overwriteFile(file, text, /*flush=*/true);
    return;
  }
  const std::string tmp = file + ".tmp";
  ops_->writeFile(tmp, text, /*flush=*/true);
  recordLive_ = true;
  recordClearUnflushed_ = false;
  ops_->rename(tmp, file);
  syncFolder();
  recordEntryDurable_ = true;
}

std::optional<std::string> DataFolder::readIntentRecord() {
  std::string file;
  try {
    file = intentRecordFile();
  } catch (...) {
    return std::nullopt;
  }
  std::vector<char> buffer;
  size_t size = 0;
  if (ops_->readFile(file, kMaxPeriodDocumentBytes * 2, 1, buffer, size) != FileOps::Read::ok)
    return std::nullopt;
  if (size == 0) {
    // An earlier run emptied it, but that may not have reached the disk yet.
    recordClearUnflushed_ = true;
    return std::nullopt;
  }
  recordLive_ = true;
  return std::string(buffer.data(), size);
}

void DataFolder::clearIntentRecord() {
  ops_->overwriteFile(intentRecordFile(), "", /*flush=*/false);
  recordLive_ = false;
  recordClearUnflushed_ = true;
}

void DataFolder::flushClearedIntentRecord() {
  if (!recordClearUnflushed_) return;
  ops_->overwriteFile(intentRecordFile(), "", /*flush=*/true);
  recordClearUnflushed_ = false;
}

void DataFolder::removeIntentRecord() {
  const std::string file = intentRecordFile();
  if (ops_->exists(file)) {
    ops_->removeFile(file);
    syncFolder();
  }
  recordLive_ = false;
  recordClearUnflushed_ = false;
  recordEntryDurable_ = false;
}

void DataFolder::markUnreadable(const std::string& name) { unreadable_.insert(name); }

std::optional<size_t> DataFolder::readDocumentInto(const std::string& name, std::vector<char>& buffer) {
  std::string file;
  try {
    file = documentFile(name);
  } catch (...) {
    return std::nullopt;
  }
  size_t size = 0;
  switch (ops_->readFile(file, maxDocumentBytes(name), simdjson::SIMDJSON_PADDING, buffer, size)) {
    case FileOps::Read::ok:
      return size;
    case FileOps::Read::absent:
      return std::nullopt;
    case FileOps::Read::unreadable:
      break;
  }
  markUnreadable(name);
  return std::nullopt;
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

void DataFolder::prepareDocumentText(const std::string& name, std::string_view text) {
  if (text.size() > maxDocumentBytes(name)) throw DocumentTooLarge();
  // Flushed by the commit, all of them together, before the first one replaces its document.
  ops_->writeFile(documentFile(name) + ".tmp", text, /*flush=*/false);
}

void DataFolder::commitPrepared(const std::vector<std::string>& names) {
  try {
    for (const auto& name : names) ops_->flushFile(documentFile(name) + ".tmp");
  } catch (const StorageError&) {
    discardPrepared(names);
    throw;
  }
  // The renames replace the data that a record left in the folder belongs to (an action that a
  // crash or a failed save interrupted). The record goes first, durably, so that a power cut among
  // the renames never leaves it to be applied over restored documents at the next start.
  if (!names.empty()) removeIntentRecord();
  size_t renamed = 0;
  try {
    for (; renamed < names.size(); ++renamed) {
      const std::string& name = names[renamed];
      const std::string file = documentFile(name);
      const std::string tmp = file + ".tmp";
      keepAsideIfUnreadable(name, file);
      ops_->rename(tmp, file);
    }
  } catch (const StorageError& e) {
    discardPrepared(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(renamed), names.end()));
    if (renamed > 0) {
      try {
        syncFolder();
      } catch (...) {
      }
      throw CommitIncomplete(e.what());
    }
    throw;
  }
  if (!names.empty()) syncFolder();
}

void DataFolder::discardPrepared(const std::vector<std::string>& names) noexcept {
  for (const auto& name : names) {
    try {
      ops_->removeFile(documentFile(name) + ".tmp");
    } catch (...) {
    }
  }
}

}  // namespace varnel
