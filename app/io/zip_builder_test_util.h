// Test-only: builds ZIP archives byte by byte, so tests can make workbooks with inline strings,
// odd part names and every kind of damage that a real writer never produces.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::testing {

// Raw DEFLATE (no zlib header) of the data, as a ZIP entry stores it.
inline std::string deflateRawForTest(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

struct ZipTestEntry {
  std::string name;
  std::string data;              // the uncompressed content
  uint16_t method = 8;           // 0 stored, 8 deflated, anything else written as stored
  uint16_t flags = 0;
  std::optional<uint32_t> declaredSize;    // uncompressed size in the directory, else data's size
  std::optional<std::string> storedBytes;  // bytes written as the entry's data, else encoded data
  std::optional<uint32_t> compressedSize;  // compressed size in the directory, else the stored size
  std::optional<uint32_t> localHeaderOffset;  // directory's offset, else where it was written
  bool damageLocalSignature = false;
};

class ZipTestBuilder {
 public:
  ZipTestBuilder& add(std::string name, std::string data, uint16_t method = 8) {
    ZipTestEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.method = method;
    entries_.push_back(std::move(e));
    return *this;
  }
  ZipTestBuilder& add(ZipTestEntry entry) {
    entries_.push_back(std::move(entry));
    return *this;
  }

  // The whole archive: local headers with data, the central directory, the end record (whose
  // entry count can be overridden) and an optional comment.
  std::string build(std::string_view comment = {}, std::optional<uint16_t> countOverride = {}) const {
    std::string out;
    std::vector<uint32_t> offsets;
    std::vector<std::string> stored;
    for (const ZipTestEntry& e : entries_) {
      std::string body = e.storedBytes ? *e.storedBytes
                                       : (e.method == 8 ? deflateRawForTest(e.data) : e.data);
      offsets.push_back(static_cast<uint32_t>(out.size()));
      putU32(out, e.damageLocalSignature ? 0x04034b51 : 0x04034b50);
      putU16(out, 20);
      putU16(out, e.flags);
      putU16(out, e.method);
      putU32(out, 0);  // time and date
      putU32(out, crc(e.data));
      putU32(out, static_cast<uint32_t>(body.size()));
      putU32(out, static_cast<uint32_t>(e.data.size()));
      putU16(out, static_cast<uint16_t>(e.name.size()));
      putU16(out, 0);
      out += e.name;
      out += body;
      stored.push_back(std::move(body));
    }
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
      const ZipTestEntry& e = entries_[i];
      putU32(out, 0x02014b50);
      putU16(out, 20);
      putU16(out, 20);
      putU16(out, e.flags);
      putU16(out, e.method);
      putU32(out, 0);
      putU32(out, crc(e.data));
      putU32(out, e.compressedSize ? *e.compressedSize : static_cast<uint32_t>(stored[i].size()));
      putU32(out, e.declaredSize ? *e.declaredSize : static_cast<uint32_t>(e.data.size()));
      putU16(out, static_cast<uint16_t>(e.name.size()));
      putU16(out, 0);  // extra
      putU16(out, 0);  // comment
      putU16(out, 0);  // disk
      putU16(out, 0);  // internal attributes
      putU32(out, 0);  // external attributes
      putU32(out, e.localHeaderOffset ? *e.localHeaderOffset : offsets[i]);
      out += e.name;
    }
    const auto directorySize = static_cast<uint32_t>(out.size() - directoryOffset);
    const auto count = countOverride ? *countOverride : static_cast<uint16_t>(entries_.size());
    putU32(out, 0x06054b50);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, count);
    putU16(out, count);
    putU32(out, directorySize);
    putU32(out, directoryOffset);
    putU16(out, static_cast<uint16_t>(comment.size()));
    out += comment;
    return out;
  }

  static void putU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  static void putU32(std::string& out, uint32_t v) {
    putU16(out, static_cast<uint16_t>(v & 0xFFFF));
    putU16(out, static_cast<uint16_t>(v >> 16));
  }

 private:
  static uint32_t crc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  }

  std::vector<ZipTestEntry> entries_;
};

// The smallest parts of a workbook, for building test workbooks by hand.
inline std::string testWorkbookXml(std::string_view sheetAttributes = R"(name="Sheet1" sheetId="1" r:id="rId1")",
                                   std::string_view workbookPr = "") {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                     R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
         std::string(workbookPr) + "<sheets><sheet " + std::string(sheetAttributes) + "/></sheets></workbook>";
}

inline std::string testRelsXml(std::string_view target, std::string_view id = "rId1") {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id=")") +
         std::string(id) +
         R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target=")" +
         std::string(target) + R"("/></Relationships>)";
}

inline std::string testSheetXml(std::string_view rows) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
         std::string(rows) + "</sheetData></worksheet>";
}

}  // namespace varnel::testing
