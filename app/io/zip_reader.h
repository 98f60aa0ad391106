// The ZIP container of an XLSX workbook, read from the file's bytes in memory. Because a small
// archive can expand to a huge amount of data, the reader limits the number of entries, the sizes
// the directory declares and what inflation really produces; every limit and every kind of damage
// ends the import with an ImportError whose message the user sees.
//
// Only what a workbook needs is read: the end record (entry count and directory offset), the
// central directory (flags, method, sizes, name, local-header offset) and the local header's name
// and extra lengths. Data descriptors, ZIP64 records and the local header's sizes are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr size_t kMaxZipEntries = 4096;
// Largest part, declared or inflated.
inline constexpr size_t kMaxZipEntryBytes = 33'554'432;
// Largest sum of declared sizes, and of the bytes handed out over an archive's life.
inline constexpr size_t kMaxZipTotalBytes = 67'108'864;

// Raised by CappedInflateSink when a write would take it past its cap.
class InflateLimitError : public std::runtime_error {
 public:
  InflateLimitError() : std::runtime_error("inflated data passes the cap") {}
};

// The growing output of the DEFLATE decoder, refusing to grow past its cap: every write checks
// that the current length plus the bytes to add stays within the cap, and raises
// InflateLimitError without writing anything otherwise. A decompression bomb therefore stops at
// the cap instead of after it.
class CappedInflateSink {
 public:
  explicit CappedInflateSink(size_t cap = kMaxZipEntryBytes) : cap_(cap) {}

  void writeByte(uint8_t byte);
  void writeBlock(std::string_view bytes);
  // Writes input[position..end).
  void writeRemaining(std::string_view input, size_t position);
  // Copies `length` bytes starting `distance` bytes back from the end (a DEFLATE match). The two
  // stretches may overlap: the copy goes in pieces of at most `distance` bytes, each already
  // written when it is read. Throws std::out_of_range when distance is 0 or beyond the output.
  void copyMatch(size_t length, size_t distance);

  size_t size() const { return out_.size(); }
  // The output from `start` to `end` (end of output when absent). Negative positions count back
  // from the end; positions are clamped to the output.
  std::string_view view(int64_t start, std::optional<int64_t> end = std::nullopt) const;
  // All the bytes written; the sink is empty afterwards.
  std::string take() { return std::move(out_); }

 private:
  void reserveRoom(size_t more) const;

  size_t cap_;
  std::string out_;
};

// Decodes raw DEFLATE data (no zlib or gzip header) into the sink. Raises InflateLimitError when
// the output would pass the sink's cap, and std::runtime_error for data that is not valid DEFLATE
// (including a stream that ends before its last block).
void inflateRaw(std::string_view compressed, CappedInflateSink& sink);

// A part name in normal form: leading "/" removed, empty and "." segments dropped, ".." dropping
// the segment before it (nothing at the top). "/xl//./a/../worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml". A backslash is an ordinary character.
std::string normalisePartPath(std::string_view name);

// The four values kept from an entry's central-directory record.
struct ZipEntry {
  uint32_t compressedSize = 0;
  uint16_t flags = 0;
  uint32_t localHeaderOffset = 0;
  uint16_t method = 0;
};

// The two little-endian number readers of the format. An offset below 0 or whose bytes do not all
// lie in `bytes` raises ImportError "The XLSX archive is truncated.".
uint16_t readZipU16(std::string_view bytes, int64_t offset);
uint32_t readZipU32(std::string_view bytes, int64_t offset);

// An XLSX file as a ZIP archive. It keeps a view of the file's bytes, which must outlive it.
class XlsxArchive {
 public:
  XlsxArchive() = default;
  // Reads the directory of `bytes` at once (see readZipDirectory).
  explicit XlsxArchive(std::string_view bytes) { readZipDirectory(bytes); }
  // The archive only views the bytes: a temporary string would be gone before the parts are read.
  explicit XlsxArchive(std::string&& bytes) = delete;

  // Reads the central directory of `bytes` into entries(), by normalised name (a later entry of
  // the same name replaces an earlier one), and sets expanded() to 0. Raises ImportError for a file
  // without an end record in its last 65,557 bytes, more than 4096 entries, an entry declaring more
  // than 33,554,432 bytes, declarations above 67,108,864 bytes in all, or a damaged or truncated
  // directory.
  void readZipDirectory(std::string_view bytes);
  void readZipDirectory(std::string&& bytes) = delete;  // see the constructor

  // The bytes of the part, none when the archive has no such part. Raises ImportError for an
  // encrypted entry, a damaged or truncated entry, an unsupported method, invalid DEFLATE data, a
  // part inflating past 33,554,432 bytes, or more than 67,108,864 bytes handed out in all (a part
  // read twice counts twice).
  std::optional<std::string> readZipEntry(std::string_view name);

  // Like readZipEntry, but a missing part raises "The XLSX file is missing <name>.".
  std::string requirePart(std::string_view name);

  // Like readZipEntry, but the part's bytes go to `sink` piece by piece as they are inflated (at
  // most 64 KiB at a time), so the part is never held whole. The same refusals, raised when they
  // are met: the pieces already given are then all there will be. False when there is no such part.
  bool streamZipEntry(std::string_view name, const std::function<void(std::string_view)>& sink);

  bool hasPart(std::string_view name) const { return entries_.find(name) != entries_.end(); }
  const std::map<std::string, ZipEntry, std::less<>>& entries() const { return entries_; }
  uint64_t expanded() const { return expanded_; }

  // The piece size of streamZipEntry.
  static constexpr size_t kStreamPieceBytes = 1u << 16;

 private:
  // The stored bytes of an entry, after the checks of its flags and local header.
  std::string_view entryData(const ZipEntry& entry) const;
  void countExpanded(size_t bytes);

  std::string_view bytes_;
  std::map<std::string, ZipEntry, std::less<>> entries_;
  uint64_t expanded_ = 0;
};

}  // namespace varnel
