// The data folder: the one place that touches the shop's files on disk.
//
// A document has a logical name such as "settings.json" or "sales-2025-03-05.json" and lives in the
// file of that name with ".json" appended once more (settings.json.json): the doubled extension is
// part of the on-disk format. Documents are written whole through a temporary file that is flushed
// and then renamed over the old file, so a crash or power cut never leaves a half-written document.
// A document that exists but cannot be read reads as absent; before anything is written over it,
// its file is moved aside under a name the document set never loads, so it is never lost.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_fast.h"

namespace varnel {

// A document holds at most 8 MiB of UTF-8: the writer refuses more and the reader treats a larger
// file as absent, so that everything written can be read back.
inline constexpr size_t kMaxDocumentBytes = 8'388'608;

// The message of a write refused for its size, shown to the user as it stands.
inline constexpr std::string_view kDocumentTooLarge = "document too large";

class DocumentTooLarge : public std::runtime_error {
 public:
  DocumentTooLarge() : std::runtime_error(std::string(kDocumentTooLarge)) {}
};

// The data directory could not be located or created, or a file step failed.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
  // The folder "varnel" inside the application-support folder that `locator` gives.
  static DataFolder createDataFolder(AppSupportLocator locator);

  const std::string& name() const { return name_; }

  // Locates and creates the directory (private to the user) on the first successful call and
  // keeps it for the rest of the run. Throws StorageError when there is no support folder.
  const std::string& dataDirectory();

  // The file of a document; validates the name first.
  std::string documentFile(const std::string& name);

  // Encodes compactly and writes; see writeDocumentText.
  void writeDocument(const std::string& name, const Json& value);
  // Refuses text above the size limit before touching anything (DocumentTooLarge), then writes the
  // ".tmp" file, flushes it, keeps an unreadable old file aside, and renames the ".tmp" over the
  // document's file. Any failure leaves the document's file as it was and throws.
  void writeDocumentText(const std::string& name, std::string_view text);

  // The document's text, or none when it is absent, too large, not UTF-8 or unreadable. Never throws.
  std::optional<std::string> readDocumentText(const std::string& name);
  // The document's JSON, or none when its text is none, empty or not JSON. Never throws.
  std::optional<Json> readDocument(const std::string& name);

  // The document's bytes in simdjson's padded buffer for the fast load path; none as for
  // readDocumentText (UTF-8 is checked by the parser that reads it).
  std::optional<simdjson::padded_string> readDocumentPadded(const std::string& name);
  // The same into a buffer the caller reuses across documents (it keeps simdjson's padding after
  // the content); gives the content's length.
  std::optional<size_t> readDocumentInto(const std::string& name, std::vector<char>& buffer);

  // Records that a document which exists could not be used (damaged JSON, wrong shape), so that
  // its file is kept aside before the next write replaces it.
  void markUnreadable(const std::string& name);
  // The name the unreadable file of a document is kept under (for tests and support).
  static std::string keptAsideSuffix();

  // Writing several documents together (a restore): each text is first written to its ".tmp" file
  // and flushed, and only when every one is written are they renamed into place, so a failure on
  // the way leaves every document as it was.
  // Refuses text above the size limit (DocumentTooLarge) before touching anything; a failed write
  // removes its ".tmp" file and throws StorageError.
  void prepareDocumentText(const std::string& name, std::string_view text);
  // Renames the prepared ".tmp" files over their documents in the order given, keeping an
  // unreadable old file aside first as writeDocumentText does. On a failure the ".tmp" files not
  // yet renamed are removed; it throws StorageError when nothing was replaced yet and
  // CommitIncomplete when some documents already were.
  void commitPrepared(const std::vector<std::string>& names);
  // Removes prepared ".tmp" files that will not be committed. Never throws.
  void discardPrepared(const std::vector<std::string>& names) noexcept;

 private:
  DataFolder(std::string name, AppSupportLocator locator);
  void keepAsideIfUnreadable(const std::string& name, const std::string& file);

  std::string name_;
  AppSupportLocator locator_;
  std::optional<std::string> directory_;
  std::set<std::string> unreadable_;
};

}  // namespace varnel
