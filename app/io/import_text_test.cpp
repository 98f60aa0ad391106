#include "io/import_test_util.h"
#include "io/import_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/import_error.h"

namespace varnel {
namespace {

using ::testing::ElementsAre;

std::string rowsText(size_t n, std::string_view header = "name,price\n") {
  std::string text(header);
  for (size_t i = 0; i < n; ++i) text += "item,1\n";
  return text;
}

using testing::importMessage;

TEST(DecodeImportText, PicksTheEncoding) {
  // UTF-16 little-endian after FF FE, with a surrogate pair and an odd last byte ignored.
  const std::string utf16("\xFF\xFE" "a\0\xE9\0=\xD8\x00\xDE" "b\0\x01", 13);
  EXPECT_EQ(decodeImportText(utf16), "a\xC3\xA9\xF0\x9F\x98\x80" "b");
  // A lone surrogate cannot be carried in UTF-8: it becomes U+FFFD.
  EXPECT_EQ(decodeImportText(std::string("\xFF\xFE\x00\xD8x\0", 6)), "\xEF\xBF\xBDx");
  EXPECT_EQ(decodeImportText("\xEF\xBB\xBFname"), "name");
  EXPECT_EQ(decodeImportText("caf\xC3\xA9"), "caf\xC3\xA9");
  // Not valid UTF-8: Latin-1, one character per byte (a Windows-1252 é).
  EXPECT_EQ(decodeImportText("caf\xE9;1"), "caf\xC3\xA9;1");
  // The mark is dropped before the Latin-1 fallback too.
  EXPECT_EQ(decodeImportText("\xEF\xBB\xBF\xE9"), "\xC3\xA9");
  // Big-endian UTF-16 without a mark is read by the byte rules.
  EXPECT_EQ(decodeImportText(std::string("\0a", 2)), std::string("\0a", 2));
  EXPECT_EQ(decodeImportText(""), "");
  EXPECT_EQ(decodeImportText("\xFF"), "\xC3\xBF");
}

TEST(DetectDelimiter, CountsOutsideQuotesInTheFirstEightLines) {
  struct Case {
    const char* text;
    char delimiter;
  };
  const Case cases[] = {
      {"a;b;c\n1;2;3", ';'},
      {"a,b;c", ','},          // tie goes to comma
      {"a;b\tc", ';'},         // then semicolon
      {"a\tb\tc\n1\t2\t3", '\t'},
      {"plain text", ','},
      {"\"x;y;z\",a,b;c", ','},           // semicolons inside quotes do not count
      {"\"a\"\"b;c;d\",e", ','},          // a doubled quote does not flip the state
      {"1\n2\n3\n4\n5\n6\n7\n8\na;b;c;d", ','},  // the ninth line is not looked at
      {"a;b\r\nc;d\r\n", ';'},
  };
  for (const Case& c : cases) EXPECT_EQ(detectDelimiter(c.text), c.delimiter) << c.text;
}

TEST(ParseDelimitedText, RowsAndFields) {
  EXPECT_THAT(parseDelimitedText("a;b;c\n1;2;3"),
              ElementsAre(ElementsAre("a", "b", "c"), ElementsAre("1", "2", "3")));
  // Quotes may start anywhere in a field and hold the delimiter.
  EXPECT_THAT(parseDelimitedText("ab\"c,d\"e,x"), ElementsAre(ElementsAre("abc,de", "x")));
  EXPECT_THAT(parseDelimitedText("\"say \"\"hi\"\"\",\"two\nlines\"\n"),
              ElementsAre(ElementsAre("say \"hi\"", "two\nlines")));
  // CR LF leaves no CR behind; a CR inside a quoted field stays.
  EXPECT_THAT(parseDelimitedText("a,b\r\n\"c\rd\",e\r\n"),
              ElementsAre(ElementsAre("a", "b"), ElementsAre("c\rd", "e")));
  // Rows may differ in length.
  EXPECT_THAT(parseDelimitedText("a,b,c\n1\n"), ElementsAre(ElementsAre("a", "b", "c"), ElementsAre("1")));
}

TEST(ParseDelimitedText, BlankRowsAreDropped) {
  EXPECT_THAT(parseDelimitedText("a,b\n\n,,,\n  ,\t\n\r\n1,2\n\n"),
              ElementsAre(ElementsAre("a", "b"), ElementsAre("1", "2")));
  EXPECT_TRUE(parseDelimitedText("").empty());
  EXPECT_TRUE(parseDelimitedText("\n\n").empty());
  // A row with one non-blank field keeps its blank fields.
  EXPECT_THAT(parseDelimitedText(",x,\n"), ElementsAre(ElementsAre("", "x", "")));
}

TEST(ParseDelimitedText, UnclosedQuoteTakesTheRest) {
  EXPECT_THAT(parseDelimitedText("a,\"b\nc,d\ne"), ElementsAre(ElementsAre("a", "b\nc,d\ne")));
}

TEST(ParseDelimitedText, RowLimitCountsTheHeader) {
  EXPECT_EQ(parseDelimitedText(rowsText(199'999)).size(), 200'000u);
  // Blank lines do not count.
  EXPECT_EQ(parseDelimitedText(rowsText(199'999) + "\n\n,,\n").size(), 200'000u);
  EXPECT_EQ(importMessage([] { parseDelimitedText(rowsText(200'000)); }),
            "The file has more than 200000 rows.");
}

TEST(ParseDelimitedText, ColumnsBeyondTheLimitMayOnlyBeBlank) {
  // Trailing empty fields past column 16384 carry nothing and are dropped.
  std::string wide = "a" + std::string(20'000, ',') + "\n";
  ImportRows rows = parseDelimitedText(wide);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 16'384u);
  EXPECT_EQ(rows[0][0], "a");
  // A line of nothing but delimiters is still a blank row.
  EXPECT_TRUE(parseDelimitedText(std::string(40'000, ';')).empty());
  // Text in column 16385 would be lost: refused.
  EXPECT_EQ(importMessage([] { parseDelimitedText(std::string(16'384, ',') + "x\n"); }),
            "The file has more than 16384 columns.");
  EXPECT_EQ(parseDelimitedText(std::string(16'383, ',') + "x\n")[0].back(), "x");
}

TEST(ParseDelimitedText, SparseWideRowsCannotExhaustMemory) {
  // Each row is 16384 cells for 16 KB of input: the table's cell limit stops such a file long
  // before it would take gigabytes.
  std::string row = std::string(16'383, ',') + "x\n";
  std::string text;
  for (int i = 0; i < 600; ++i) text += row;
  EXPECT_EQ(importMessage([&] { parseDelimitedText(text); }),
            "The file has too many cells to import safely.");
}

TEST(ReadTextFileRows, DecodesThenParses) {
  EXPECT_THAT(readTextFileRows("\xEF\xBB\xBFname;price\r\nth\xC3\xA9;2,50\r\n"),
              ElementsAre(ElementsAre("name", "price"), ElementsAre("th\xC3\xA9", "2,50")));
  EXPECT_THAT(readTextFileRows("name\tprice\ncaf\xE9\t3\n"),
              ElementsAre(ElementsAre("name", "price"), ElementsAre("caf\xC3\xA9", "3")));
}

}  // namespace
}  // namespace varnel
