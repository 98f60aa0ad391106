// Any bytes as one stored document, read by the start-up load. The first byte picks the document:
// one of the fixed documents, today's sales (listed in the day list so that the load reads it),
// this month's stock moves or this year's ledger entries; the rest is the file's content. The load
// either succeeds or fails with ReadError; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>

#include "model/json.h"
#include "model/local_time.h"
#include "storage/data_store.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace varnel;

constexpr size_t kFixedCount = std::size(kFixedDocuments);

std::string pickDocument(uint8_t selector, LocalTime now) {
  const size_t choice = selector % (kFixedCount + 3);
  if (choice < kFixedCount) return kFixedDocuments[choice];
  if (choice == kFixedCount) return salesDocumentName(dayKey(now));
  if (choice == kFixedCount + 1) return movesDocumentName(monthKey(now));
  return entriesDocumentName(yearOf(now));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One application-support folder for the whole run; its data folder is emptied for each input.
  static varnel::testing::TempDir support;
  if (size == 0) return 0;

  const LocalTime now = nowLocal();
  const std::string dataDir = support.path() + "/varnel";
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
  std::filesystem::create_directories(dataDir);

  const std::string name = pickDocument(data[0], now);
  varnel::testing::writeFileBytes(dataDir + "/" + name + ".json",
                                  std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (name == salesDocumentName(dayKey(now))) {
    std::string days = "[";
    appendJsonString(days, dayKey(now));
    days += "]";
    varnel::testing::writeFileBytes(dataDir + "/days.json.json", days);
  }

  DataStore store(DataFolder::createDataFolder([&] { return std::optional<std::string>(support.path()); }));
  try {
    ShopData shop = store.loadAllData(now);
  } catch (const ReadError&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "undocumented failure of the load: %s\n", e.what());
    std::abort();
  }
  return 0;
}
