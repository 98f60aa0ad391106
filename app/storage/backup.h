// Backups: the whole data folder as one JSON text that the user saves to a file and can bring back
// on this or another computer.
//
// The text is one compact JSON object: {"format":"halvorn-varnel-backup","version":1,
// "exportedAt":<local time>,"docs":{<document name>:<document's JSON>,...}}. Building streams each
// stored document's text, checked and compacted, straight into the output (a file, written in
// parts). Restoring finds every document in the backup text in one pass, checks the whole backup
// and reads every document of it with the same readers the start-up load uses (straight from the
// text, away from the shop's data), and only then writes the documents: each to its temporary
// file first, all flushed and then renamed into place at the end. A refused restore leaves the
// data folder exactly as it was. Neither holds more than one document besides the text itself.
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

// The largest backup file: the builder refuses to write more and the restore screen reads up to
// this size, so every backup the app saves can be restored. It is far above the 15 MB of other
// picked files because a busy shop's backup grows by about 600 KB each trading day.
inline constexpr size_t kMaxBackupBytes = 1'073'741'824;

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
// Why a backup was not built.
inline constexpr std::string_view kBackupTooLargeText =
    trKey("The backup would be larger than 1 GB, more than a restore can read.");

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
// that read as absent are left out; a present document that is empty or not JSON throws
// BackupFormatError. A text that would exceed `maxBytes` throws OpError(kBackupTooLargeText) as
// soon as that is known. A throw may come after some parts were given.
void writeBackup(DataStore& store, const BackupSink& sink, const BackupClock& clock = nowLocal,
                 size_t maxBytes = kMaxBackupBytes);

// The whole backup text (see writeBackup).
std::string buildBackup(DataStore& store, const BackupClock& clock = nowLocal,
                        size_t maxBytes = kMaxBackupBytes);

// Writes the backup into the file at `path` atomically: into a new file beside it, flushed to disk,
// then renamed over the name (and the folder flushed). On any failure (writeBackup's, or
// StorageError for the file) the temporary file is removed and `path` holds what it held before.
void saveBackupFile(DataStore& store, const std::string& path, const BackupClock& clock = nowLocal,
                    size_t maxBytes = kMaxBackupBytes);

// Checks the backup and writes its documents into the store's data folder, then forgets which
// periods were loaded, so that the reload that follows reads every period again. Refusals, all
// before anything is written: OpError (not a backup, newer version, unexpected document name,
// unreadable data), DocumentTooLarge, BackupFormatError (a "version" that is not a number).
// A failed write throws StorageError with the folder unchanged, or CommitIncomplete when some
// documents had already been replaced.
//
// The documents go in place as one step across a crash (DataFolder::commitPrepared): the days the
// restored day list drops are put aside with the stock moves and ledger entries of the periods
// after the backup's, and the counters stay above every number this device has given out (its
// documents, its records, and `given`, the counters in memory).
void restoreBackup(DataStore& store, std::string_view text, const BackupClock& clock = nowLocal,
                   const Counters& given = {});

// The text of a picked backup file: its bytes when they are valid UTF-8, else BackupFormatError
// naming the offset of the first malformed sequence.
std::string decodeBackupBytes(std::string_view bytes);
// The same check without a copy: the bytes themselves, as text.
std::string_view backupTextOf(std::string_view bytes);

// All bytes of a backup file, or none when it holds more than `maxBytes` (never read past the
// limit, even when the file grows meanwhile). Throws StorageError when it cannot be read.
std::optional<std::string> readBackupFile(const std::string& path, size_t maxBytes = kMaxBackupBytes);

}  // namespace varnel
