// Any bytes as a picked backup file, restored into a data folder that holds a small valid shop.
// Decoding and restoring either succeed, after which the folder loads without error, or refuse
// with OpError, DocumentTooLarge or BackupFormatError, after which every file of the folder is
// byte for byte what it was. Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "model/placeholders.h"
#include "storage/backup.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace varnel;
namespace fs = std::filesystem;

const LocalTime kNow = makeLocalTime(2025, 3, 5, 12, 0);

// The shop's files (name in the folder -> bytes).
const std::map<std::string, std::string>& seedShop() {
  static const std::map<std::string, std::string> files = {
      {"settings.json.json", R"({"storeName":"Corner","currency":{"code":"EUR","symbol":"€","decimals":2,"symbolAfter":true},"setupDone":true})"},
      {"products.json.json", R"([{"id":"p1","name":"Tea","sku":"T1","price":250,"stock":4.5},{"id":"p2","name":"Milk","price":99}])"},
      {"customers.json.json", R"([{"id":"c1","name":"Ana","balance":300}])"},
      {"counters.json.json", R"({"sale":1,"refund":0})"},
      {"held.json.json", R"([{"id":"h1","createdAt":"2025-03-05T10:00:00.000","lines":[{"product":{"id":"p2","name":"Milk","price":99},"qty":2.0,"unitPrice":99,"discount":null}],"discount":null,"customer":null,"note":""}])"},
      {"days.json.json", R"(["2025-03-04"])"},
      {"sales-2025-03-04.json.json", R"([{"id":"s1","number":"S-000001","kind":"sale","time":"2025-03-04T09:30:00.000","lines":[],"payments":[]}])"},
      {"moves-2025-03.json.json", R"([{"productId":"p1","delta":-1.0,"reason":"sale","time":"2025-03-04T09:30:00.000"}])"},
      {"entries-2025.json.json", "[]"},
  };
  return files;
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] =
        e.is_regular_file() ? varnel::testing::readFileBytes(e.path().string()) : std::string("<dir>");
  return out;
}

void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One application-support folder for the whole run; its data folder is set back to the shop
  // before each input.
  static varnel::testing::TempDir support;
  const std::string dataDir = support.path() + "/varnel";
  if (!fs::exists(dataDir) || snapshot(dataDir) != seedShop()) {
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    fs::create_directories(dataDir);
    for (const auto& [name, bytes] : seedShop()) varnel::testing::writeFileBytes(dataDir + "/" + name, bytes);
  }

  DataStore store(DataFolder::createDataFolder([&] { return std::optional<std::string>(support.path()); }));
  store.loadAllData(kNow);  // as the running app has it
  const auto before = snapshot(dataDir);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  try {
    restoreBackup(store, decodeBackupBytes(bytes), [] { return kNow; });
  } catch (const OpError&) {
  } catch (const DocumentTooLarge&) {
  } catch (const BackupFormatError&) {
  } catch (const std::exception& e) {
    fail("undocumented failure of the restore", e.what());
  }

  const auto after = snapshot(dataDir);
  if (!store.loadedDays().empty()) {
    // Refused: nothing may have changed.
    if (after != before) fail("a refused restore changed the data folder", "");
    return 0;
  }
  for (const auto& [name, _] : after)
    if (name.ends_with(".tmp")) fail("a restore left a temporary file", name.c_str());
  // Restored: the folder must load, as the reload after a restore does.
  try {
    DataStore reader(DataFolder::createDataFolder([&] { return std::optional<std::string>(support.path()); }));
    reader.loadAllData(kNow);
  } catch (const std::exception& e) {
    fail("a restored folder does not load", e.what());
  }
  return 0;
}
