// The data folder: the one place that touches the shop's files on disk.
//
// A document has a logical name such as "settings.json" or "sales-2025-03-05.json" and lives in the
// file of that name with ".json" appended once more (settings.json.json): the doubled extension is
// part of the on-disk format. Documents are written whole through a temporary file that is flushed
// and then renamed over the old file, so a crash or power cut never leaves a half-written document.
// A document whose content is damaged reads as absent; before anything is written over it, its
// file is moved aside under a name the document set never loads, so it is never lost. A file that
// is there but cannot be read at all (another program holds it, access is denied, the disk fails)
// or is larger than its limit is told apart: the load refuses it rather than pass it over, and no
// write replaces it until a read of it succeeds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_fast.h"
#include "storage/file_ops.h"

namespace varnel {

// A document holds at most 8 MiB of UTF-8: the writer refuses more, so that everything written can
// be read back. A larger file was not written by this app: the load fails on it (the shop's data
// is not what the folder holds), and other readers pass it over.
inline constexpr size_t kMaxDocumentBytes = 8'388'608;
// A period document (a day of sales, a month of stock moves, a year of ledger entries) grows with
// trade, and refusing it would stop a busy shop's saves in the middle of a month: it may hold up to
// 64 MiB, still a bound on what a read accepts.
inline constexpr size_t kMaxPeriodDocumentBytes = 67'108'864;

// The limit for the document of that name.
size_t maxDocumentBytes(std::string_view name);
bool isPeriodDocumentName(std::string_view name);

// The message of a write refused for its size, shown to the user as it stands.
inline constexpr std::string_view kDocumentTooLarge = "document too large";

class DocumentTooLarge : public std::runtime_error {
 public:
  DocumentTooLarge() : std::runtime_error(std::string(kDocumentTooLarge)) {}
};

// Gives the current user's application-support folder, or none when the platform has none.
using AppSupportLocator = std::function<std::optional<std::string>()>;

// The name must be 1 to 64 characters of a-z, 0-9, ".", "_" and "-", starting with a letter or
// digit, without "..". Throws std::invalid_argument naming the parameter "name" otherwise.
const std::string& validateDocumentName(const std::string& name);

// A commit of prepared documents stopped after some of them had already replaced their files: the
// folder holds a mix of old and new documents.
class CommitIncomplete : public StorageError {
 public:
  using StorageError::StorageError;
};

class DataFolder {
 public:
  // The folder "varnel" inside the application-support folder that `locator` gives; its files are
  // reached through `ops` (the system's files when none is given).
  static DataFolder createDataFolder(AppSupportLocator locator, std::shared_ptr<FileOps> ops = nullptr);

  FileOps& ops() { return *ops_; }

  const std::string& name() const { return name_; }

  // Locates and creates the directory (private to the user) on the first successful call and
  // keeps it for the rest of the run. Throws StorageError when there is no support folder.
  const std::string& dataDirectory();

  // The file of a document; validates the name first.
  std::string documentFile(const std::string& name);

  // Encodes compactly and writes; see writeDocumentText.
  void writeDocument(const std::string& name, const Json& value);
  // Refuses text above the size limit before touching anything (DocumentTooLarge), and a
  // document whose file could not be read (StorageError, see cannotRead); then writes the ".tmp"
  // file, flushes it, keeps a damaged old file aside, renames the ".tmp" over the document's file
  // and flushes the folder (unless a batch defers it). Any failure before the rename leaves the
  // document's file as it was; every failure throws.
  void writeDocumentText(const std::string& name, std::string_view text);

  // While a batch is open, writes leave the folder's flush to endBatch, which flushes it once for
  // every rename of the batch (and throws when that flush fails). An action whose intent record is
  // on disk needs its renames durable only before the record is removed.
  void beginBatch() { ++batch_; }
  void endBatch();

  // The logical names of the documents in the folder (files named <name>.json), unordered.
  std::vector<std::string> listDocuments();
  // Moves a document's file aside under <file><suffix><time stamp>, so the document set no longer
  // sees it but nothing is lost; flushes the folder. False when there was no such file.
  bool keepDocumentAside(const std::string& name, const std::string& suffix);

  // The intent record of an action in progress: one file beside the documents (not a document, so
  // no backup holds it). It is durable before the action's first document replaces its file, and
  // emptied after its last. The file stays in place between actions: an action writes its record
  // over the emptied one of the action before, so the common action costs one file flush for its
  // record and no folder flush of its own for it.
  //
  // Overwriting in place may leave a torn record after a crash; the record's check tells it from a
  // whole one, and a torn record is dropped. That is sound only while nothing the record on disk
  // describes is still unwritten: a record that may still be needed (its action failed part-way,
  // or the run found it at start-up) is replaced by a new file renamed over it instead, as is the
  // first record of a run, so that its folder entry is known to be durable.
  void writeIntentRecord(std::string_view text);
  // Its text, or none when there is none, it is empty or it cannot be read; `outcome`, when given,
  // tells a record that is there but could not be read (Read::unreadable or Read::tooLarge).
  std::optional<std::string> readIntentRecord(FileOps::Read* outcome = nullptr);
  // Empties the record once every document of its action is written and the folder flushed. The
  // emptying is not flushed at once: a power cut may bring the whole record back, and applying it
  // again changes nothing as long as no later change of the same records reached the disk. So
  // the emptying is made durable before the next write of a document outside a recorded action
  // (a recorded action's own record replaces it durably before its first document).
  void clearIntentRecord();
  // Puts `text` in the record's place whole: a new file, flushed, renamed over the record's file,
  // and the folder flushed. Whatever a failed write left there (torn, or the whole record of an
  // action that was then put back) is durably gone once it returns. Throws StorageError.
  void replaceIntentRecord(std::string_view text);
  // Whether the record's file, as it reads now, holds `text` whole, or cannot be read and so may
  // hold it. A missing file holds nothing, and so does a folder that a file has taken the place
  // of. Never throws.
  bool intentRecordMayHold(std::string_view text) noexcept;
  // Removes the record's file (durably).
  void removeIntentRecord();
  static const char* intentRecordFileName() { return "intent.journal"; }

  // The document's text, or none when it is absent, too large, not UTF-8 or unreadable. Never throws.
  std::optional<std::string> readDocumentText(const std::string& name);
  // The document's JSON, or none when its text is none, empty or not JSON. Never throws.
  std::optional<Json> readDocument(const std::string& name);

  // The document's bytes in simdjson's padded buffer for the fast load path; none as for
  // readDocumentText (UTF-8 is checked by the parser that reads it).
  std::optional<simdjson::padded_string> readDocumentPadded(const std::string& name);
  // The same into a buffer the caller reuses across documents (it keeps simdjson's padding after
  // the content); gives the content's length. `outcome`, when given, gets why there is none:
  // Read::unreadable for a file that is there but could not be read, Read::tooLarge for one above
  // the document's limit. Either is then refused to every write (see cannotRead) until a later
  // read of it succeeds or it is put aside.
  std::optional<size_t> readDocumentInto(const std::string& name, std::vector<char>& buffer,
                                         FileOps::Read* outcome = nullptr);
  // Whether the last read of the document found its file there but could not read it, or found it
  // above its limit. Such a file may hold records the app has never seen: writing over it, even
  // keeping it aside, would put a document of what memory holds in the place of the shop's own.
  bool cannotRead(const std::string& name) const { return cannotRead_.count(name) > 0; }

  // Records that a document which exists could not be used (damaged JSON, wrong shape), so that
  // its file is kept aside before the next write replaces it.
  void markUnreadable(const std::string& name);
  // The name the unreadable file of a document is kept under (for tests and support).
  static std::string keptAsideSuffix();

  // Writing several documents together (a restore): each text is first written to its ".tmp" file,
  // and only when every one is written and flushed are they renamed into place, so a failure on
  // the way leaves every document as it was.
  // Refuses text above the size limit (DocumentTooLarge) before touching anything; a failed write
  // removes its ".tmp" file and throws StorageError.
  void prepareDocumentText(const std::string& name, std::string_view text);
  // The file a document is prepared in, beside its document.
  std::string preparedFile(const std::string& name) { return documentFile(name) + ".tmp"; }

  // A document that a commit moves aside, under its file's name with `suffix` and a time stamp, so
  // that the document set no longer sees it (days of sales the restored day list drops, and the
  // stock moves and ledger entries that go with them).
  struct PutAside {
    std::string name;
    std::string suffix;
  };
  // Puts the prepared documents in place as one step across a crash:
  //  1. flushes every prepared ".tmp" file and the folder (a failure removes them all and throws
  //     StorageError);
  //  2. writes and flushes a restore record in the place of the intent record: every document
  //     to put aside with the exact name it goes to (an unreadable old file that a prepared one
  //     replaces included), and every prepared document;
  //  3. moves the documents aside, then renames the prepared files over their documents in the
  //     order given, and flushes the folder;
  //  4. removes the record (removeFinishedRecord: once step 3 is done the restore has landed, and
  //     nothing that fails after it is thrown).
  // A start-up that finds a whole restore record finishes steps 3 and 4 (finishRestore); a torn
  // one means nothing was moved yet, and it is dropped. On a failure before anything was moved the
  // record is taken back and the prepared files removed: the folder is as it was, StorageError is
  // thrown. Once something was moved, or when the record cannot be taken back, the record and the
  // prepared files stay for the next start to finish, and CommitIncomplete is thrown.
  void commitPrepared(const std::vector<std::string>& names, const std::vector<PutAside>& aside = {});
  // Removes prepared ".tmp" files that will not be committed. Never throws.
  void discardPrepared(const std::vector<std::string>& names) noexcept;

  // When `record` is the text of a whole restore record, finishes that restore (what is not done
  // yet is done; what is done is left) and removes the record (as a commit does); true then.
  // False for any other text. Throws StorageError when a step before the removal fails: the
  // record stays, and the next start tries again.
  bool finishRestore(std::string_view record);

 private:
  DataFolder(std::string name, AppSupportLocator locator, std::shared_ptr<FileOps> ops);
  void keepAsideIfUnreadable(const std::string& name, const std::string& file);
  void syncFolder();
  std::string intentRecordFile() { return dataDirectory() + "/" + intentRecordFileName(); }
  // Makes an emptied intent record's emptiness durable, before a document changes outside a
  // recorded action.
  void flushClearedIntentRecord();
  // Removes a restore record whose every step is done and durable. A failed removal is not
  // thrown: the record is replaced by an empty one before the next document changes (or by the
  // next action's record).
  void removeFinishedRecord();
  // A free name beside `file`: the file, the suffix and the time stamp (and a number if needed).
  std::string asideName(const std::string& file, const std::string& suffix);

  std::string name_;
  AppSupportLocator locator_;
  std::shared_ptr<FileOps> ops_;
  int batch_ = 0;
  bool batchRenamed_ = false;
  std::optional<std::string> directory_;
  std::set<std::string> unreadable_;
  std::set<std::string> cannotRead_;
  // The intent record file's folder entry was made durable by this run.
  bool recordEntryDurable_ = false;
  // The record on disk may describe an action not yet wholly written: it must not be torn.
  bool recordLive_ = false;
  // The record was emptied, but the disk may still hold it whole.
  bool recordClearUnflushed_ = false;
};

}  // namespace varnel
