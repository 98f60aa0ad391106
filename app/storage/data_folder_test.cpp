#include "storage/data_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/helper_process.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unreadable_file.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using varnel::testing::fileExists;
using varnel::testing::pathText;
using varnel::testing::readFileBytes;
using varnel::testing::TempDir;
using varnel::testing::writeFileBytes;

// The application-support folder sits two missing levels below a fresh temporary folder, as in a
// user profile that has never run the app.
class DataFolderTest : public ::testing::Test {
 protected:
  DataFolderTest()
      : support_(tmp_.path() + "/profile/support"),
        folder_(DataFolder::createDataFolder([this] {
          ++locatorCalls_;
          return std::optional<std::string>(support_);
        })) {}

  std::string dataDir() const { return support_ + "/varnel"; }
  std::string fileOf(const std::string& name) const { return dataDir() + "/" + name + ".json"; }
  // Puts raw bytes in place of a document's file, creating the data folder when needed.
  void putFile(const std::string& name, const std::string& bytes) {
    fs::create_directories(dataDir());
    writeFileBytes(fileOf(name), bytes);
  }
  std::vector<std::string> filesInDataDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dataDir())) names.push_back(pathText(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> keptAside(const std::string& name) const {
    std::vector<std::string> found;
    const std::string prefix = name + ".json" + DataFolder::keptAsideSuffix();
    for (const auto& f : filesInDataDir())
      if (f.rfind(prefix, 0) == 0) found.push_back(dataDir() + "/" + f);
    return found;
  }

  TempDir tmp_;
  std::string support_;
  int locatorCalls_ = 0;
  DataFolder folder_;
};

TEST_F(DataFolderTest, SavingADocumentWritesTheFileWithTheDoubledExtensionOnly) {
  folder_.writeDocumentText("settings.json", R"({"storeName":"Corner"})");

  EXPECT_EQ(folder_.documentFile("settings.json"), dataDir() + "/settings.json.json");
  EXPECT_EQ(readFileBytes(fileOf("settings.json")), R"({"storeName":"Corner"})");
  EXPECT_EQ(filesInDataDir(), std::vector<std::string>{"settings.json.json"});  // no .tmp, no settings.json
  EXPECT_EQ(folder_.readDocumentText("settings.json"), R"({"storeName":"Corner"})");
}

TEST_F(DataFolderTest, AFileWithTheSingleExtensionIsNotTheDocument) {
  fs::create_directories(dataDir());
  writeFileBytes(dataDir() + "/settings.json", R"({"storeName":"Wrong"})");
  EXPECT_EQ(folder_.readDocument("settings.json"), std::nullopt);
  EXPECT_EQ(folder_.readDocumentText("settings.json"), std::nullopt);
}

TEST_F(DataFolderTest, FirstSaveCreatesTheMissingParentsPrivateToTheUser) {
  ASSERT_FALSE(fileExists(tmp_.path() + "/profile"));
  folder_.writeDocumentText("counters.json", "{}");

  struct stat st {};
  ASSERT_EQ(::stat(dataDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
#ifndef _WIN32
  // On Windows the folder is private through the user profile's permissions, not mode bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
  EXPECT_TRUE(fileExists(fileOf("counters.json")));
}

TEST_F(DataFolderTest, TheDataDirectoryIsLocatedOnceAndKept) {
  EXPECT_EQ(folder_.dataDirectory(), dataDir());
  folder_.writeDocumentText("held.json", "[]");
  folder_.readDocument("held.json");
  EXPECT_EQ(locatorCalls_, 1);
}

TEST(DataFolderLocator, NoSupportFolderFailsWritesReadsAsAbsentAndCachesNothing) {
  TempDir tmp;
  std::optional<std::string> support;
  DataFolder folder = DataFolder::createDataFolder([&] { return support; });
  EXPECT_EQ(folder.name(), "varnel");

  EXPECT_THROW(folder.dataDirectory(), StorageError);
  EXPECT_THROW(folder.writeDocumentText("settings.json", "{}"), StorageError);
  EXPECT_EQ(folder.readDocument("settings.json"), std::nullopt);

  // The platform gives a folder later in the run: it is used then.
  support = tmp.path();
  folder.writeDocumentText("settings.json", "{}");
  EXPECT_EQ(readFileBytes(tmp.path() + "/varnel/settings.json.json"), "{}");
}

TEST(DataFolderLocator, AFileWhereTheFolderShouldBeIsAnError) {
  TempDir tmp;
  writeFileBytes(tmp.path() + "/varnel", "not a folder");
  DataFolder folder = DataFolder::createDataFolder([&] { return std::optional<std::string>(tmp.path()); });
  EXPECT_THROW(folder.dataDirectory(), StorageError);
  EXPECT_THROW(folder.writeDocumentText("settings.json", "{}"), StorageError);
  EXPECT_EQ(readFileBytes(tmp.path() + "/varnel"), "not a folder");
}

TEST_F(DataFolderTest, ALeftOverTmpIsOverwrittenByTheNextWrite) {
  // A crash between flushing the temporary file and renaming it leaves both files.
  putFile("settings.json", R"({"storeName":"Old"})");
  writeFileBytes(fileOf("settings.json") + ".tmp", std::string(5000, 'x'));
  EXPECT_EQ(folder_.readDocumentText("settings.json"), R"({"storeName":"Old"})");

  folder_.writeDocumentText("settings.json", R"({"storeName":"New"})");
  EXPECT_EQ(readFileBytes(fileOf("settings.json")), R"({"storeName":"New"})");
  EXPECT_FALSE(fileExists(fileOf("settings.json") + ".tmp"));
}

TEST_F(DataFolderTest, AFailedWriteLeavesTheOldFileAndTheNextWriteSucceeds) {
  putFile("products.json", R"([{"id":"a"}])");
  // A folder in the place of the temporary file makes the write fail (also when run as root).
  fs::create_directories(fileOf("products.json") + ".tmp");

  EXPECT_THROW(folder_.writeDocumentText("products.json", "[]"), StorageError);
  EXPECT_EQ(readFileBytes(fileOf("products.json")), R"([{"id":"a"}])");

  fs::remove(fileOf("products.json") + ".tmp");
  folder_.writeDocumentText("products.json", "[]");
  EXPECT_EQ(readFileBytes(fileOf("products.json")), "[]");
}

TEST_F(DataFolderTest, WriteSizeLimitCountsUtf8Bytes) {
  const std::string atLimit(kMaxDocumentBytes, 'a');
  folder_.writeDocumentText("products.json", atLimit);
  EXPECT_EQ(folder_.readDocumentText("products.json"), atLimit);

  struct Case {
    const char* label;
    std::string text;
  };
  std::string threeByteChars;
  threeByteChars.reserve(9'000'000);
  for (int i = 0; i < 3'000'000; ++i) threeByteChars += "\xE2\x82\xAC";  // the euro sign
  const std::vector<Case> refused = {
      {"one byte over", std::string(kMaxDocumentBytes + 1, 'a')},
      {"3,000,000 three-byte characters", std::move(threeByteChars)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    try {
      folder_.writeDocumentText("products.json", c.text);
      ADD_FAILURE() << "not refused";
    } catch (const DocumentTooLarge& e) {
      EXPECT_STREQ(e.what(), "document too large");
    }
    EXPECT_EQ(readFileBytes(fileOf("products.json")), atLimit);
    EXPECT_FALSE(fileExists(fileOf("products.json") + ".tmp"));
  }
}

TEST(DataFolderSizeLimit, ATooLargeDocumentIsRefusedBeforeAnythingIsCreated) {
  TempDir tmp;
  DataFolder folder = DataFolder::createDataFolder([&] { return std::optional<std::string>(tmp.path()); });
  EXPECT_THROW(folder.writeDocumentText("settings.json", std::string(kMaxDocumentBytes + 1, ' ')),
               DocumentTooLarge);
  EXPECT_FALSE(fileExists(tmp.path() + "/varnel"));
}

TEST_F(DataFolderTest, ReadSizeLimitIsExactly8MiB) {
  // Both files are a valid JSON string, so only the size decides.
  auto jsonString = [](size_t bytes) { return "\"" + std::string(bytes - 2, 'a') + "\""; };
  putFile("products.json", jsonString(kMaxDocumentBytes));
  putFile("customers.json", jsonString(kMaxDocumentBytes + 1));

  auto text = folder_.readDocumentText("products.json");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), kMaxDocumentBytes);
  EXPECT_TRUE(folder_.readDocument("products.json"));
  EXPECT_EQ(folder_.readDocumentText("customers.json"), std::nullopt);
  EXPECT_EQ(folder_.readDocument("customers.json"), std::nullopt);
}

TEST_F(DataFolderTest, DamagedDocumentsReadAsAbsent) {
  struct Case {
    const char* label;
    std::string bytes;
    bool textReadable;  // what readDocumentText gives; readDocument gives none for all of them
  };
  const std::vector<Case> cases = {
      {"cut short", "{", true},
      {"UTF-16 byte-order mark", "\xFF\xFE", false},
      {"empty", "", true},
      {"latin-1 text", "[\"caf\xE9\"]", false},
      {"trailing garbage", "[] x", true},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF{}", true},
      {"nested 257 deep", std::string(257, '[') + std::string(257, ']'), true},
      {"nested 100000 deep", std::string(100000, '['), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    putFile("held.json", c.bytes);
    EXPECT_EQ(folder_.readDocument("held.json"), std::nullopt);
    EXPECT_EQ(folder_.readDocumentText("held.json").has_value(), c.textReadable);
  }
}

TEST_F(DataFolderTest, NestingOf256IsRead) {
  putFile("held.json", std::string(256, '[') + std::string(256, ']'));
  EXPECT_TRUE(folder_.readDocument("held.json"));
}

TEST_F(DataFolderTest, AFolderInPlaceOfTheDocumentReadsAsAbsent) {
  fs::create_directories(fileOf("days.json"));
  EXPECT_EQ(folder_.readDocumentText("days.json"), std::nullopt);
}

TEST_F(DataFolderTest, DocumentNames) {
  const std::vector<std::string> refused = {
      "Settings.json", ".json", "a..b", "sales/x.json", std::string(65, 'a'), "", "-days.json",
      "_x", "days json", "caf\xC3\xA9.json", "days.json\n", "..", "a\\b"};
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    try {
      validateDocumentName(name);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr("name"));
      EXPECT_THAT(e.what(), HasSubstr(name));
    }
    EXPECT_THROW(folder_.writeDocumentText(name, "{}"), std::invalid_argument);
    EXPECT_THROW(folder_.documentFile(name), std::invalid_argument);
    EXPECT_EQ(folder_.readDocument(name), std::nullopt);
  }
  const std::vector<std::string> accepted = {"sales-2025-03-05.json", std::string(64, 'z'), "0",
                                             "a.b_c-d", "entries-2025.json"};
  for (const auto& name : accepted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(validateDocumentName(name), name);
  }
  folder_.writeDocumentText("sales-2025-03-05.json", "[]");
  EXPECT_TRUE(fileExists(dataDir() + "/sales-2025-03-05.json.json"));
}

TEST_F(DataFolderTest, WriteDocumentIsCompactAndKeepsKeyOrderAndNumberKinds) {
  Json value = Json::parse(R"({ "z" : 1, "a" : [ 2.5, 3.0, "x" ], "m" : { "k" : null } })");
  folder_.writeDocument("counters.json", value);
  EXPECT_EQ(readFileBytes(fileOf("counters.json")), R"({"z":1,"a":[2.5,3.0,"x"],"m":{"k":null}})");

  auto back = folder_.readDocument("counters.json");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);
  EXPECT_TRUE((*back)["z"].is_number_integer());
  EXPECT_TRUE((*back)["a"][1].is_number_float());
  EXPECT_EQ(back->begin().key(), "z");
}

// ---- Unreadable documents are kept aside before they are replaced ------------------------

TEST_F(DataFolderTest, AnUnreadableDocumentIsKeptAsideBeforeTheFirstWriteOverIt) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"not JSON", R"([{"id":"a")"},
      {"not UTF-8", "\xFF\xFE[]"},
      {"too deep", std::string(300, '[') + std::string(300, ']')},
      {"byte-order mark", "\xEF\xBB\xBF[]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir tmp;
    DataFolder folder = DataFolder::createDataFolder([&] { return std::optional<std::string>(tmp.path()); });
    const std::string file = tmp.path() + "/varnel/products.json.json";
    fs::create_directories(tmp.path() + "/varnel");
    writeFileBytes(file, c.bytes);

    EXPECT_EQ(folder.readDocument("products.json"), std::nullopt);
    folder.writeDocumentText("products.json", "[]");
    folder.writeDocumentText("products.json", "[{}]");  // the second write keeps nothing more

    EXPECT_EQ(readFileBytes(file), "[{}]");
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(tmp.path() + "/varnel")) {
      const std::string name = pathText(entry.path().filename());
      if (name.rfind("products.json.json" + DataFolder::keptAsideSuffix(), 0) == 0)
        aside.push_back(pathText(entry.path()));
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFileBytes(aside[0]), c.bytes);
  }
}

// A file that is there but cannot be read (another program holds it, a folder stands in its
// place) or that is above its limit may hold records the app has never seen: no write replaces
// it, not even keeping it aside, until a read of it succeeds. Only a file that is not there reads
// as absent and may be written.
TEST_F(DataFolderTest, AFileThatCannotBeReadIsNotWrittenOverUntilItReads) {
  const std::string stored = R"([{"id":"a"}])";
  struct Case {
    std::string label;
    std::function<std::unique_ptr<testing::UnreadableFile>(const std::string& file)> spoil;
    FileOps::Read outcome;
  };
  std::vector<Case> cases;
  for (const auto way : testing::UnreadableFile::ways())
    cases.push_back({testing::UnreadableFile::nameOf(way),
                     [way](const std::string& file) { return std::make_unique<testing::UnreadableFile>(file, way); },
                     FileOps::Read::unreadable});
  cases.push_back({"above its limit",
                   [](const std::string& file) {
                     writeFileBytes(file, "[" + std::string(kMaxDocumentBytes, ' ') + "]");
                     return nullptr;
                   },
                   FileOps::Read::tooLarge});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dataDir());
    putFile("products.json", stored);
    auto spoilt = c.spoil(fileOf("products.json"));
    std::vector<char> buffer;
    FileOps::Read outcome = FileOps::Read::ok;
    EXPECT_EQ(folder_.readDocumentInto("products.json", buffer, &outcome), std::nullopt);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_TRUE(folder_.cannotRead("products.json"));
    EXPECT_THROW(folder_.writeDocumentText("products.json", "[]"), StorageError);
    EXPECT_TRUE(keptAside("products.json").empty());
    // It reads again (the other program let go; the file was made small again): writes go on.
    if (spoilt) spoilt->release();
    else writeFileBytes(fileOf("products.json"), stored);
    EXPECT_EQ(folder_.readDocumentText("products.json"), stored);
    EXPECT_FALSE(folder_.cannotRead("products.json"));
    folder_.writeDocumentText("products.json", "[]");
    EXPECT_EQ(readFileBytes(fileOf("products.json")), "[]");
  }
  // A file that is not there is simply absent.
  std::vector<char> buffer;
  FileOps::Read outcome = FileOps::Read::ok;
  EXPECT_EQ(folder_.readDocumentInto("customers.json", buffer, &outcome), std::nullopt);
  EXPECT_EQ(outcome, FileOps::Read::absent);
  EXPECT_NO_THROW(folder_.writeDocumentText("customers.json", "[]"));
}

TEST_F(DataFolderTest, ReadableEmptyAndAbsentDocumentsAreNotKeptAside) {
  putFile("settings.json", "{}");
  putFile("held.json", "");
  folder_.readDocument("settings.json");
  folder_.readDocument("held.json");
  folder_.readDocument("customers.json");

  folder_.writeDocumentText("settings.json", R"({"a":1})");
  folder_.writeDocumentText("held.json", "[]");
  folder_.writeDocumentText("customers.json", "[]");
  EXPECT_EQ(filesInDataDir(),
            (std::vector<std::string>{"customers.json.json", "held.json.json", "settings.json.json"}));
}

TEST_F(DataFolderTest, KeptAsideFilesAreNeverReadAsTheDocument) {
  putFile("settings.json", "{");
  folder_.readDocument("settings.json");
  folder_.writeDocumentText("settings.json", R"({"storeName":"B"})");
  ASSERT_EQ(keptAside("settings.json").size(), 1u);
  EXPECT_EQ(folder_.readDocumentText("settings.json"), R"({"storeName":"B"})");
}

TEST_F(DataFolderTest, AFailedWriteKeepsTheUnreadableFileInPlaceUntilAWriteSucceeds) {
  putFile("shifts.json", "[{");
  EXPECT_EQ(folder_.readDocument("shifts.json"), std::nullopt);
  fs::create_directories(fileOf("shifts.json") + ".tmp");

  EXPECT_THROW(folder_.writeDocumentText("shifts.json", "[]"), StorageError);
  EXPECT_EQ(readFileBytes(fileOf("shifts.json")), "[{");
  EXPECT_TRUE(keptAside("shifts.json").empty());

  fs::remove(fileOf("shifts.json") + ".tmp");
  folder_.writeDocumentText("shifts.json", "[]");
  auto aside = keptAside("shifts.json");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFileBytes(aside[0]), "[{");
}

TEST_F(DataFolderTest, TwoDocumentsKeptAsideInTheSameSecondGetDistinctNames) {
  for (const char* content : {"{1", "{2"}) {
    putFile("settings.json", content);
    folder_.readDocument("settings.json");
    folder_.writeDocumentText("settings.json", "{}");
  }
  auto aside = keptAside("settings.json");
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {readFileBytes(aside[0]), readFileBytes(aside[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"{1", "{2"}));
}

// The support folder lies in the user's profile, whose name may be in any script: "José" has a
// character of Windows' code page 1252, "東京" needs code page 932, and the last name is in no code
// page at all. The folders, the documents and the lock keep their names exactly, whatever code page
// the system reads narrow text in.
TEST(DataFolderNames, AFolderNamedInAnyScriptHoldsTheDocuments) {
  const char* names[] = {"Jos\xC3\xA9", "\xE6\x9D\xB1\xE4\xBA\xAC", "Zo\xC3\xAB \xCE\xA9 \xF0\x9F\x8C\xB5"};
  for (const char* name : names) {
    TempDir tmp;
    const std::string support = tmp.path() + "/" + name + "/AppData";
    DataFolder folder = DataFolder::createDataFolder([&] { return std::optional<std::string>(support); });
    folder.writeDocumentText("settings.json", "{\"storeName\":\"x\"}");
    folder.writeDocumentText("settings.json", "{}");  // the second save replaces the first
    EXPECT_EQ(folder.readDocumentText("settings.json"), "{}") << name;
    EXPECT_THAT(folder.listDocuments(), ElementsAre("settings.json")) << name;
    // The name on disk is the user's, not its bytes read in another code page.
    EXPECT_THAT(systemFileOps()->listDirectory(tmp.path()), ElementsAre(name));
    EXPECT_EQ(readFileBytes(support + "/varnel/settings.json.json"), "{}") << name;
  }
}

// Another program (an antivirus, an indexer, a backup tool) may have a document or its temporary
// file open while the app saves it. Held without sharing for a moment, the save waits for it; held
// for good, the save fails with an error naming the document, which keeps what it held. A
// temporary file shared for reading, writing and deleting is no obstacle; a document shared so is
// replaced where the system renames with POSIX semantics (Windows 10 on NTFS) and otherwise fails
// like one held without sharing, never half.
TEST(DataFolderSharing, ASaveWhileAnotherProgramHasTheFileOpen) {
  enum Outcome { saves, fails, savesOrFails };
  struct Case {
    const char* what;
    const char* suffix;  // "" for the document, ".tmp" for its temporary file
    const char* share;
    const char* holdMs;  // -1: until the save is over
    Outcome outcome;
  };
#ifdef _WIN32
  constexpr Outcome kHeldForGood = fails;
  constexpr Outcome kSharedDocument = savesOrFails;
#else
  constexpr Outcome kHeldForGood = saves;  // POSIX has no share modes: an open file never stops a save
  constexpr Outcome kSharedDocument = saves;
#endif
  const Case cases[] = {
      {"the document, shared", "", "all", "-1", kSharedDocument},
      {"the temporary file, shared", ".tmp", "all", "-1", saves},
      {"the document, unshared for a moment", "", "none", "300", saves},
      {"the temporary file, unshared for a moment", ".tmp", "none", "300", saves},
      {"the document, unshared", "", "none", "-1", kHeldForGood},
      {"the temporary file, unshared", ".tmp", "none", "-1", kHeldForGood},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    DataFolder folder = DataFolder::createDataFolder([&] { return std::optional<std::string>(tmp.path()); });
    folder.writeDocumentText("products.json", "[1]");
    const std::string file = folder.documentFile("products.json");
    testing::HelperProcess holder({"hold", file + c.suffix, c.share, c.holdMs});
    ASSERT_EQ(holder.answer(), "held") << c.what;
    bool saved = false;
    try {
      folder.writeDocumentText("products.json", "[2]");
      saved = true;
    } catch (const StorageError& e) {
      EXPECT_THAT(e.what(), HasSubstr("products.json.json")) << c.what;
    }
    holder.end();
    if (c.outcome != savesOrFails) {
      EXPECT_EQ(saved, c.outcome == saves) << c.what;
    }
    EXPECT_EQ(folder.readDocumentText("products.json"), saved ? "[2]" : "[1]") << c.what;
    if (saved) {
      EXPECT_FALSE(fileExists(file + ".tmp")) << c.what;
    }
    // Once the other program has let go, the next save goes through.
    folder.writeDocumentText("products.json", "[3]");
    EXPECT_EQ(folder.readDocumentText("products.json"), "[3]") << c.what;
  }
}

}  // namespace
}  // namespace varnel
