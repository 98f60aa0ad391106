// Backups: the whole data folder as one JSON text that the user saves to a file and can bring back
// on this or another computer.
//
// The text is one compact JSON object: {"format":"halvorn-varnel-backup","version":1,
// "exportedAt":<local time>,"docs":{<document name>:<document's JSON>,...}}. Building streams each
// stored document's text, checked and compacted, straight into the output (a file, written in
// parts). Restoring reads the backup once, as a stream: each document is checked and written to
// its prepared file beside its document as it is met; then the whole backup is read with the same
// readers the start-up load uses (from the prepared files, away from the shop's data), and only
// then the prepared files are flushed and renamed into place. A refused restore removes them and
// leaves the data folder exactly as it was. Neither holds more than about one document at a time,
// so a backup of any size is made and restored: only the disk bounds it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/placeholders.h"
#include "model/local_time.h"
#include "storage/data_store.h"

namespace varnel {

inline constexpr std::string_view kBackupFormat = "halvorn-varnel-backup";
inline constexpr int kBackupVersion = 1;

// Why a restore was refused (the messages of OpError, translated when shown; "{name}" is filled
// with the document key).
inline constexpr std::string_view kNotABackupText = trKey("This file is not a Varnel backup.");
// A text that starts as this app writes a backup but stops being JSON part way: a copy cut short,
// a disk that filled up while saving.
inline constexpr std::string_view kDamagedBackupText = trKey("This backup is damaged or incomplete.");
inline constexpr std::string_view kNewerBackupText =
    trKey("This backup was made by a newer version. Update the app first.");
inline constexpr std::string_view kUnexpectedBackupFileText =
    trKey("The backup contains an unexpected file ({name}).");
// A document of the backup fails the reader that loads it (a mistyped held-cart or currency field,
// a day list that is not a list of days, a record list holding something that is not a record).
inline constexpr std::string_view kUnreadableBackupText =
    trKey("This backup contains data that cannot be read.");
// The backup reads well on its own, but a document of this device that it does not replace (and
// that the reload after the restore would read) cannot be read.
inline constexpr std::string_view kUnreadableDeviceDataText =
    trKey("This backup cannot be restored because other data on this device cannot be read.");
// A backup that cannot be made or read for a reason that is not the user's to correct: a stored
// document that is empty or not JSON (building), a backup file that is not UTF-8, a "version" that
// is neither a number nor null. Shown as an unexpected error with its text.
class BackupFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Gives the current local time; read once per backup or restore.
using BackupClock = std::function<LocalTime()>;

// True for the document names a backup may carry: the eight fixed documents, sales-YYYY-MM-DD.json,
// moves-YYYY-MM.json and entries-YYYY.json (ASCII digits, case counts).
bool isBackupDocumentName(std::string_view name);

// The documents a backup tries, in order: the fixed documents, the sales of every listed day (in
// list order), the moves of every month of those days followed by the current month, and the
// ledger entries of every year of those months; each name once.
std::vector<std::string> backupDocumentNames(const std::vector<std::string>& days, LocalTime now);

// Receives the backup text part after part, in order.
using BackupSink = std::function<void(std::string_view)>;
// The size of the parts (the last one may be shorter, one holding a large document longer).
inline constexpr size_t kBackupChunkBytes = 4 << 20;

// The backup text of the store's data folder, given to `sink` in parts as it is built. Documents
// that read as absent are left out; a present document that is empty, not JSON, above its size
// limit or that cannot be read at all throws BackupFormatError. A throw may come after some parts were given. A backup has no size limit of
// its own: it is written and restored part after part, so the disk is what bounds it.
void writeBackup(DataStore& store, const BackupSink& sink, const BackupClock& clock = nowLocal);

// The whole backup text (see writeBackup).
std::string buildBackup(DataStore& store, const BackupClock& clock = nowLocal);

// Writes the backup into the file at `path` atomically: into a new file beside it, flushed to disk,
// then renamed over the name (and the folder flushed). On any failure (writeBackup's, or
// StorageError for the file, a full disk among them) the temporary file is removed and `path` holds
// what it held before.
void saveBackupFile(DataStore& store, const std::string& path, const BackupClock& clock = nowLocal);

// Gives the next bytes of a backup, up to `max`, into `out`: how many, 0 at its end. Throws
// StorageError when they cannot be read.
using BackupReader = std::function<size_t(char* out, size_t max)>;

// Checks the backup and writes its documents into the store's data folder, then forgets which
// periods were loaded, so that the reload that follows reads every period again. The backup is
// read once, as a stream: each document is checked and written to its prepared file beside its
// document as it is read, so the memory used follows the largest document, not the backup. Then
// the whole backup is checked with the readers of the start-up load, and only then the prepared
// files replace the documents. Refusals, all before any document is replaced (the prepared files
// are removed, the folder is left as it was): OpError (not a backup, newer version, unexpected
// document name, unreadable data), DocumentTooLarge, BackupFormatError (bytes that are not UTF-8,
// a "version" that is not a number). A failed write throws StorageError with the folder
// unchanged (a full disk among them), or CommitIncomplete when some documents had already been
// replaced.
//
// The documents go in place as one step across a crash (DataFolder::commitPrepared): the days the
// restored day list drops are put aside with the stock moves and ledger entries of the periods
// after the backup's, and the counters stay above every number this device has given out (its
// documents, its records, and `given`, the counters in memory).
// Gives a reader of the backup from its first byte; a refused backup may be read a second time.
using BackupSource = std::function<BackupReader()>;
void restoreBackup(DataStore& store, const BackupSource& open, const BackupClock& clock = nowLocal,
                   const Counters& given = {});
// The same from the whole backup text, already known to be UTF-8 (backupTextOf).
void restoreBackup(DataStore& store, std::string_view text, const BackupClock& clock = nowLocal,
                   const Counters& given = {});
// The same from the backup file at `path`, read through the data folder's file steps.
void restoreBackupFile(DataStore& store, const std::string& path, const BackupClock& clock = nowLocal,
                       const Counters& given = {});

// The text of a picked backup file: its bytes when they are valid UTF-8, else BackupFormatError
// naming the offset of the first malformed sequence.
std::string decodeBackupBytes(std::string_view bytes);
// The same check without a copy: the bytes themselves, as text.
std::string_view backupTextOf(std::string_view bytes);

}  // namespace varnel
