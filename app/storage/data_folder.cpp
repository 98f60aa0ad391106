#include "storage/data_folder.h"

#include <algorithm>

#include "model/local_time.h"
#include "storage/native_path.h"

#include "storage/intent_record.h"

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
  if (cannotRead(name))
    throw StorageError("the stored document " + name + " could not be read, so it is not written over");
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
  cannotRead_.erase(name);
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
  replaceIntentRecord(text);
}

void DataFolder::replaceIntentRecord(std::string_view text) {
  const std::string file = intentRecordFile();
  const std::string tmp = file + ".tmp";
  ops_->writeFile(tmp, text, /*flush=*/true);
  // Once renamed, the file holds this text; until the folder is flushed a power cut may still
  // bring back what it held before, so a record that was live stays live.
  recordLive_ = recordLive_ || !text.empty();
  recordClearUnflushed_ = false;
  ops_->rename(tmp, file);
  syncFolder();
  recordLive_ = !text.empty();
  recordEntryDurable_ = true;
}

std::optional<std::string> DataFolder::readIntentRecord(FileOps::Read* outcome) {
  std::string file;
  if (outcome) *outcome = FileOps::Read::unreadable;
  try {
    file = intentRecordFile();
  } catch (...) {
    return std::nullopt;
  }
  std::vector<char> buffer;
  size_t size = 0;
  const FileOps::Read read = ops_->readFile(file, kMaxPeriodDocumentBytes * 2, 1, buffer, size);
  if (outcome) *outcome = read;
  if (read != FileOps::Read::ok) return std::nullopt;
  if (size == 0) {
    // An earlier run emptied it, but that may not have reached the disk yet.
    recordClearUnflushed_ = true;
    return std::nullopt;
  }
  recordLive_ = true;
  return std::string(buffer.data(), size);
}

bool DataFolder::intentRecordMayHold(std::string_view text) noexcept {
  try {
    const std::string& dir = dataDirectory();
    std::vector<char> buffer;
    size_t size = 0;
    switch (ops_->readFile(dir + "/" + intentRecordFileName(), kMaxPeriodDocumentBytes * 2, 1, buffer, size)) {
      case FileOps::Read::ok:
        return std::string_view(buffer.data(), size) == text;
      case FileOps::Read::absent:
      case FileOps::Read::tooLarge:  // larger than any record: a start drops it
        return false;
      case FileOps::Read::unreadable:
        // Not there when a file stands where the folder was; anything else may hold it.
        return ops_->isDirectory(dir) || !ops_->exists(dir);
    }
  } catch (...) {
  }
  return true;
}

void DataFolder::clearIntentRecord() {
  ops_->overwriteFile(intentRecordFile(), "", /*flush=*/false);
  recordLive_ = false;
  recordClearUnflushed_ = true;
}

void DataFolder::flushClearedIntentRecord() {
  if (!recordClearUnflushed_) return;
  // A file whose folder entry may not be durable (a removal that failed half way) is replaced
  // whole: emptied in place, a power cut could still bring back the entry as it was.
  if (recordEntryDurable_) ops_->overwriteFile(intentRecordFile(), "", /*flush=*/true);
  else replaceIntentRecord("");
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

void DataFolder::removeFinishedRecord() {
  try {
    removeIntentRecord();
  } catch (const std::exception&) {
    // The record stays, whole or its removal not durable. Its work is all done and durable, so
    // a start that finds it and does it again changes nothing as long as no document changed
    // since: before the next document changes, it is replaced by an empty record.
    recordLive_ = false;
    recordEntryDurable_ = false;
    recordClearUnflushed_ = true;
  }
}

void DataFolder::markUnreadable(const std::string& name) { unreadable_.insert(name); }

std::optional<size_t> DataFolder::readDocumentInto(const std::string& name, std::vector<char>& buffer,
                                                   FileOps::Read* outcome) {
  std::string file;
  if (outcome) *outcome = FileOps::Read::unreadable;
  try {
    file = documentFile(name);
  } catch (...) {
    return std::nullopt;
  }
  size_t size = 0;
  const FileOps::Read read = ops_->readFile(file, maxDocumentBytes(name), simdjson::SIMDJSON_PADDING, buffer, size);
  if (outcome) *outcome = read;
  switch (read) {
    case FileOps::Read::ok:
      cannotRead_.erase(name);
      return size;
    case FileOps::Read::absent:
      cannotRead_.erase(name);
      return std::nullopt;
    case FileOps::Read::unreadable:
    case FileOps::Read::tooLarge:
      break;
  }
  cannotRead_.insert(name);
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

namespace {

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A file name inside the data folder, as a restore record may name it.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

}  // namespace

void DataFolder::commitPrepared(const std::vector<std::string>& names, const std::vector<PutAside>& aside) {
  // With nothing to put in place, a record that an earlier action left still has to go: it belongs
  // to the data that the commit replaces, and the commit's own record takes its place.
  if (names.empty() && aside.empty() && !readIntentRecord()) return;
  // The prepared files' contents and their folder entries are durable before the record that
  // names them: a start-up that finishes the restore finds every one of them.
  try {
    for (const auto& name : names) ops_->flushFile(documentFile(name) + ".tmp");
    syncFolder();
  } catch (const StorageError&) {
    discardPrepared(names);
    throw;
  }
  const std::string dir = dataDirectory();

  // Every file to move aside, with the very name it goes to: a start-up that finishes the restore
  // moves the same files to the same names, and never a second time.
  std::vector<std::pair<std::string, std::string>> moves;
  std::set<std::string> moving;
  auto moveAside = [&](const std::string& name, const std::string& suffix) {
    const std::string file = documentFile(name);
    if (!moving.insert(name).second || !ops_->exists(file)) return;
    moves.emplace_back(fileNameOf(file), fileNameOf(asideName(file, suffix)));
  };
  for (const auto& a : aside) moveAside(a.name, a.suffix);
  // An unreadable old file is kept rather than replaced, as by a single write.
  for (const auto& name : names)
    if (unreadable_.count(name)) moveAside(name, keptAsideSuffix());

  Json movesJson = Json::array();
  for (const auto& [from, to] : moves) movesJson.push_back(Json::array({from, to}));
  Json record = Json::object();
  record["restore"] = Json::object();
  record["restore"]["aside"] = std::move(movesJson);
  record["restore"]["documents"] = names;

  // The record replaces an intent record still owed by an earlier failed action; if the commit
  // has to be given up, that one is put back.
  std::optional<std::string> previous;
  if (recordLive_) previous = readIntentRecord();
  auto giveUp = [&](const StorageError& e) {
    try {
      if (previous) writeIntentRecord(*previous);
      else removeIntentRecord();
    } catch (const StorageError&) {
      // The restore record may stand whole: the next start finishes the restore from it.
      throw CommitIncomplete(e.what());
    }
    discardPrepared(names);
  };

  try {
    writeIntentRecord(sealRecord(dumpJson(record)));
  } catch (const StorageError& e) {
    giveUp(e);
    throw;
  }
  // A file that cannot be moved aside (on Windows, one another program holds) refuses the restore
  // whole: the files moved before it go back to their names, as long as nothing was put in place.
  for (size_t i = 0; i < moves.size(); ++i) {
    try {
      ops_->rename(dir + "/" + moves[i].first, dir + "/" + moves[i].second);
    } catch (const StorageError& e) {
      try {
        while (i > 0) {
          --i;
          ops_->rename(dir + "/" + moves[i].second, dir + "/" + moves[i].first);
        }
        syncFolder();
      } catch (const StorageError&) {
        // The record stands whole: the next start finishes the restore from it.
        throw CommitIncomplete(e.what());
      }
      giveUp(e);
      throw;
    }
  }
  size_t changed = moves.size();
  try {
    for (const auto& name : names) {
      const std::string file = documentFile(name);
      ops_->rename(file + ".tmp", file);
      ++changed;
    }
    syncFolder();
  } catch (const StorageError& e) {
    if (changed == 0) {
      giveUp(e);
      throw;
    }
    throw CommitIncomplete(e.what());
  }
  for (const auto& name : names) {
    unreadable_.erase(name);
    cannotRead_.erase(name);
  }
  for (const auto& a : aside) cannotRead_.erase(a.name);
  // The restore has landed: whatever becomes of its record, the folder holds the backup.
  removeFinishedRecord();
}

bool DataFolder::finishRestore(std::string_view text) {
  const std::optional<std::string_view> body = unsealRecord(text);
  if (!body) return false;
  const std::optional<Json> root = parseJson(*body);
  if (!root || !root->is_object()) return false;
  const auto restore = root->find("restore");
  if (restore == root->end() || !restore->is_object()) return false;
  std::vector<std::pair<std::string, std::string>> moves;
  std::vector<std::string> names;
  try {
    for (const auto& move : restore->at("aside")) {
      moves.emplace_back(move.at(0).get<std::string>(), move.at(1).get<std::string>());
      if (!isPlainFileName(moves.back().first) || !isPlainFileName(moves.back().second)) return false;
    }
    for (const auto& name : restore->at("documents")) names.push_back(validateDocumentName(name.get<std::string>()));
  } catch (const std::exception&) {
    return false;
  }
  const std::string dir = dataDirectory();
  // Each step is done unless its result is there already: the record may be finished twice.
  for (const auto& [from, to] : moves)
    if (ops_->exists(dir + "/" + from) && !ops_->exists(dir + "/" + to)) ops_->rename(dir + "/" + from, dir + "/" + to);
  for (const auto& name : names) {
    const std::string file = documentFile(name);
    if (ops_->exists(file + ".tmp")) ops_->rename(file + ".tmp", file);
  }
  syncFolder();
  removeFinishedRecord();
  return true;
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
