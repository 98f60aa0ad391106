// Any bytes as a ZIP container: the directory, then every entry it names. Only ImportError may
// come out, and no part may be larger than the caps allow.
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
  for (const std::string& name : names) {
    try {
      std::optional<std::string> part = archive.readZipEntry(name);
      if (!part || part->size() > varnel::kMaxZipEntryBytes) __builtin_trap();
    } catch (const varnel::ImportError&) {
    }
    if (archive.expanded() > varnel::kMaxZipTotalBytes) __builtin_trap();
  }
  return 0;
}
