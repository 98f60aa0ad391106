/*
 * Reads the parts of a ZIP-based workbook out of its bytes, with limits on how far they may
 * expand. readZipDirectory has to run first: it finds the end record, walks the central directory
 * and fills entries_ with one record per normalised part name. readZipEntry and streamZipEntry
 * then look a part up, let entryData locate its stored bytes and unpack them, either whole through
 * inflateRaw and a CappedInflateSink or piece by piece into a callback. Both add what they
 * produced to expanded_, which runs on until the next readZipDirectory. Damaged archives and
 * exceeded limits surface as ImportError.
 */
#include "io/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "io/import_error.h"
#include "io/text_util.h"

namespace varnel {

// ---- CappedInflateSink ----

void CappedInflateSink::reserveRoom(size_t more) const {
  // The first test keeps cap_ - more from wrapping below zero. Filling the cap exactly is allowed:
  // with a cap of 10 and 8 bytes written, 2 more pass and 3 throw. Every writer calls this before
  // it appends, so a refused write leaves the output as it was.
  if (more > cap_ || out_.size() > cap_ - more) throw InflateLimitError();
}

void CappedInflateSink::writeByte(uint8_t byte) {
  reserveRoom(1);
  out_.push_back(static_cast<char>(byte));
}

void CappedInflateSink::writeBlock(std::string_view bytes) {
  reserveRoom(bytes.size());
  out_.append(bytes);
}

void CappedInflateSink::writeRemaining(std::string_view input, size_t position) {
  // A position past the end would make substr throw; here it means there is nothing left to write.
  if (position >= input.size()) return;
  writeBlock(input.substr(position));
}

// Repeats `length` bytes starting `distance` back from the end of the output. The match may be
// longer than the distance and so run into bytes it has itself just written: with "ab" written,
// distance 2 and length 5, the pieces are "ab", "ab" and "a", giving "abababa".
void CappedInflateSink::copyMatch(size_t length, size_t distance) {
  if (distance == 0 || distance > out_.size()) throw std::out_of_range("match distance beyond the output");
  reserveRoom(length);
  size_t from = out_.size() - distance;
  while (length > 0) {
    // Each piece is at most `distance` long, so it lies wholly in what is already written.
    const size_t piece = std::min(length, distance);
    out_.append(out_, from, piece);
    from += piece;
    length -= piece;
  }
}

// A negative position counts back from the end, and both ends are then clamped to the output. With
// 5 bytes written, start -2 gives the last two, start -9 becomes 0, and a range that is empty or
// reversed gives an empty view. The view points into out_, so later writes can invalidate it.
std::string_view CappedInflateSink::view(int64_t start, std::optional<int64_t> end) const {
  const auto size = static_cast<int64_t>(out_.size());
  auto clamp = [size](int64_t pos) {
    if (pos < 0) pos += size;
    return std::clamp<int64_t>(pos, 0, size);
  };
  const int64_t from = clamp(start);
  const int64_t to = end ? clamp(*end) : size;
  if (to <= from) return {};
  return std::string_view(out_).substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// ---- raw DEFLATE through zlib ----

void inflateRaw(std::string_view compressed, CappedInflateSink& sink) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw std::runtime_error("cannot start the DEFLATE decoder");
  // Frees the decoder on each way out, including when the sink throws at its cap.
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};

  // Input is at most the file's size (15 MB), well within zlib's 32-bit counters, but feed it in
  // slices so that no size is ever truncated.
  constexpr size_t kInSlice = 1u << 30;
  std::vector<unsigned char> out(1u << 16);
  size_t offset = 0;
  for (;;) {
    if (zs.avail_in == 0 && offset < compressed.size()) {
      const size_t n = std::min(kInSlice, compressed.size() - offset);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + offset));
      zs.avail_in = static_cast<uInt>(n);
      offset += n;
    }
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = out.size() - zs.avail_out;
    // Output is passed on before rc is looked at, because the call that returns Z_STREAM_END can
    // also deliver the last bytes.
    if (produced > 0) {
      sink.writeBlock(std::string_view(reinterpret_cast<const char*>(out.data()), produced));
    }
    if (rc == Z_STREAM_END) return;
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR means only that no progress was possible, so it is harmless while another slice
    // of input is waiting.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && offset < compressed.size()) continue;
    // Z_BUF_ERROR with all input used: the stream stopped before its last block.
    throw std::runtime_error("invalid DEFLATE data");
  }
}

// ---- part names ----

std::string normalisePartPath(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // A stack of the segments kept so far, as views into `name`. "/xl/worksheets/../styles.xml"
  // pushes xl and worksheets, pops worksheets, then pushes styles.xml, giving "xl/styles.xml". A
  // ".." with nothing to pop is dropped, so a path cannot climb above the root.
  std::vector<std::string_view> taken;
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view segment = name.substr(pos, slash - pos);
    if (segment == "..") {
      if (!taken.empty()) taken.pop_back();
    } else if (!segment.empty() && segment != ".") {
      taken.push_back(segment);
    }
    pos = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < taken.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(taken[i]);
  }
  return out;
}

// ---- number readers ----

namespace {

constexpr const char* kTruncated = "The XLSX archive is truncated.";

// The length is subtracted from the size rather than added to the offset, so a huge offset cannot
// overflow. If fewer bytes exist than are asked for, the bound is negative and no offset fits.
bool fits(std::string_view bytes, int64_t offset, int64_t length) {
  return offset >= 0 && offset <= static_cast<int64_t>(bytes.size()) - length;
}

}  // namespace

uint16_t readZipU16(std::string_view bytes, int64_t offset) {
  if (!fits(bytes, offset, 2)) throw ImportError(kTruncated);
  // Bytes are read as unsigned, since a plain char of 0x80 or more could be negative and spoil the
  // combined value. The low byte comes first: 50 4B reads as 0x4B50.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readZipU32(std::string_view bytes, int64_t offset) {
  if (!fits(bytes, offset, 4)) throw ImportError(kTruncated);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ---- XlsxArchive ----

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// The end record is 22 bytes and may be followed by a comment of up to 65,535 bytes.
constexpr int64_t kEndRecordSize = 22;
// The 22-byte record plus the longest comment, 65,535 bytes: the furthest from the end of the file
// that the record can start.
constexpr int64_t kEndSearchSpan = 65'557;
constexpr int64_t kCentralRecordSize = 46;

}  // namespace

void XlsxArchive::readZipDirectory(std::string_view bytes) {
  bytes_ = bytes;
  entries_.clear();
  expanded_ = 0;
  const auto length = static_cast<int64_t>(bytes.size());

  int64_t endRecord = -1;
  const int64_t lowest = std::max<int64_t>(0, length - kEndSearchSpan);
  // Searches backwards from the last place a whole record fits. A file under 22 bytes starts below
  // `lowest`, so the loop is skipped and the file is rejected as no ZIP.
  for (int64_t at = length - kEndRecordSize; at >= lowest; --at) {
    if (readZipU32(bytes, at) == kEndSignature) {
      endRecord = at;
      break;
    }
  }
  if (endRecord < 0) throw ImportError("This XLSX file is not a valid ZIP-based workbook.");

  const uint16_t count = readZipU16(bytes, endRecord + 10);
  if (count > kMaxZipEntries) {
    throw ImportError("This XLSX workbook contains too many archive entries.");
  }
  int64_t position = readZipU32(bytes, endRecord + 16);
  // Summed in 64 bits, so that 32-bit sizes cannot wrap round and slip under the total limit.
  uint64_t declared = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (readZipU32(bytes, position) != kCentralSignature) {
      throw ImportError("The XLSX archive directory is damaged.");
    }
    // The signature read vouched for 4 bytes only; this covers the whole fixed record before its
    // fields are used.
    if (!fits(bytes, position, kCentralRecordSize)) throw ImportError(kTruncated);
    ZipEntry entry;
    entry.flags = readZipU16(bytes, position + 8);
    entry.method = readZipU16(bytes, position + 10);
    entry.compressedSize = readZipU32(bytes, position + 20);
    const uint32_t uncompressed = readZipU32(bytes, position + 24);
    const uint16_t nameLength = readZipU16(bytes, position + 28);
    const uint16_t extraLength = readZipU16(bytes, position + 30);
    const uint16_t commentLength = readZipU16(bytes, position + 32);
    entry.localHeaderOffset = readZipU32(bytes, position + 42);

    // This is only the size the directory claims. The bytes really produced are counted again when
    // a deflated part is unpacked.
    if (uncompressed > kMaxZipEntryBytes) {
      throw ImportError("An XLSX archive entry expands beyond the safe limit.");
    }
    declared += uncompressed;
    if (declared > kMaxZipTotalBytes) {
      throw ImportError("This XLSX workbook expands beyond the safe limit.");
    }
    const int64_t next = position + kCentralRecordSize + nameLength + extraLength + commentLength;
    if (next > length) throw ImportError("The XLSX archive directory is truncated.");

    std::string name = normalisePartPath(
        decodeUtf8Lenient(bytes.substr(static_cast<size_t>(position + kCentralRecordSize), nameLength)));
    // When two entries normalise to the same name, such as "/a.xml" and "a.xml", the later one
    // wins.
    entries_.insert_or_assign(std::move(name), entry);
    position = next;
  }
}

std::string_view XlsxArchive::entryData(const ZipEntry& entry) const {
  if (entry.flags & 1) throw ImportError("Password-protected XLSX files are not supported.");
  const int64_t offset = entry.localHeaderOffset;
  if (readZipU32(bytes_, offset) != kLocalSignature) {
    throw ImportError("The XLSX archive contains a damaged file entry.");
  }
  // The data follows the 30-byte local header and that header's own name and extra field, whose
  // lengths may differ from the directory's. At offset 100 with a 10-byte name and no extra field,
  // it starts at 140. The compressed size comes from the directory.
  const int64_t start = offset + 30 + readZipU16(bytes_, offset + 26) + readZipU16(bytes_, offset + 28);
  const int64_t end = start + entry.compressedSize;
  if (end > static_cast<int64_t>(bytes_.size())) throw ImportError("The XLSX archive entry is truncated.");
  return bytes_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// The total covers every read since the directory was loaded, so reading the same part twice
// counts it twice.
void XlsxArchive::countExpanded(size_t bytes) {
  expanded_ += bytes;
  if (expanded_ > kMaxZipTotalBytes) throw ImportError("This XLSX file is too large to open safely.");
}

// Gives nullopt only for an unknown name; an empty part gives an empty string. The name is looked
// up as passed, whereas the stored keys are normalised, so callers pass it without a leading
// slash.
std::optional<std::string> XlsxArchive::readZipEntry(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  const ZipEntry& entry = it->second;
  std::string_view data = entryData(entry);

  std::string result;
  if (entry.method == 0) {
    result.assign(data);
  } else if (entry.method == 8) {
    CappedInflateSink sink;
    try {
      inflateRaw(data, sink);
    } catch (const InflateLimitError&) {
      throw ImportError("An XLSX archive entry expands beyond the safe limit.");
    } catch (const std::runtime_error&) {
      throw ImportError("The XLSX file contains a damaged part.");
    }
    result = sink.take();
  } else {
    throw ImportError("This XLSX file uses an unsupported ZIP compression method.");
  }

  countExpanded(result.size());
  return result;
}

// Pieces reach the sink before the rest of the part has been checked, so an ImportError can follow
// data already delivered. Each deflated piece is valid only during the call, as the next round
// overwrites the buffer. An empty part returns true without calling the sink.
bool XlsxArchive::streamZipEntry(std::string_view name, const std::function<void(std::string_view)>& sink) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  const ZipEntry& entry = it->second;
  std::string_view data = entryData(entry);

  if (entry.method == 0) {
    // A stored part is at most the file: no cap to check beyond the total.
    for (size_t at = 0; at < data.size(); at += kStreamPieceBytes) {
      sink(data.substr(at, std::min(kStreamPieceBytes, data.size() - at)));
    }
    countExpanded(data.size());
    return true;
  }
  if (entry.method != 8) throw ImportError("This XLSX file uses an unsupported ZIP compression method.");

  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw ImportError("The XLSX file contains a damaged part.");
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};
  // The stored data is at most the file (15 MB), so its size fits zlib's counter.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::vector<unsigned char> out(kStreamPieceBytes);
  size_t total = 0;
  for (;;) {
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = out.size() - zs.avail_out;
    if (produced > 0) {
      // The same cap as the whole-part reader, checked before the piece is passed on.
      if (produced > kMaxZipEntryBytes - total) {
        throw ImportError("An XLSX archive entry expands beyond the safe limit.");
      }
      total += produced;
      sink(std::string_view(reinterpret_cast<const char*>(out.data()), produced));
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // All input was supplied at once, so unlike in inflateRaw a Z_BUF_ERROR here means that the
    // stream is cut short.
    throw ImportError("The XLSX file contains a damaged part.");
  }
  countExpanded(total);
  return true;
}

std::string XlsxArchive::requirePart(std::string_view name) {
  std::optional<std::string> part = readZipEntry(name);
  if (!part) throw ImportError("The XLSX file is missing " + std::string(name) + ".");
  // The explicit move matters: `*part` is not itself a local variable, so returning it plainly
  // would copy the whole part.
  return std::move(*part);
}

}  // namespace varnel
