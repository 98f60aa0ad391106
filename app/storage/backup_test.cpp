// Backups: which documents go in and in what form, every refusal of a restore (with the folder left
// byte for byte as it was), the two-phase write, and the law that a shop backed up and restored
// into an empty folder reads back exactly the same.
#include "storage/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "model/record_id.h"
#include "model/placeholders.h"
#include "storage/memory_file_ops_test_util.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> fixedNames() { return {std::begin(kFixedDocuments), std::end(kFixedDocuments)}; }

// One data folder with its store, at a fixed moment.
struct Shop {
  TempDir dir;
  LocalTime now = makeLocalTime(2025, 3, 5, 14, 3, 7, 120000);
  DataStore store{DataFolder::createDataFolder([this] { return std::optional<std::string>(dir.path()); })};

  BackupClock clock() {
    return [this] { return now; };
  }
  const std::string& dataDir() { return store.folder().dataDirectory(); }
  // The file of a document named without its extension: "settings" is settings.json.json.
  std::string file(const std::string& name) { return dataDir() + "/" + name + ".json.json"; }
  void put(const std::string& name, const std::string& bytes) { testing::writeFileBytes(file(name), bytes); }
  std::string get(const std::string& name) { return testing::readFileBytes(file(name)); }
  bool has(const std::string& name) { return fs::exists(file(name)); }

  // Every entry of the data folder with its bytes (folders as "<dir>").
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dataDir())) {
      const std::string name = e.path().filename().string();
      out[name] = e.is_regular_file() ? testing::readFileBytes(e.path().string()) : "<dir>";
    }
    return out;
  }

  std::string backup() { return buildBackup(store, clock()); }
  void restore(std::string_view text) { restoreBackup(store, text, clock()); }
};

std::string backupWithDocs(const std::string& docs, const std::string& version = "1") {
  return R"({"format":"halvorn-varnel-backup","version":)" + version +
         R"(,"exportedAt":"2025-03-01T10:00:00.000","docs":)" + docs + "}";
}

// The bytes of a backup as a file gives them: in parts of `part` bytes, or of 1 to 7 bytes in turn
// when `part` is 0.
BackupSource sourceOf(std::string_view bytes, size_t part = SIZE_MAX) {
  return [bytes, part] {
    return BackupReader([bytes, part, at = size_t{0}, turn = size_t{0}](char* out, size_t max) mutable {
      const size_t n = std::min({max, bytes.size() - at, part ? part : 1 + turn++ % 7});
      std::memcpy(out, bytes.data() + at, n);
      at += n;
      return n;
    });
  };
}

const std::string kSettings = R"({"storeName":"Corner","currency":{"code":"EUR","symbol":"€","decimals":2,"symbolAfter":true}})";

// ---- Names and building ---------------------------------------------------------------------

TEST(BackupNames, AnEmptyDayListTriesTheFixedDocumentsAndTheCurrentPeriods) {
  auto names = backupDocumentNames({}, makeLocalTime(2025, 3, 5, 9));
  auto expected = fixedNames();
  expected.insert(expected.end(), {"moves-2025-03.json", "entries-2025.json"});
  EXPECT_EQ(names, expected);
}

TEST(BackupNames, DaysAcrossMonthsAndYearsNameEachPeriodOnceInOrder) {
  struct Case {
    std::vector<std::string> days;
    LocalTime now;
    std::vector<std::string> periods;
  } cases[] = {
      {{"2025-01-31", "2025-02-01"},
       makeLocalTime(2025, 3, 5, 9),
       {"sales-2025-01-31.json", "sales-2025-02-01.json", "moves-2025-01.json", "moves-2025-02.json",
        "moves-2025-03.json", "entries-2025.json"}},
      // The current month already listed is not named twice; years follow the months' order.
      {{"2024-12-31", "2025-01-02", "2025-01-09"},
       makeLocalTime(2025, 1, 20, 9),
       {"sales-2024-12-31.json", "sales-2025-01-02.json", "sales-2025-01-09.json", "moves-2024-12.json",
        "moves-2025-01.json", "entries-2024.json", "entries-2025.json"}},
      {{"2024-06-01"},
       makeLocalTime(2026, 1, 2, 9),
       {"sales-2024-06-01.json", "moves-2024-06.json", "moves-2026-01.json", "entries-2024.json",
        "entries-2026.json"}},
  };
  for (const auto& c : cases) {
    auto expected = fixedNames();
    expected.insert(expected.end(), c.periods.begin(), c.periods.end());
    EXPECT_EQ(backupDocumentNames(c.days, c.now), expected) << c.days.front();
  }
}

TEST(BackupNames, KeyRule) {
  for (const char* good : {"settings.json", "days.json", "held.json", "sales-2025-03-05.json", "moves-2025-03.json",
                           "entries-2025.json", "sales-0000-99-99.json"})
    EXPECT_TRUE(isBackupDocumentName(good)) << good;
  for (const char* bad : {"notes.json", "Sales-2025-03-05.json", "sales-2025-3-5.json", "settings.json.json",
                          "settings", "sales-2025-03-05.JSON", "moves-2025-03-01.json", "entries-25.json",
                          "entries-2025.json ", "sales-2025-03-0a.json", "", "sales-٢٠٢٥-03-05.json"})
    EXPECT_FALSE(isBackupDocumentName(bad)) << bad;
}

TEST(BuildBackup, AnEmptyFolderGivesEmptyDocs) {
  Shop shop;
  // Documents of periods the backup does not try stay out of it.
  shop.put("moves-2025-01", "[]");
  shop.put("entries-2024", "[]");
  EXPECT_EQ(shop.backup(),
            R"({"format":"halvorn-varnel-backup","version":1,"exportedAt":"2025-03-05T14:03:07.120","docs":{}})");
}

TEST(BuildBackup, PresentDocumentsGoInInNameOrderAsCompactJson) {
  Shop shop;
  shop.put("days", R"(["2025-01-31","2025-02-01"])");
  shop.store.loadAllData(shop.now);
  shop.put("sales-2025-02-01", "[]");
  shop.put("entries-2025", "[]");
  shop.put("moves-2025-03", R"([{"note":"a  b"}])");
  shop.put("products", "[ {\"name\" : \"Tea \\\" leaves\" ,\n \"price\": 150 } ]\n");
  shop.put("settings", kSettings);

  const std::string text = shop.backup();
  auto parsed = parseJson(text);
  ASSERT_TRUE(parsed);
  std::vector<std::string> keys;
  for (const auto& [key, _] : (*parsed)["docs"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"settings.json", "products.json", "days.json", "sales-2025-02-01.json",
                                            "moves-2025-03.json", "entries-2025.json"}));
  // Stored compact text goes in as it stands; blanks between tokens are dropped, not inside texts.
  EXPECT_NE(text.find(R"("settings.json":)" + kSettings), std::string::npos);
  EXPECT_NE(text.find(R"("products.json":[{"name":"Tea \" leaves","price":150}])"), std::string::npos);
  EXPECT_NE(text.find(R"("moves-2025-03.json":[{"note":"a  b"}])"), std::string::npos);
  EXPECT_EQ((*parsed)["exportedAt"], "2025-03-05T14:03:07.120");
}

TEST(BuildBackup, APresentDocumentThatIsNotJsonFailsTheBackup) {
  for (const std::string bad : {"", "{", "[1,]", "\xEF\xBB\xBF[]", "[] []", "nul"}) {
    Shop shop;
    shop.put("products", bad);
    EXPECT_THROW(shop.backup(), BackupFormatError) << bad;
  }
}

TEST(BuildBackup, ADocumentAboveItsLimitFailsTheBackupInsteadOfBeingLeftOut) {
  // Left out, it would make a backup of the shop without its catalogue.
  Shop shop;
  shop.put("settings", kSettings);
  shop.put("products", "[" + std::string(kMaxDocumentBytes, ' ') + "]");
  EXPECT_THROW(shop.backup(), BackupFormatError);
  shop.put("products", "[" + std::string(kMaxDocumentBytes - 2, ' ') + "]");
  EXPECT_NO_THROW(shop.backup());
}

TEST(BuildBackup, ADocumentThatCannotBeReadFailsTheBackupInsteadOfBeingLeftOut) {
  // Left out, it would make a backup of the shop without its catalogue, which a restore takes
  // for the whole shop.
  for (const auto way : testing::UnreadableFile::ways()) {
    SCOPED_TRACE(testing::UnreadableFile::nameOf(way));
    Shop shop;
    shop.put("settings", kSettings);
    shop.put("products", R"([{"id":"p1","name":"Tea","price":150}])");
    {
      testing::UnreadableFile held(shop.file("products"), way);
      EXPECT_THROW(shop.backup(), BackupFormatError);
    }
    EXPECT_NO_THROW(shop.backup());
  }
}

TEST(BuildBackup, AMissingOrUnreadableDocumentIsLeftOut) {
  Shop shop;
  shop.put("settings", kSettings);
  shop.put("customers", "[\"\xFF\xFE\"]");  // not UTF-8: reads as absent
  auto parsed = parseJson(shop.backup());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE((*parsed)["docs"].contains("settings.json"));
  EXPECT_FALSE((*parsed)["docs"].contains("products.json"));
  EXPECT_FALSE((*parsed)["docs"].contains("customers.json"));
}

// ---- Restoring --------------------------------------------------------------------------------

// A folder holding a small shop that every refused restore must leave as it was.
struct SeededShop : Shop {
  SeededShop() {
    put("settings", kSettings);
    put("products", R"([{"id":"p1","name":"Tea","price":150}])");
    put("held", "[]");
    put("days", R"(["2025-03-04"])");
    put("sales-2025-03-04", R"([{"id":"s1","number":"S-000001","time":"2025-03-04T10:00:00.000"}])");
    put("sales-2020-01-01", "[]");  // not listed: no backup names it
    store.loadAllData(now);
  }
};

// Restores `text`, expects it refused with an OpError of `message`, and the folder unchanged.
void expectRefused(const std::string& text, std::string_view message, const std::string& name = "") {
  SeededShop shop;
  const auto before = shop.snapshot();
  const auto marks = shop.store.loadedDays();
  try {
    shop.restore(text);
    ADD_FAILURE() << "accepted: " << text.substr(0, 200);
  } catch (const OpError& e) {
    EXPECT_EQ(e.message(), message) << text.substr(0, 200);
    if (!name.empty()) {
      ASSERT_EQ(e.values().size(), 1u);
      EXPECT_EQ(e.values()[0].value, name);
    }
  }
  EXPECT_EQ(shop.snapshot(), before) << text.substr(0, 200);
  EXPECT_EQ(shop.store.loadedDays(), marks);
}

TEST(RestoreBackup, WhatIsNotABackup) {
  const std::string docs = R"({"settings.json":{"storeName":"New"}})";
  for (const std::string& text : std::vector<std::string>{
           std::string("not json"),
           std::string("[]"),
           std::string("\"halvorn-varnel-backup\""),
           std::string(""),
           "\xEF\xBB\xBF" + backupWithDocs(docs),
           backupWithDocs(docs) + "x",
           R"({"format":"Halvorn-Varnel-Backup","version":1,"docs":{}})",
           R"({"version":1,"docs":{}})",
           R"({"format":["halvorn-varnel-backup"],"version":1,"docs":{}})",
           R"({"format":"halvorn-varnel-backup","version":1,"docs":[]})",
           R"({"format":"halvorn-varnel-backup","version":1,"docs":null})",
           R"({"format":"halvorn-varnel-backup","version":1})",
           // The later of two "docs" keys counts.
           R"({"format":"halvorn-varnel-backup","docs":{"settings.json":{}},"docs":[]})",
           // Nesting beyond what the reader takes.
           backupWithDocs(R"({"settings.json":{"x":)" + std::string(300, '[') + std::string(300, ']') + "}}"),
       })
    expectRefused(text, kNotABackupText);
}

TEST(RestoreBackup, ANewerVersionIsRefused) {
  for (const std::string version : {"2", "1.5", "1e3", "18446744073709551615", "1.0000001"})
    expectRefused(backupWithDocs(R"({"settings.json":{}})", version), kNewerBackupText);
  // The version is checked before the document names.
  expectRefused(backupWithDocs(R"({"notes.json":1})", "2"), kNewerBackupText);
}

TEST(RestoreBackup, AVersionThatIsNotANumberIsAnUnexpectedError) {
  for (const std::string version : {"\"1\"", "true", "[1]", "{}"}) {
    SeededShop shop;
    const auto before = shop.snapshot();
    EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{}})", version)), BackupFormatError) << version;
    EXPECT_EQ(shop.snapshot(), before);
  }
}

TEST(RestoreBackup, AnUnexpectedDocumentNameIsRefusedByName) {
  for (const std::string name : {"notes.json", "Sales-2025-03-05.json", "sales-2025-3-5.json", "../settings.json"}) {
    // A good document before it is not written either.
    std::string docs = R"({"settings.json":{"storeName":"New"},)";
    appendJsonString(docs, name);
    docs += ":[]}";
    expectRefused(backupWithDocs(docs), kUnexpectedBackupFileText, name);
  }
  // The first bad name in the object's order is the one named, even when a document is too large.
  const std::string big = "[\"" + std::string(kMaxDocumentBytes, 'x') + "\"]";
  expectRefused(backupWithDocs(R"({"products.json":)" + big + R"(,"a.json":1,"b.json":2})"),
                kUnexpectedBackupFileText, "a.json");
}

TEST(RestoreBackup, ADocumentAboveTheSizeLimitIsRefusedBeforeAnythingIsWritten) {
  SeededShop shop;
  const auto before = shop.snapshot();
  // Compact text of exactly the limit passes; one byte more does not. Blanks in the backup do not count.
  const std::string fits = "{ \"a\" : \"" + std::string(kMaxDocumentBytes - 8, 'x') + "\" }";
  const std::string above = "{\"a\":\"" + std::string(kMaxDocumentBytes - 7, 'x') + "\"}";
  EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{},"counters.json":)" + above + "}")),
               DocumentTooLarge);
  EXPECT_EQ(shop.snapshot(), before);
  // With the device's day list, whose numbers the counters need not be raised above.
  shop.restore(backupWithDocs(R"({"days.json":["2025-03-04"],"counters.json":)" + fits + "}"));
  EXPECT_EQ(shop.get("counters").size(), kMaxDocumentBytes);
}

TEST(RestoreBackup, DataThatTheLoadCannotReadIsRefused) {
  for (const std::string docs : {
           R"({"held.json":[{"id":"c1","lines":[{"product":{"id":"p"},"qty":"two"}]}]})",
           R"({"held.json":[{"id":5}]})",
           R"({"days.json":{"a":1}})",
           R"({"days.json":[1]})",
           R"({"settings.json":{"currency":{"code":5}}})",
           R"({"products.json":[1]})",
           R"({"shifts.json":[{"id":"x"},"y"]})",
           // Periods that the start-up load does not reach are read by their own loaders.
           R"({"sales-2019-05-05.json":[{"id":"s"},2]})",
           R"({"moves-2021-01.json":[true]})",
           R"({"entries-2020.json":[[]]})",
       })
    expectRefused(backupWithDocs(docs), kUnreadableBackupText);
}

TEST(RestoreBackup, DocumentsOfTheWrongShapeButReadableAreWritten) {
  // Documents are not examined beyond what the load itself refuses: an object where a list is
  // expected reads as empty, a null as absent.
  SeededShop shop;
  shop.restore(backupWithDocs(
      R"({"days.json":["2025-03-04"],"products.json":{"a":1},"customers.json":null,"counters.json":[1]})"));
  EXPECT_EQ(shop.get("products"), R"({"a":1})");
  EXPECT_EQ(shop.get("customers"), "null");
  EXPECT_EQ(shop.get("counters"), "[1]");
  EXPECT_NO_THROW(shop.store.loadAllData(shop.now));
}

TEST(RestoreBackup, VersionsUpToOneAndMissingAreAccepted) {
  for (const std::string version : {"1", "0", "null", "1.0", "-3", "0.5"}) {
    SeededShop shop;
    shop.restore(backupWithDocs(R"({"settings.json":{"storeName":"New"}})", version));
    EXPECT_EQ(shop.get("settings"), R"({"storeName":"New"})") << version;
  }
  SeededShop shop;
  shop.restore(R"({"docs":{"settings.json":{"storeName":"New"}},"format":"halvorn-varnel-backup","extra":[1]})");
  EXPECT_EQ(shop.get("settings"), R"({"storeName":"New"})");
}

// A backup of an empty folder restores an empty shop: every document of the device is put aside
// (the counters stay, above the numbers of the days put aside).
TEST(RestoreBackup, EmptyDocsLeavesAnEmptyShopAndForgetsTheLoadedPeriods) {
  SeededShop shop;
  ASSERT_FALSE(shop.store.loadedDays().empty());
  const auto before = shop.snapshot();
  shop.restore(backupWithDocs("{}"));
  std::map<std::string, std::string> aside;
  for (const auto& [name, bytes] : shop.snapshot()) {
    const size_t cut = name.find(".replaced-");
    if (cut != std::string::npos) aside[name.substr(0, cut)] = bytes;
    else EXPECT_EQ(name, "counters.json.json");
  }
  EXPECT_EQ(aside, before);
  EXPECT_EQ(shop.get("counters"), R"({"sale":1})");
  EXPECT_TRUE(shop.store.loadedDays().empty());
  EXPECT_TRUE(shop.store.loadedMonths().empty());
  EXPECT_TRUE(shop.store.loadedYears().empty());
  const ShopData loaded = shop.store.loadAllData(shop.now);
  EXPECT_TRUE(loaded.products.empty());
  EXPECT_TRUE(loaded.sales.empty());
}

// A record that a failed action left belongs to the data that a restore replaces, even when the
// restore has nothing to put in place or aside: the next start must not apply it to the backup's
// shop.
TEST(RestoreBackup, ARestoreOfNothingStillTakesAwayTheRecordOfAFailedAction) {
  Shop shop;
  ActionIntent intent;
  intent.addDocument("products.json");
  intent.products.push_back(Product("Tea", 150));
  shop.store.writeIntent(intent);
  shop.restore(backupWithDocs("{}"));
  EXPECT_FALSE(testing::fileExists(shop.dataDir() + "/" + DataFolder::intentRecordFileName()));
  DataStore again(DataFolder::createDataFolder([&] { return std::optional<std::string>(shop.dir.path()); }));
  EXPECT_TRUE(again.loadAllData(shop.now).products.empty());
}

TEST(RestoreBackup, WritesEveryDocumentCompactAndLeavesOthersAlone) {
  SeededShop shop;
  shop.restore(backupWithDocs(
      R"({ "settings.json" : { "storeName" : "New  Shop" , "defaultTaxRate" : 5.0 },)"
      R"("days.json":["2025-03-01"],"sales-2025-03-01.json":[],"held.json":[],)"
      // A repeated key counts with its last value, at its first place.
      R"("products.json":[{"id":"a"}],"products.json":[{"id":"b"}]})"));
  EXPECT_EQ(shop.get("settings"), R"({"storeName":"New  Shop","defaultTaxRate":5.0})");
  EXPECT_EQ(shop.get("products"), R"([{"id":"b"}])");
  EXPECT_EQ(shop.get("days"), R"(["2025-03-01"])");
  EXPECT_EQ(shop.get("sales-2025-03-01"), "[]");
  // Days of the device that the restored day list does not hold are kept aside, unchanged, so they
  // never join the restored history.
  std::map<std::string, std::string> aside;
  for (const auto& [name, bytes] : shop.snapshot()) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
    if (name.find(".json.json.replaced-") != std::string::npos) aside[name.substr(0, name.find(".json.json"))] = bytes;
  }
  EXPECT_EQ(aside["sales-2025-03-04"], R"([{"id":"s1","number":"S-000001","time":"2025-03-04T10:00:00.000"}])");
  EXPECT_EQ(aside["sales-2020-01-01"], "[]");
  EXPECT_EQ(aside.size(), 2u);
  EXPECT_EQ(shop.get("products"), R"([{"id":"b"}])");
  // The numbers those days hold are not given out again.
  EXPECT_EQ(shop.get("counters"), R"({"sale":1})");
}

TEST(RestoreBackup, ARepeatedDocsKeyCountsWithItsLastObject) {
  SeededShop shop;
  shop.restore(R"({"format":"halvorn-varnel-backup","docs":{"products.json":[],"notes.json":1},)"
               R"("docs":{"settings.json":{"storeName":"Last"}}})");
  EXPECT_EQ(shop.get("settings"), R"({"storeName":"Last"})");
  // The first object's products are not restored: the device's catalogue, which the backup lacks,
  // is put aside.
  EXPECT_FALSE(shop.has("products"));
  int kept = 0;
  for (const auto& [name, bytes] : shop.snapshot())
    if (name.starts_with("products.json.json.replaced-")) {
      ++kept;
      EXPECT_EQ(bytes, R"([{"id":"p1","name":"Tea","price":150}])");
    }
  EXPECT_EQ(kept, 1);
}

// The restore writes each document to its prepared file as it reads it; a refusal found only
// further on removes them all, whatever refuses and wherever it stands.
TEST(RestoreBackup, ARefusalFoundAfterDocumentsWereWrittenLeavesTheFolderAsItWas) {
  const std::string good = R"("products.json":[{"id":"p2","name":"Cake","price":300}],"settings.json":{"storeName":"New"})";
  const std::string frame = R"({"format":"halvorn-varnel-backup","version":1,"docs":{)" + good;
  enum Kind { op, tooLarge, format };
  struct Case {
    const char* what;
    std::string text;
    Kind kind;
    std::string_view message = {};
  } cases[] = {
      {"a later key outside the rule", frame + R"(,"notes.json":1}})", op, kUnexpectedBackupFileText},
      {"a later document above the limit",
       frame + R"(,"held.json":[")" + std::string(kMaxDocumentBytes, 'h') + R"("]}})", tooLarge},
      {"the format after the documents", R"({"docs":{)" + good + R"(},"format":"other"})", op, kNotABackupText},
      {"a newer version after the documents", R"({"format":"halvorn-varnel-backup","docs":{)" + good + R"(},"version":2})",
       op, kNewerBackupText},
      {"text cut short", frame + R"(,"held.json":[)", op, kDamagedBackupText},
      {"a mismatched mark at the end", frame + R"(,"held.json":[}}})", op, kNotABackupText},
      {"a document the load refuses", frame + R"(,"held.json":[{"id":5}]}})", op, kUnreadableBackupText},
      {"a byte that is not UTF-8 at the end", frame + "}}\xFF", format},
      {"not UTF-8 after text that is not JSON", frame + "]]\xC3", format},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SeededShop shop;
    const auto before = shop.snapshot();
    // Read as a file is: its bytes, checked as UTF-8 on the way.
    const BackupSource bytes = sourceOf(c.text);
    try {
      restoreBackup(shop.store, bytes, shop.clock());
      ADD_FAILURE() << "accepted";
    } catch (const OpError& e) {
      EXPECT_EQ(c.kind, op);
      EXPECT_EQ(e.message(), c.message);
    } catch (const DocumentTooLarge&) {
      EXPECT_EQ(c.kind, tooLarge);
    } catch (const BackupFormatError&) {
      EXPECT_EQ(c.kind, format);
    }
    EXPECT_EQ(shop.snapshot(), before);
  }
}

TEST(RestoreBackup, AnUnreadableDocumentItReplacesIsKeptAside) {
  SeededShop shop;
  shop.put("customers", "[{");
  shop.store.loadAllData(shop.now);  // finds it unreadable
  shop.restore(backupWithDocs(R"({"customers.json":[]})"));
  EXPECT_EQ(shop.get("customers"), "[]");
  int kept = 0;
  for (const auto& [name, bytes] : shop.snapshot())
    if (name.starts_with("customers.json.json" + DataFolder::keptAsideSuffix())) {
      ++kept;
      EXPECT_EQ(bytes, "[{");
    }
  EXPECT_EQ(kept, 1);
}

TEST(RestoreBackup, DeviceDataTheBackupLeavesInPlaceThatCannotBeReadIsKeptAside) {
  // The reload after a restore reads what the backup leaves of this device: an unreadable document
  // is kept aside (nothing lost) rather than refusing the restore.
  const std::string badHeld = R"([{"id":7}])";
  auto keptAside = [](SeededShop& shop, const std::string& file, const std::string& suffix) {
    for (const auto& [name, bytes] : shop.snapshot())
      if (name.starts_with(file + suffix)) return std::optional<std::string>(bytes);
    return std::optional<std::string>();
  };
  {
    // Held sales the backup lacks go aside with everything else it lacks, readable or not.
    SeededShop shop;
    shop.put("held", badHeld);
    shop.restore(backupWithDocs(R"({"settings.json":{}})"));
    EXPECT_EQ(shop.get("settings"), "{}");
    EXPECT_EQ(keptAside(shop, "held.json.json", ".replaced-"), badHeld);
    EXPECT_FALSE(testing::fileExists(shop.file("held")));
    EXPECT_NO_THROW(shop.store.loadAllData(shop.now));
  }
  {
    SeededShop shop;
    shop.put("held", badHeld);
    shop.restore(backupWithDocs(R"({"settings.json":{},"held.json":[]})"));
    EXPECT_EQ(shop.get("held"), "[]");
  }
  {
    // Counters above their size limit, which the reload would refuse: the counters stay when the
    // backup has none, so these are kept aside.
    SeededShop shop;
    const std::string big = "{\"sale\":7" + std::string(kMaxDocumentBytes, ' ') + "}";
    shop.put("counters", big);
    shop.restore(backupWithDocs(R"({"settings.json":{},"days.json":["2025-03-04"]})"));
    EXPECT_TRUE(keptAside(shop, "counters.json.json", DataFolder::keptAsideSuffix()) == big);
    EXPECT_FALSE(shop.has("counters"));
    EXPECT_EQ(shop.store.loadAllData(shop.now).counters.at("sale"), 1);
  }
  for (const auto way : testing::UnreadableFile::ways()) {
    // Held sales whose file is there but cannot be read: kept aside where it can be moved; where
    // another program holds it so that it cannot even be moved, the restore is refused whole.
    SCOPED_TRACE(testing::UnreadableFile::nameOf(way));
    SeededShop shop;
    const std::string held = R"([{"id":"h1","lines":[]}])";
    shop.put("held", held);
    const auto before = shop.snapshot();
    testing::UnreadableFile unreadable(shop.file("held"), way);
    if (way == testing::UnreadableFile::Way::heldWithoutSharing) {
      EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{}})")), StorageError);
      unreadable.release();
      EXPECT_EQ(shop.snapshot(), before);
      continue;
    }
    shop.restore(backupWithDocs(R"({"settings.json":{}})"));
    EXPECT_FALSE(fs::exists(shop.file("held")));
    EXPECT_NO_THROW(shop.store.loadAllData(shop.now));
  }
  {
    // A recent day that the restored day list names but the backup does not hold.
    SeededShop shop;
    shop.put("sales-2025-03-02", "[5]");
    shop.restore(backupWithDocs(R"({"days.json":["2025-03-02"]})"));
    EXPECT_EQ(keptAside(shop, "sales-2025-03-02.json.json", DataFolder::keptAsideSuffix()), "[5]");
    EXPECT_NO_THROW(shop.store.loadAllData(shop.now));
  }
}

TEST(RestoreBackup, AWriteThatFailsBeforeTheRenamesLeavesTheFolderAsItWas) {
  SeededShop shop;
  // A folder where the products' temporary file would go makes its write fail.
  fs::create_directory(shop.file("products") + ".tmp");
  const auto before = shop.snapshot();
  EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{"storeName":"New"},"products.json":[]})")),
               StorageError);
  EXPECT_EQ(shop.snapshot(), before);
  EXPECT_FALSE(shop.store.loadedDays().empty());
}

TEST(RestoreBackup, ARenameThatFailsAfterOthersReportsAnIncompleteCommit) {
  SeededShop shop;
  // A non-empty folder in the place of the products' file cannot be replaced by a file.
  fs::remove(shop.file("products"));
  fs::create_directory(shop.file("products"));
  testing::writeFileBytes(shop.file("products") + "/x", "x");
  EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{"storeName":"New"},"products.json":[],"held.json":[5]})")),
               OpError);  // the held sales are refused first
  EXPECT_THROW(shop.restore(backupWithDocs(R"({"settings.json":{"storeName":"New"},"products.json":[],"customers.json":[]})")),
               CommitIncomplete);
  EXPECT_EQ(shop.get("settings"), R"({"storeName":"New"})");
  EXPECT_FALSE(shop.has("customers")) << "its file was not put in place";
  // The record of the restore and the files not yet in place stay: the next start finishes it.
  EXPECT_TRUE(fs::exists(shop.file("customers") + ".tmp"));
  auto locator = [&] { return std::optional<std::string>(shop.dir.path()); };
  EXPECT_THROW(DataStore(DataFolder::createDataFolder(locator)).loadAllData(shop.now), StorageError)
      << "the restore cannot be finished while the products' file is blocked";
  fs::remove_all(shop.file("products"));
  DataStore(DataFolder::createDataFolder(locator)).loadAllData(shop.now);
  EXPECT_EQ(shop.get("products"), "[]");
  EXPECT_EQ(shop.get("customers"), "[]");
  for (const auto& [name, _] : shop.snapshot()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  EXPECT_FALSE(fs::exists(shop.dataDir() + "/" + DataFolder::intentRecordFileName()));
}

// Backups edited by hand: the documents are found in the text whatever its layout, escapes and
// nesting, and each is written in compact form.
TEST(RestoreBackup, HandEditedBackupsAreReadAsJsonReadsThem) {
  struct Case {
    const char* what;
    std::string text;
    std::map<std::string, std::string> written;  // document (without extension) -> its file
  } cases[] = {
      {"blanks everywhere",
       " \n{ \"format\" :\t\"halvorn-varnel-backup\" ,\r\n \"docs\" : { \"settings.json\" : { \"storeName\" : \"A  B\" } ,"
       " \"products.json\" : [ ] } }\n ",
       {{"settings", R"({"storeName":"A  B"})"}, {"products", "[]"}}},
      {"escaped keys",
       R"({"form\u0061t":"halvorn\u002dvarnel-backup","do\u0063s":{"settings\u002ejson":{"storeName":"E"}}})",
       {{"settings", R"({"storeName":"E"})"}}},
      {"texts that look like structure",
       backupWithDocs(R"({"settings.json":{"storeName":"}{][,:\"","note":"\\","x":{"y":[{"z":"\\\"}"}]}},)"
                      R"("products.json":[{"name":"a\"b]}","tags":[[],{}]}]})"),
       {{"settings", R"({"storeName":"}{][,:\"","note":"\\","x":{"y":[{"z":"\\\"}"}]}})"},
        {"products", R"([{"name":"a\"b]}","tags":[[],{}]}])"}}},
      {"bare values",
       backupWithDocs(R"({"counters.json":5,"customers.json":"text","suppliers.json":true,"shifts.json":-1.5e2})"),
       {{"counters", "5"}, {"customers", "\"text\""}, {"suppliers", "true"}, {"shifts", "-1.5e2"}}},
      {"a repeated docs key, the first one not an object",
       R"({"docs":[1,2],"format":"halvorn-varnel-backup","docs":{"settings.json":{}}})",
       {{"settings", "{}"}}},
      {"a document nested as deep as the reader takes",
       backupWithDocs(R"({"counters.json":)" + std::string(256, '[') + std::string(256, ']') + "}"),
       {{"counters", std::string(256, '[') + std::string(256, ']')}}},
  };
  for (const auto& c : cases) {
    // An empty folder: no number given out there raises the counters these write.
    Shop shop;
    shop.restore(c.text);
    for (const auto& [name, bytes] : c.written) EXPECT_EQ(shop.get(name), bytes) << c.what << " " << name;
  }
}

TEST(RestoreBackup, TextThatIsNotJsonAnywhereIsNotABackup) {
  const std::string settings = R"("settings.json":{"storeName":"New"})";
  for (const std::string& docs : std::vector<std::string>{
           R"({"settings.json":[1 2]})",       // blanks are not commas
           R"({"settings.json":{"a":1}"products.json":[]})",
           R"({"settings.json":{},})",
           R"({"settings.json":tru})",
           R"({"settings.json":01})",
           R"({"settings.json":1.})",
           R"({"settings.json":[1,]})",
           R"({"settings.json":{"a":1]})",
           R"({"settings.json":{"a"}})",
           R"({"settings.json":1e400})",
           R"({settings.json:{}})",
           R"({"settings.json"{}})",
           "{\"settings.json\":\"\x01\"}",
           "{\"settings\x01.json\":{}}",
           R"({"\ud800.json":{}})",
           R"({"settings.json":"\q"})",
           // After a refused name the rest of the text must still be JSON.
           R"({"notes.json":1,"products.json":[}])",
           "{" + settings + ",\"counters.json\":" + std::string(257, '[') + std::string(257, ']') + "}",
       })
    expectRefused(backupWithDocs(docs), kNotABackupText);
  for (const std::string& text : std::vector<std::string>{
           backupWithDocs("{" + settings + "}") + ",",
           backupWithDocs("{" + settings + "}") + "}",
           R"({"format":"halvorn-varnel-backup",,"docs":{}})",
           R"({"format":"halvorn-varnel-backup" "docs":{}})",
           R"({"format":"halvorn-varnel-backup","docs":{},"extra":[1 2]})",
           R"({"format":"halvorn-varnel-backup","version":1e400,"docs":{}})",
           R"({"format":"halvorn-varnel-backup","version":,"docs":{}})",
           "{",
           " ",
       })
    expectRefused(text, kNotABackupText);
}

// A backup of this app that ends early (a copy cut short) is refused as damaged, at whatever byte
// it ends; one that ends before it could be told from any other file is not a backup.
TEST(RestoreBackup, ABackupCutShortIsDamaged) {
  SeededShop source;
  source.put("customers", R"([{"id":"c1","name":"Ana \"Lima\"","phone":"+49 30"}])");
  const std::string whole = source.backup();
  const size_t startLength = std::string(R"({"format":"halvorn-varnel-backup")").size();
  SeededShop shop;
  const auto before = shop.snapshot();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string_view expected = cut < startLength ? kNotABackupText : kDamagedBackupText;
    try {
      shop.restore(std::string_view(whole).substr(0, cut));
      ADD_FAILURE() << "accepted at " << cut;
    } catch (const OpError& e) {
      EXPECT_EQ(e.message(), expected) << "cut at " << cut;
    }
    if (HasFailure()) return;  // one cut says enough
  }
  EXPECT_EQ(shop.snapshot(), before);
  for (const std::string& text : std::vector<std::string>{
           R"({"format":"halvorn-varnel-backup","docs":{})",
           backupWithDocs(R"({"settings.json":"open})"),
       })
    expectRefused(text, kDamagedBackupText);
  // Damage that is not a missing end keeps the general refusal.
  expectRefused(backupWithDocs(R"({"settings.json":{"a":1]})"), kNotABackupText);
}

TEST(RestoreBackup, APeriodDocumentLargerThanAFixedOneIsRestored) {
  // A busy month of stock moves may pass the fixed documents' limit: the app writes and backs it
  // up, so a restore takes it too.
  const std::string move = R"({"productId":"p1","delta":-1.0,"reason":"sale","time":"2025-03-04T09:30:00.000"},)";
  std::string moves = "[";
  while (moves.size() < kMaxDocumentBytes + 1000) moves += move;
  moves.back() = ']';
  SeededShop shop;
  shop.restore(backupWithDocs(R"({"moves-2025-03.json":)" + moves + "}"));
  EXPECT_EQ(shop.get("moves-2025-03"), moves);
  EXPECT_THROW(shop.restore(backupWithDocs(R"({"products.json":[")" + std::string(kMaxDocumentBytes, 'x') + "\"]}")),
               DocumentTooLarge);
}

// ---- Writing the backup to a file ------------------------------------------------------------

TEST(SaveBackupFile, WritesTheBackupTextAndNothingElse) {
  Shop shop;
  shop.put("settings", kSettings);
  shop.put("products", "[ {\"name\" : \"Tea\"} ]");
  TempDir out;
  const std::string file = out.path() + "/varnel-backup.json";
  saveBackupFile(shop.store, file, shop.clock());
  EXPECT_EQ(testing::readFileBytes(file), shop.backup());
  // Written again over the old file, and in parts: a text larger than one part comes out whole.
  shop.put("customers", "[\"" + std::string(kBackupChunkBytes + 10, 'c') + "\"]");
  saveBackupFile(shop.store, file, shop.clock());
  EXPECT_EQ(testing::readFileBytes(file), shop.backup());
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

TEST(SaveBackupFile, AFailedBackupLeavesTheFileAsItWasAndNoTemporaryFile) {
  Shop shop;
  shop.put("settings", kSettings);
  shop.put("customers", "[\"" + std::string(kBackupChunkBytes + 10, 'c') + "\"]");
  TempDir out;
  const std::string file = out.path() + "/varnel-backup.json";
  testing::writeFileBytes(file, "earlier");
  // Refused for a document that is not JSON.
  shop.put("held", "[1,");
  EXPECT_THROW(saveBackupFile(shop.store, file, shop.clock()), BackupFormatError);
  EXPECT_EQ(testing::readFileBytes(file), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
  EXPECT_THROW(saveBackupFile(shop.store, out.path() + "/missing/b.json", shop.clock()), StorageError);
}

// A backup saved under a name in any script (the user's folder, the name typed in the dialog) is
// written under that name and read back from it.
TEST(SaveBackupFile, ANameInAnyScriptIsWrittenAndReadBack) {
  Shop shop;
  shop.put("settings", kSettings);
  for (const char* name : {"Jos\xC3\xA9/copie \xC3\xA9t\xC3\xA9.json", "\xE6\x9D\xB1\xE4\xBA\xAC/\xE6\x8E\xA7\xE3\x81\x88.json"}) {
    TempDir out;
    const std::string file = out.path() + "/" + name;
    fs::create_directories(testing::u8path(file).parent_path());
    saveBackupFile(shop.store, file, shop.clock());
    saveBackupFile(shop.store, file, shop.clock());  // over the first
    EXPECT_EQ(testing::readFileBytes(file), shop.backup()) << name;
    EXPECT_TRUE(testing::fileExists(file)) << name;
  }
}

// Prepared documents reach the disk before the first of them replaces its document: a power cut at
// any moment of a commit leaves each document old or new, never empty or cut short.
TEST(DataFolderTwoPhase, ACommitFlushesEveryDocumentBeforeTheFirstRename) {
  auto files = std::make_shared<testing::MemoryFileOps>();
  DataFolder folder = DataFolder::createDataFolder([] { return std::optional<std::string>("/shop"); }, files);
  folder.writeDocumentText("settings.json", "{}");
  folder.writeDocumentText("products.json", "[]");
  const std::map<std::string, std::string> olds = {{"/shop/varnel/settings.json.json", "{}"},
                                                   {"/shop/varnel/products.json.json", "[]"}};
  const std::map<std::string, std::string> news = {{"/shop/varnel/settings.json.json", R"({"a":1})"},
                                                   {"/shop/varnel/products.json.json", "[1]"}};
  bool checking = false;
  files->onStep = [&](const std::vector<testing::FolderImage>& images) {
    if (!checking) return;
    for (const auto& image : images)
      for (const auto& [path, old] : olds) {
        auto it = image.find(path);
        ASSERT_NE(it, image.end()) << path;
        EXPECT_TRUE(it->second == old || it->second == news.at(path)) << path << ": " << it->second;
      }
  };
  checking = true;
  folder.prepareDocumentText("settings.json", R"({"a":1})");
  folder.prepareDocumentText("products.json", "[1]");
  folder.commitPrepared({"settings.json", "products.json"});
  checking = false;
  EXPECT_EQ(files->visible().at("/shop/varnel/products.json.json"), "[1]");

  // A flush that fails replaces nothing and leaves no temporary file.
  folder.prepareDocumentText("settings.json", R"({"b":2})");
  folder.prepareDocumentText("products.json", "[2]");
  files->faultAt(files->steps() + 2, testing::MemoryFileOps::Fault::fail);
  EXPECT_THROW(folder.commitPrepared({"settings.json", "products.json"}), StorageError);
  files->faultAt(0, testing::MemoryFileOps::Fault::none);
  const auto visible = files->visible();
  EXPECT_EQ(visible.at("/shop/varnel/settings.json.json"), R"({"a":1})");
  for (const auto& [path, _] : visible) EXPECT_FALSE(path.ends_with(".tmp")) << path;
}

TEST(DecodeBackupBytes, TheTextIsTheBytesThemselves) {
  const std::string bytes = "{\"a\":\"é\"}";
  EXPECT_EQ(backupTextOf(bytes).data(), bytes.data());
  EXPECT_THROW(backupTextOf("a\x80"), BackupFormatError);
}

TEST(DataFolderTwoPhase, NothingReplacesAFileBeforeTheCommit) {
  Shop shop;
  shop.put("settings", "{}");
  DataFolder& folder = shop.store.folder();
  folder.prepareDocumentText("settings.json", R"({"a":1})");
  folder.prepareDocumentText("products.json", "[]");
  EXPECT_EQ(shop.get("settings"), "{}");
  EXPECT_FALSE(shop.has("products"));
  EXPECT_EQ(testing::readFileBytes(shop.file("settings") + ".tmp"), R"({"a":1})");
  folder.commitPrepared({"settings.json", "products.json"});
  EXPECT_EQ(shop.get("settings"), R"({"a":1})");
  EXPECT_EQ(shop.get("products"), "[]");

  folder.prepareDocumentText("settings.json", "{}");
  folder.discardPrepared({"settings.json", "never-prepared.json", "Bad Name"});
  EXPECT_FALSE(fs::exists(shop.file("settings") + ".tmp"));
  EXPECT_EQ(shop.get("settings"), R"({"a":1})");

  EXPECT_THROW(folder.prepareDocumentText("products.json", std::string(kMaxDocumentBytes + 1, ' ')),
               DocumentTooLarge);
  EXPECT_FALSE(fs::exists(shop.file("products") + ".tmp"));
}

// ---- Decoding the file ----------------------------------------------------------------------

TEST(DecodeBackupBytes, StrictUtf8) {
  EXPECT_EQ(decodeBackupBytes("{\"a\":\"é€😀\"}"), "{\"a\":\"é€😀\"}");
  EXPECT_EQ(decodeBackupBytes(""), "");
  struct Case {
    std::string bytes;
    size_t offset;
  } cases[] = {
      {"ab\xC3", 2},                // cut short
      {"\xC0\xAF", 0},              // overlong
      {"x\xE0\x80\x80", 1},         // overlong
      {"\xED\xA0\x80", 0},          // surrogate
      {"ok\xF4\x90\x80\x80", 2},    // above U+10FFFF
      {"\xFF\xFE{}", 0},            // a UTF-16 mark
      {"a\x80", 1},                 // lone continuation byte
      {"\xE2\x82" "a", 0},          // broken sequence
  };
  for (const auto& c : cases) {
    try {
      decodeBackupBytes(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const BackupFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("at byte " + std::to_string(c.offset) + ")"), std::string::npos)
          << e.what();
    }
  }
}

// ---- Back up, restore, read back the same --------------------------------------------------

// A shop of random records written through the store's savers, over days in several months and
// years; the same seed gives the same shop.
struct GeneratedShop {
  std::vector<std::string> monthKeys;
  std::vector<int> years;
};

GeneratedShop generateShop(DataStore& store, uint64_t seed, LocalTime now) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  auto text = [&](const char* base) {
    static const char* extras[] = {"", " é", " \"q\"", " 漢字", "\\", " \t"};
    return std::string(base) + std::to_string(pick(1000)) + extras[pick(6)];
  };
  ShopData data;
  data.settings.storeName = text("Shop ");
  data.settings.currency = Currency{"EUR", "€", pick(4), pick(2) == 0};
  data.settings.defaultTaxRate = pick(3) * 2.5;
  data.settings.setupDone = true;
  data.settings.language = "de";
  for (int i = 0; i < 20; ++i) {
    Product p(text("Product "), 10 + pick(5000));
    p.stock = pick(10000) / 8.0;
    if (pick(3) == 0) p.taxRate = pick(20) * 0.5;
    if (pick(4) == 0) p.lowStockAt = 2.0;
    p.active = pick(5) != 0;
    data.products.put(p);
  }
  for (int i = 0; i < 6; ++i) {
    Customer c(text("Customer "));
    c.balance = pick(3000) - 1000;
    data.customers.put(c);
  }
  for (int i = 0; i < 3; ++i) data.suppliers.put(Supplier(text("Supplier ")));

  GeneratedShop out;
  // Days from 16 months back to today, some sharing a month, one on a new year's eve.
  std::vector<LocalTime> days = {makeLocalTime(2023, 11, 3, 9),  makeLocalTime(2023, 12, 31, 18),
                                 makeLocalTime(2024, 1, 1, 10),  makeLocalTime(2024, 6, 15, 12),
                                 makeLocalTime(2024, 6, 16, 12), makeLocalTime(2024, 12, 1, 8),
                                 makeLocalTime(2025, 2, 28, 20), now - std::chrono::hours(3)};
  int64_t saleNo = 0;
  for (LocalTime day : days) {
    const int sales = 1 + pick(5);
    for (int s = 0; s < sales; ++s) {
      Sale sale = Sale::create();
      sale.number = "S-" + std::to_string(++saleNo);
      sale.time = day + std::chrono::minutes(s * 7) + std::chrono::microseconds(pick(1000000));
      sale.cashier = text("Cashier ");
      for (int l = 0, lines = 1 + pick(3); l < lines; ++l) {
        const auto& p = data.products.at(static_cast<size_t>(pick(20)));
        SaleLine line;
        line.productId = p->id;
        line.name = p->name;
        line.qty = pick(2) ? 1.0 + pick(3) : pick(3000) / 1000.0;
        line.unitPrice = p->price;
        line.gross = static_cast<int64_t>(line.qty * static_cast<double>(p->price));
        line.total = line.gross;
        line.taxRate = p->taxRate.value_or(0);
        sale.lines.push_back(line);
        StockMove move;
        move.productId = p->id;
        move.productName = p->name;
        move.delta = -line.qty;
        move.reason = MoveReason::sale;
        move.time = sale.time;
        move.ref = sale.number;
        data.moves.push_back(move);
      }
      sale.payments.push_back({kAllPayMethods[pick(5)], sale.total()});
      if (pick(3) == 0) {
        const auto& c = data.customers.at(static_cast<size_t>(pick(6)));
        sale.customerId = c->id;
        sale.customerName = c->name;
      }
      data.sales.push_back(sale);
      if (pick(4) == 0) {
        LedgerEntry entry;
        entry.id = newRecordId();
        entry.party = "customer";
        entry.partyId = sale.customerId.value_or("");
        entry.amount = pick(5000);
        entry.method = kAllPayMethods[pick(5)];
        entry.time = sale.time + std::chrono::minutes(1);
        entry.note = text("Note ");
        data.entries.push_back(entry);
      }
    }
    store.saveSalesDay(data, day);
    store.saveMovesMonth(data, day);
    store.saveEntriesYear(data, day);
    if (std::find(out.monthKeys.begin(), out.monthKeys.end(), monthKey(day)) == out.monthKeys.end())
      out.monthKeys.push_back(monthKey(day));
    if (std::find(out.years.begin(), out.years.end(), yearOf(day)) == out.years.end()) out.years.push_back(yearOf(day));

    Shift shift = Shift::create(text("Cashier "), day, pick(20000));
    shift.moves.push_back(CashMove{pick(2000) - 1000, text("Move "), day + std::chrono::minutes(5)});
    if (day != days.back()) {
      shift.closedAt = day + std::chrono::hours(8);
      shift.counted = pick(30000);
    }
    data.shifts.push_back(shift);
  }
  for (int h = 0; h < 2; ++h) {
    Cart cart = Cart::create(now - std::chrono::minutes(h));
    for (int l = 0; l < 2; ++l) {
      CartLine line;
      line.product = data.products.at(static_cast<size_t>(pick(20)));
      line.qty = 1 + pick(4);
      line.unitPrice = line.product->price;
      line.discount = pick(2) ? Discount::ofPercent(10) : Discount::none();
      cart.lines.push_back(line);
    }
    if (h == 0) cart.customer = data.customers.at(0);
    cart.note = text("Held ");
    data.held.push_back(std::move(cart));
  }
  data.counters["sale"] = saleNo;
  data.counters["refund"] = 0;
  store.saveSettings(data);
  store.saveProducts(data);
  store.saveCustomers(data);
  store.saveSuppliers(data);
  store.saveCounters(data);
  store.saveShifts(data);
  store.saveHeldSales(data);
  return out;
}

// Everything of the folder read through the store, every period included, as JSON texts.
std::vector<std::string> readEverything(DataStore& store, const GeneratedShop& shop, LocalTime now) {
  ShopData data = store.loadAllData(now);
  store.loadSalesInRange(data, makeLocalTime(2000, 1, 1), now);
  for (const auto& m : shop.monthKeys) store.loadMovesMonth(data, m);
  for (int y : shop.years) store.loadEntriesYear(data, y);
  std::vector<std::string> out;
  auto add = [&](const auto& record) {
    std::string s;
    record.appendJson(s);
    out.push_back(std::move(s));
  };
  add(data.settings);
  for (const auto& p : data.products) add(*p);
  for (const auto& c : data.customers) add(*c);
  for (const auto& s : data.suppliers) add(*s);
  for (const auto& s : data.sales) add(s);
  for (const auto& m : data.moves) add(m);
  for (const auto& e : data.entries) add(e);
  for (const auto& s : data.shifts) add(s);
  for (const auto& c : data.held) add(c);
  out.push_back(dumpJson(countersToJson(data.counters)));
  for (const auto& d : store.days()) out.push_back(d);
  return out;
}

TEST(BackupRoundTrip, AShopBackedUpAndRestoredIntoAnEmptyFolderReadsBackTheSame) {
  for (uint64_t seed : {1u, 2u, 3u, 20250305u}) {
    Shop source, target;
    const GeneratedShop generated = generateShop(source.store, seed, source.now);
    source.store.loadAllData(source.now);  // the day list a running app holds
    const std::string text = source.backup();

    target.restore(text);
    // Byte for byte: every document the app wrote is compact already.
    auto restored = target.snapshot();
    for (const auto& [name, bytes] : source.snapshot()) EXPECT_EQ(restored[name], bytes) << seed << " " << name;
    EXPECT_EQ(restored.size(), source.snapshot().size());

    DataStore sourceReader(DataFolder::createDataFolder([&] { return std::optional<std::string>(source.dir.path()); }));
    EXPECT_EQ(readEverything(target.store, generated, target.now), readEverything(sourceReader, generated, source.now))
        << seed;

    // And the restored folder backs up to the same text.
    DataStore again(DataFolder::createDataFolder([&] { return std::optional<std::string>(target.dir.path()); }));
    again.loadAllData(target.now);
    EXPECT_EQ(buildBackup(again, target.clock()), text) << seed;
  }
}

// A backup read in parts of a few bytes (a sequence of UTF-8, a number or a key cut between two
// parts) restores exactly as when it is read at once, and is refused at the same byte.
TEST(RestoreBackup, ReadPartAfterPartRestoresTheSameAsAtOnce) {
  Shop source;
  generateShop(source.store, 11, source.now);
  source.put("settings", kSettings);  // the currency's symbol is three bytes of UTF-8
  source.store.loadAllData(source.now);
  const std::string text = source.backup();
  Shop whole, parts;
  whole.restore(text);
  restoreBackup(parts.store, sourceOf(text, 0), parts.clock());
  EXPECT_EQ(parts.snapshot(), whole.snapshot());

  const std::string broken = text.substr(0, text.size() / 2) + "\xE2\x82" + text.substr(text.size() / 2);
  std::string atOnce, inParts;
  try {
    Shop shop;
    restoreBackup(shop.store, sourceOf(broken), shop.clock());
  } catch (const BackupFormatError& e) {
    atOnce = e.what();
  }
  Shop other;
  const auto before = other.snapshot();
  try {
    restoreBackup(other.store, sourceOf(broken, 0), other.clock());
  } catch (const BackupFormatError& e) {
    inParts = e.what();
  }
  EXPECT_NE(atOnce.find("at byte " + std::to_string(text.size() / 2) + ")"), std::string::npos) << atOnce;
  EXPECT_EQ(inParts, atOnce);
  EXPECT_EQ(other.snapshot(), before);
}

TEST(RestoreBackupFile, RestoresTheFileItIsGivenAndRefusesOneThatCannotBeRead) {
  Shop source;
  generateShop(source.store, 12, source.now);
  source.store.loadAllData(source.now);
  TempDir out;
  const std::string file = out.path() + "/backup.json";
  saveBackupFile(source.store, file, source.clock());
  Shop target;
  restoreBackupFile(target.store, file, target.clock());
  Shop fromText;
  fromText.restore(source.backup());
  EXPECT_EQ(target.snapshot(), fromText.snapshot());

  SeededShop shop;
  const auto before = shop.snapshot();
  EXPECT_THROW(restoreBackupFile(shop.store, out.path() + "/gone.json", shop.clock()), StorageError);
  EXPECT_EQ(shop.snapshot(), before);
}

}  // namespace
}  // namespace varnel
