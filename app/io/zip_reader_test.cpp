/*
 * Drives the reader through small archives made by ZipTestBuilder, some of them with fields that
 * contradict their data, and compares the resulting text or user-facing message exactly. Failures
 * split into two stages: constructing an XlsxArchive reads only the directory, so directory and
 * declared-size errors appear there, while encryption, damaged entries and real inflation show up
 * in readZipEntry. importMessage turns either outcome into a string, giving "(no error)" when
 * nothing is raised. Archives are built into named strings that stay alive beside the XlsxArchive,
 * because it keeps only a view of them. Limits are mostly tested in pairs, the last accepted value
 * and the first refused one.
 */
#include "io/import_test_util.h"
#include "io/zip_reader.h"

#include <gtest/gtest.h>

#include "io/import_error.h"
#include "io/zip_builder_test_util.h"

namespace varnel {
namespace {

using testing::ZipTestBuilder;
using testing::ZipTestEntry;

using testing::importMessage;

// Nothing is read from the entries, so a message here can only come from the directory stage. The
// named parameter is an lvalue, which selects the viewing constructor instead of the deleted one
// for temporaries.
std::string directoryMessage(const std::string& zip) {
  return importMessage([&] { XlsxArchive archive(zip); });
}

// Stores one real byte while the directory claims `size`, so the limits on declared sizes can be
// tested without building parts of 32 MiB.
ZipTestEntry declared(std::string name, uint32_t size) {
  ZipTestEntry e;
  e.name = std::move(name);
  e.data = "x";
  e.method = 0;
  e.declaredSize = size;
  return e;
}

TEST(NormalisePartPath, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In "a/b/../../.." the first two ".." remove b and a, and the third finds nothing left to
  // remove, so the result is empty.
  const Case cases[] = {
      {"/xl//./worksheets/../worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"///a", "a"},
      {"../../a/b", "a/b"},
      {"a/b/../../..", ""},
      {"xl\\worksheets\\sheet1.xml", "xl\\worksheets\\sheet1.xml"},
      {"a/./b/", "a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisePartPath(c.in), c.out) << c.in;
}

TEST(CappedInflateSink, RefusesToPassTheCapWithoutWriting) {
  CappedInflateSink sink(8);
  sink.writeBlock("abcdef");
  // 6 + 3 passes the cap of 8, so the whole block is refused; no part of it is written to fill the
  // two free bytes.
  EXPECT_THROW(sink.writeBlock("xyz"), InflateLimitError);
  EXPECT_EQ(sink.size(), 6u);
  sink.writeByte('g');
  // Position 9 leaves only the last character, "9", which brings the output to exactly the cap.
  sink.writeRemaining("0123456789", 9);
  EXPECT_EQ(sink.size(), 8u);
  EXPECT_THROW(sink.writeByte('h'), InflateLimitError);
  EXPECT_THROW(sink.copyMatch(1, 1), InflateLimitError);
  EXPECT_EQ(sink.view(0), "abcdefg9");
  EXPECT_EQ(sink.view(-3), "fg9");
  // With 8 bytes written, -5 means position 3, so the view covers positions 1 and 2. An end before
  // the start, as in the next check, gives an empty view.
  EXPECT_EQ(sink.view(1, -5), "bc");
  EXPECT_EQ(sink.view(5, 2), "");
  EXPECT_EQ(sink.take(), "abcdefg9");
}

TEST(CappedInflateSink, OverlappingMatchRepeatsWhatWasJustWritten) {
  CappedInflateSink sink;
  sink.writeBlock("ab");
  // Only two bytes exist to copy from, so the match must reread its own output: "ab" grows by
  // seven bytes to nine.
  sink.copyMatch(7, 2);
  EXPECT_EQ(sink.view(0), "ababababa");
  sink.copyMatch(3, 1);
  EXPECT_EQ(sink.view(-4), "aaaa");
  sink.copyMatch(2, 9);
  EXPECT_EQ(sink.view(-2), "ba");  // two bytes from 9 back in "ababababaaaa"
  EXPECT_THROW(sink.copyMatch(1, 100), std::out_of_range);
  EXPECT_THROW(sink.copyMatch(1, 0), std::out_of_range);
}

TEST(XlsxArchive, ReadsStoredAndDeflatedPartsByNormalisedName) {
  const std::string big(100'000, 'q');
  const std::string zip = ZipTestBuilder()
                              .add("/xl//./worksheets/../worksheets/sheet1.xml", "<sheet/>", 0)
                              .add("xl/sharedStrings.xml", big, 8)
                              .add("xl\\styles.xml", "<styles/>", 0)
                              .build();
  XlsxArchive archive(zip);
  EXPECT_EQ(archive.entries().size(), 3u);
  EXPECT_EQ(archive.readZipEntry("xl/worksheets/sheet1.xml"), "<sheet/>");
  EXPECT_EQ(archive.readZipEntry("xl/sharedStrings.xml"), big);
  // The count is of inflated bytes: 8 for "<sheet/>" plus 100,000 for the compressed part.
  EXPECT_EQ(archive.expanded(), 8u + big.size());
  // A backslash is part of the name, not a folder separator.
  EXPECT_FALSE(archive.readZipEntry("xl/styles.xml"));
  EXPECT_EQ(importMessage([&] { archive.requirePart("xl/styles.xml"); }),
            "The XLSX file is missing xl/styles.xml.");
  EXPECT_EQ(archive.readZipEntry("xl\\styles.xml"), "<styles/>");
}

TEST(XlsxArchive, ALaterEntryOfTheSameNameWins) {
  // Both names normalise to "a.xml", so they compete for one key in the directory map.
  const std::string zip = ZipTestBuilder().add("a.xml", "first").add("/a.xml", "second").build();
  XlsxArchive archive(zip);
  EXPECT_EQ(archive.readZipEntry("a.xml"), "second");
}

TEST(XlsxArchive, EndRecordSearch) {
  const ZipTestBuilder builder = [] {
    ZipTestBuilder b;
    b.add("a.xml", "A");
    return b;
  }();
  // The longest comment the format allows: 65,535 bytes plus the 22-byte end record make exactly
  // the 65,557 bytes searched.
  const std::string withCommentZip = builder.build(std::string(65'535, 'c'));
  XlsxArchive withComment(withCommentZip);
  EXPECT_EQ(withComment.readZipEntry("a.xml"), "A");

  // One byte more after the end record and it lies outside the searched span.
  const std::string tooFar = builder.build(std::string(65'535, 'c')) + "!";
  EXPECT_EQ(importMessage([&] { XlsxArchive a(tooFar); }),
            "This XLSX file is not a valid ZIP-based workbook.");
  // These are too short to hold an end record, which takes 22 bytes: a bare signature is not
  // enough, and 21 bytes is one short.
  for (std::string shortFile : {std::string("PK"), std::string("PK\x05\x06", 4), std::string(21, 'P'), std::string()}) {
    EXPECT_EQ(importMessage([&] { XlsxArchive a(shortFile); }),
              "This XLSX file is not a valid ZIP-based workbook.");
  }
}

TEST(XlsxArchive, EntryCountLimit) {
  ZipTestBuilder builder;
  // The names must differ, since equal ones would collapse into one entry and the size check below
  // would not see 4096.
  for (int i = 0; i < 4096; ++i) builder.add("p" + std::to_string(i), "", 0);
  const std::string zip = builder.build();
  XlsxArchive ok(zip);
  EXPECT_EQ(ok.entries().size(), 4096u);

  // The count alone refuses the archive, before any directory record is looked at.
  const std::string tooMany = ZipTestBuilder().build({}, 4097);
  // The archive has no records, so reading on would have met a damaged directory; this message
  // shows that the count is checked first.
  EXPECT_EQ(importMessage([&] { XlsxArchive a(tooMany); }),
            "This XLSX workbook contains too many archive entries.");
}

TEST(XlsxArchive, DeclaredSizeLimits) {
  EXPECT_EQ(directoryMessage(ZipTestBuilder().add(declared("a", 33'554'432)).build()), "(no error)");
  EXPECT_EQ(directoryMessage(ZipTestBuilder().add(declared("a", 33'554'433)).build()),
            "An XLSX archive entry expands beyond the safe limit.");

  // Twice 33,554,432 is exactly 67,108,864, which is still allowed.
  EXPECT_EQ(directoryMessage(
                ZipTestBuilder().add(declared("a", 33'554'432)).add(declared("b", 33'554'432)).build()),
            "(no error)");
  // The third entry is tiny, so it passes the limit for one entry and only the sum, now one byte
  // over, can refuse it.
  EXPECT_EQ(directoryMessage(ZipTestBuilder()
                                 .add(declared("a", 33'554'432))
                                 .add(declared("b", 33'554'432))
                                 .add(declared("c", 1))
                                 .build()),
            "This XLSX workbook expands beyond the safe limit.");
}

TEST(XlsxArchive, InflationStopsAtTheCap) {
  // A bomb: declares one byte, inflates to a byte more than the cap.
  ZipTestEntry bomb;
  bomb.name = "xl/worksheets/sheet1.xml";
  bomb.data = std::string(33'554'433, '\0');
  // The false size gets the archive past the directory checks, leaving the inflation cap as the
  // only thing that can stop it.
  bomb.declaredSize = 1;
  const std::string zip = ZipTestBuilder().add(bomb).build();
  // Confirms that the data really was compressed, so the archive is small while its output is over
  // the cap.
  ASSERT_LT(zip.size(), 100'000u);
  XlsxArchive archive(zip);
  EXPECT_EQ(importMessage([&] { archive.readZipEntry("xl/worksheets/sheet1.xml"); }),
            "An XLSX archive entry expands beyond the safe limit.");

  // The copy still declares one byte, so this also shows that a part whose real size differs from
  // the declared one is accepted.
  ZipTestEntry full = bomb;
  full.data.resize(33'554'432);
  const std::string exactZip = ZipTestBuilder().add(full).build();
  XlsxArchive exact(exactZip);
  EXPECT_EQ(exact.readZipEntry(full.name)->size(), 33'554'432u);
}

TEST(XlsxArchive, BytesHandedOutAreCountedOverTheArchivesLife) {
  // Each part is below the limit for a single part, so only the running total can cause the
  // refusals below.
  const std::string zip = ZipTestBuilder()
                              .add("a", std::string(30'000'000, 'a'))
                              .add("b", std::string(30'000'000, 'b'))
                              .add("c", std::string(7'108'864, 'c'))
                              .build();
  XlsxArchive archive(zip);
  archive.readZipEntry("a");
  archive.readZipEntry("b");
  archive.readZipEntry("c");  // exactly 67,108,864 in all
  EXPECT_EQ(archive.expanded(), 67'108'864u);
  EXPECT_EQ(importMessage([&] { archive.readZipEntry("c"); }),
            "This XLSX file is too large to open safely.");

  // A part read twice counts twice.
  XlsxArchive again(zip);
  again.readZipEntry("a");
  again.readZipEntry("b");
  EXPECT_EQ(importMessage([&] { again.readZipEntry("a"); }), "This XLSX file is too large to open safely.");
}

TEST(XlsxArchive, EncryptedEntriesFailOnlyWhenRead) {
  ZipTestEntry secret;
  secret.name = "xl/secret.xml";
  secret.data = "hidden";
  // Bit 0 of the flags marks an encrypted entry. The directory stage merely keeps the flags, so
  // the other parts stay readable.
  secret.flags = 1;
  const std::string zip = ZipTestBuilder().add("xl/workbook.xml", "<workbook/>").add(secret).build();
  XlsxArchive archive(zip);
  EXPECT_EQ(archive.readZipEntry("xl/workbook.xml"), "<workbook/>");
  EXPECT_EQ(importMessage([&] { archive.readZipEntry("xl/secret.xml"); }),
            "Password-protected XLSX files are not supported.");
}

TEST(XlsxArchive, DamagedEntries) {
  struct Case {
    const char* what;
    ZipTestEntry entry;
    const char* message;
  };
  // Starts from a sound entry and lets each case spoil one thing, so the message can be traced to
  // that change alone.
  auto entry = [](auto change) {
    ZipTestEntry e;
    e.name = "part.xml";
    e.data = std::string(2000, 'z');
    change(e);
    return e;
  };
  const Case cases[] = {
      {"local signature", entry([](ZipTestEntry& e) { e.damageLocalSignature = true; }),
       "The XLSX archive contains a damaged file entry."},
      {"local header outside the file", entry([](ZipTestEntry& e) { e.localHeaderOffset = 0xFFFFFFF0u; }),
       "The XLSX archive is truncated."},
      {"data past the end", entry([](ZipTestEntry& e) { e.compressedSize = 0x7FFFFFFF; }),
       "The XLSX archive entry is truncated."},
      {"method 12", entry([](ZipTestEntry& e) { e.method = 12; }),
       "This XLSX file uses an unsupported ZIP compression method."},
      {"invalid deflate", entry([](ZipTestEntry& e) { e.storedBytes = std::string("\xFF\xFF\xFF\xFF", 4); }),
       "The XLSX file contains a damaged part."},
      {"deflate stream cut short", entry([](ZipTestEntry& e) {
         // The cut has an effect only if the full stream is longer than 100 bytes; a shorter one
         // would come through substr whole and decode normally.
         e.storedBytes = testing::deflateRawForTest(e.data + std::string(5000, 'y'), 0).substr(0, 100);
       }),
       "The XLSX file contains a damaged part."},
  };
  for (const Case& c : cases) {
    // The directory is fine; the damage shows when the entry is read.
    const std::string zip = ZipTestBuilder().add(c.entry).build();
    // Constructed outside importMessage on purpose: an error at the directory stage would fail the
    // test instead of passing for the expected message.
    XlsxArchive archive(zip);
    EXPECT_EQ(importMessage([&] { archive.readZipEntry("part.xml"); }), c.message) << c.what;
  }
}

TEST(XlsxArchive, DamagedDirectory) {
  const std::string good = ZipTestBuilder().add("a.xml", "A").add("b.xml", "B").build();
  // Built without a comment, the archive ends with the 22-byte end record, whose field at offset
  // 16 holds the directory offset.
  const size_t end = good.size() - 22;
  const uint32_t dirOffset = readZipU32(good, static_cast<int64_t>(end) + 16);

  std::string badSignature = good;
  badSignature[dirOffset + 2] = 'X';
  EXPECT_EQ(importMessage([&] { XlsxArchive a(badSignature); }), "The XLSX archive directory is damaged.");

  std::string offsetOutside = good;
  // Overwrites the two low bytes of the little-endian offset. The archive is tiny, so the high
  // bytes are 0 and the offset becomes 0xFFF0, or 65,520, far past the end.
  offsetOutside[end + 16] = '\xF0';
  offsetOutside[end + 17] = '\xFF';
  EXPECT_EQ(importMessage([&] { XlsxArchive a(offsetOutside); }), "The XLSX archive is truncated.");

  // The second record's name runs past the end of the file.
  std::string longName = good;
  // A directory record is 46 fixed bytes followed by its name, here the 5 bytes of "a.xml", so the
  // second one starts 51 bytes on.
  const size_t second = dirOffset + 46 + 5;
  // The name length sits at offset 28 of the record, low byte first, and becomes 0x7FFF, or
  // 32,767.
  longName[second + 28] = '\xFF';
  longName[second + 29] = '\x7F';
  EXPECT_EQ(importMessage([&] { XlsxArchive a(longName); }), "The XLSX archive directory is truncated.");

  // The count claims more records than there are: the next "record" is the end record itself.
  EXPECT_EQ(directoryMessage(ZipTestBuilder().add("a.xml", "A").build({}, 2)),
            "The XLSX archive directory is damaged.");
}

TEST(ReadZipNumbers, OutsideTheFileIsTruncation) {
  const std::string bytes("\x01\x02\x03\x04", 4);
  EXPECT_EQ(readZipU16(bytes, 2), 0x0403);
  EXPECT_EQ(readZipU32(bytes, 0), 0x04030201u);
  // Offset 3 is inside the data, but the number's second byte is not; a partly available number
  // counts as truncated too.
  EXPECT_EQ(importMessage([&] { readZipU16(bytes, 3); }), "The XLSX archive is truncated.");
  EXPECT_EQ(importMessage([&] { readZipU32(bytes, -1); }), "The XLSX archive is truncated.");
  EXPECT_EQ(importMessage([&] { readZipU32(bytes, 1); }), "The XLSX archive is truncated.");
}

}  // namespace
}  // namespace varnel
