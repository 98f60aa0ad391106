/*
 * Pins the exact bytes of the CSV export: line ends, quoting, the formula guard and the form of
 * numbers. Tables of input and expected field cover the writer, and two round trips show that
 * guarded texts and finite reals come back unchanged. Files already exported rely on these forms,
 * so an expected value should change only together with the reader.
 */
#include "io/csv_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace varnel {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

TEST(BuildCsv, HeaderOnly) {
  EXPECT_EQ(buildCsv({"Name", "Price"}, {}), kBom + "Name,Price\n");
}

TEST(BuildCsv, RowsEndInLineFeedsAndMayDifferInLength) {
  // The second row holds no values and still gives a line of its own, an empty one. The gap in
  // "x,,3" is the none.
  EXPECT_EQ(buildCsv({"A", "B"}, {{"x", std::nullopt, 3}, {}, {2.5}}),
            kBom + "A,B\nx,,3\n\n2.5\n");
  // A real that is not a number becomes an empty field, so its row looks like an empty line.
  EXPECT_EQ(buildCsv({"Item"}, {{std::numeric_limits<double>::quiet_NaN()}}), kBom + "Item\n\n");
}

TEST(BuildCsv, HeaderTextsAreEscapedToo) {
  EXPECT_EQ(buildCsv({"Unit price", "Tax, %", "=x"}, {}), kBom + "Unit price,\"Tax, %\",'=x\n");
}

TEST(EscapeCsvField, Texts) {
  struct Case {
    std::string in, out;
  };
  // The carriage return case needs both steps, guard and quotes, while the tab needs only the
  // guard.
  const Case cases[] = {
      {"", ""},
      {"Tea", "Tea"},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+44 20 7946", "'+44 20 7946"},
      {"@home", "'@home"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"-5", "-5"},
      {"-0.5e3", "-0.5e3"},
      {"-12.5", "-12.5"},
      {"-", "'-"},
      {"Tea, green", "\"Tea, green\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=1,2", "\"'=1,2\""},
      {"two\nlines", "\"two\nlines\""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      // Apostrophes before a formula sign are the text's own: the guard goes before them.
      {"'=x", "''=x"},
      {"'+x", "''+x"},
      {"'+1", "'+1"},  // "+1" reads as a number: no guard, so none before its apostrophe
      {"''@home", "'''@home"},
      {"'=1,2", "\"''=1,2\""},
      {"'Quoted", "'Quoted"},
      {"'-5", "'-5"},
      {"'", "'"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeCsvField(c.in), c.out) << c.in;
}

// The reader takes away exactly the apostrophe the writer put in front, so every text, however
// many apostrophes and formula signs it starts with, comes back as it was.
TEST(CsvFormulaGuard, EveryTextComesBackAsWritten) {
  // Four starts by fourteen rests give 56 texts, among them ones made of apostrophes alone.
  const std::string starts[] = {"", "'", "''", "'''"};
  const std::string rests[] = {"", "=x", "+1", "+44 20", "-5", "-0.5e3", "-Minus", "@home", "\tx", "\rx",
                               "Quoted", "-", "'", " =x"};
  for (const std::string& start : starts) {
    for (const std::string& rest : rests) {
      const std::string text = start + rest;
      // Repeats only the guard step of the writer, without the quoting, because
      // withoutCsvFormulaGuard works on a field whose quotes are already gone.
      const std::string written = needsCsvFormulaGuard(text) ? "'" + text : text;
      EXPECT_EQ(withoutCsvFormulaGuard(written), text) << text;
    }
  }
  // A field the writer never makes keeps its apostrophe.
  EXPECT_EQ(withoutCsvFormulaGuard("'Quoted"), "'Quoted");
  EXPECT_EQ(withoutCsvFormulaGuard("'-5"), "'-5");
  EXPECT_EQ(withoutCsvFormulaGuard("''"), "''");
}

TEST(EscapeCsvField, Numbers) {
  struct Case {
    CsvValue in;
    std::string out;
  };
  // 1e20 and 1e21, and 1e-6 and 1e-7, stand on either side of the two switches to exponent form. 3
  // is held as an integer and 3.0 as a real, so only the second gets ".0".
  const Case cases[] = {
      {CsvValue(), ""},
      {3, "3"},
      {int64_t{-42}, "-42"},
      {INT64_MIN, "-9223372036854775808"},
      {3.0, "3.0"},
      {2.5, "2.5"},
      {15.0, "15.0"},
      {0.1, "0.1"},
      {-0.5, "-0.5"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e22, "1.5e+22"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {-1.25e-7, "-1.25e-7"},
      {123.456, "123.456"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::infinity(), ""},
      {-std::numeric_limits<double>::infinity(), ""},
      {std::nan(""), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeCsvField(c.in), c.out) << c.out;
}

TEST(FormatCsvReal, ReadsBackAsTheSameValue) {
  // Includes the smallest normal and the largest finite double.
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e15, 2.2250738585072014e-308, 1.7976931348623157e308,
                   123456789.125, -7.0e-7}) {
    const std::string text = formatCsvReal(v);
    double back = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(ec, std::errc()) << text;
    // The whole text has to be read as the number, with nothing left over.
    EXPECT_EQ(ptr, text.data() + text.size()) << text;
    // Exact equality is meant here: the shortest text must lose no bit.
    EXPECT_EQ(back, v) << text;
  }
}

}  // namespace
}  // namespace varnel
