// Any bytes as a ZIP container: the directory, then every entry it names. Only ImportError may
// come out, and no part may be larger than the caps allow. Each part is also streamed, by a second
// archive in the same order: the pieces must make the same bytes, or the same refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/import_error.h"
#include "io/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  varnel::XlsxArchive archive;
  try {
    archive.readZipDirectory(bytes);
  } catch (const varnel::ImportError&) {
    return 0;
  }
  if (archive.entries().size() > varnel::kMaxZipEntries) __builtin_trap();
  std::vector<std::string> names;
  for (const auto& [name, entry] : archive.entries()) names.push_back(name);
  varnel::XlsxArchive streaming(bytes);
  for (const std::string& name : names) {
    std::string whole;
    try {
      std::optional<std::string> part = archive.readZipEntry(name);
      if (!part || part->size() > varnel::kMaxZipEntryBytes) __builtin_trap();
      whole = std::move(*part);
    } catch (const varnel::ImportError& e) {
      whole = std::string("refused: ") + e.what();
    }
    std::string pieces;
    try {
      if (!streaming.streamZipEntry(name, [&](std::string_view piece) {
            if (piece.size() > varnel::XlsxArchive::kStreamPieceBytes) __builtin_trap();
            pieces.append(piece);
          })) {
        __builtin_trap();
      }
    } catch (const varnel::ImportError& e) {
      pieces = std::string("refused: ") + e.what();
    }
    if (pieces != whole) __builtin_trap();
    if (archive.expanded() > varnel::kMaxZipTotalBytes) __builtin_trap();
  }
  return 0;
}
