// The workbook reader over files made by a real spreadsheet writer (libxlsxwriter), apart from
// the reader's other tests so that those build where the writer is not at hand (the Windows build).
#include "io/xlsx_reader.h"
#include "io/zip_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using ::testing::ElementsAre;

// A workbook made by a real writer, read back from disk.
class WrittenWorkbook {
 public:
  // Members are set up in the order they are declared, so dir_ must stay above path_, which is
  // made from it.
  explicit WrittenWorkbook(bool constantMemory = false) : path_(dir_.file("book.xlsx")) {
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    book_ = workbook_new_opt(path_.c_str(), &options);
  }
  // Covers a test that ends before bytes() was called. Closing frees the workbook, so it must
  // happen once only; the null pointer left by bytes() marks that it is done.
  ~WrittenWorkbook() {
    if (book_) workbook_close(book_);
  }
  lxw_workbook* book() { return book_; }
  // The writer puts the file on disk when it is closed, so the bytes can be read only after that.
  // Call it once and last: the sheets and formats obtained from the book are gone afterwards.
  std::string bytes() {
    EXPECT_EQ(workbook_close(book_), LXW_NO_ERROR);
    book_ = nullptr;
    return varnel::testing::readFileBytes(path_);
  }

 private:
  varnel::testing::TempDir dir_;
  std::string path_;
  lxw_workbook* book_;
};

TEST(XlsxRealWriter, SharedStringsNumbersBooleansAndSeveralSheets) {
  WrittenWorkbook wb;
  lxw_worksheet* products = workbook_add_worksheet(wb.book(), "Products");
  lxw_worksheet* other = workbook_add_worksheet(wb.book(), "Notes");
  const char* header[] = {"Name", "Price", "Stock", "Active", "Total"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(products, 0, c, header[c], nullptr);
  worksheet_write_string(products, 1, 0, "Th\xC3\xA9 vert", nullptr);
  worksheet_write_number(products, 1, 1, 12.5, nullptr);
  worksheet_write_number(products, 1, 2, 3, nullptr);
  worksheet_write_boolean(products, 1, 3, 1, nullptr);
  // The formula is stored together with its result, and the reader gives that stored 37.5; nothing
  // is calculated on reading.
  worksheet_write_formula_num(products, 1, 4, "=B2*C2", nullptr, 37.5);
  worksheet_write_string(products, 2, 0, "  spaced  ", nullptr);
  worksheet_write_boolean(products, 2, 3, 0, nullptr);
  // Row 4 left empty, row 5 has a gap in column B.
  worksheet_write_string(products, 4, 0, "Name", nullptr);  // a repeated shared string
  worksheet_write_number(products, 4, 2, -0.25, nullptr);
  worksheet_write_string(other, 0, 0, "not read", nullptr);

  ImportRows rows = readFirstWorksheet(wb.bytes());
  // The empty row is dropped, not returned as an empty one. Rows end at their last written cell,
  // so the third has four entries, while gaps before that cell are filled with empty strings.
  EXPECT_THAT(rows, ElementsAre(ElementsAre("Name", "Price", "Stock", "Active", "Total"),
                                ElementsAre("Th\xC3\xA9 vert", "12.5", "3", "TRUE", "37.5"),
                                ElementsAre("  spaced  ", "", "", "FALSE"),
                                ElementsAre("Name", "", "-0.25")));
}

TEST(XlsxRealWriter, DatesInBuiltInAndCustomFormats) {
  WrittenWorkbook wb;
  lxw_worksheet* ws = workbook_add_worksheet(wb.book(), nullptr);
  lxw_format* builtIn = workbook_add_format(wb.book());
  // Format 14 is a built-in date with no format code in the styles part, so it has to be
  // recognised by its number.
  format_set_num_format_index(builtIn, 14);
  lxw_format* iso = workbook_add_format(wb.book());
  format_set_num_format(iso, "[Red]yyyy-mm-dd");
  lxw_format* days = workbook_add_format(wb.book());
  format_set_num_format(days, "0 \"days\"");
  lxw_format* minutes = workbook_add_format(wb.book());
  // Format 47 is a built-in time of minutes and seconds. Times are treated as dates, so 0.5 reads
  // as day zero, 1899-12-30.
  format_set_num_format_index(minutes, 47);
  lxw_format* money = workbook_add_format(wb.book());
  format_set_num_format(money, "#,##0.00");

  worksheet_write_number(ws, 0, 0, 45000, builtIn);
  worksheet_write_number(ws, 0, 1, 45000.75, iso);
  worksheet_write_number(ws, 0, 2, 45000, days);
  worksheet_write_number(ws, 0, 3, 0.5, minutes);
  worksheet_write_number(ws, 0, 4, 45000, money);
  // The time of 18:30 becomes a fraction of the serial number and is dropped on reading.
  lxw_datetime when = {2024, 2, 29, 18, 30, 0};
  worksheet_write_datetime(ws, 0, 5, &when, builtIn);
  // Past the last date the reader accepts, so the number comes back as it is despite its date
  // format.
  worksheet_write_number(ws, 0, 6, 3000000, builtIn);

  ImportRows rows = readFirstWorksheet(wb.bytes());
  EXPECT_THAT(rows, ElementsAre(ElementsAre("2023-03-15", "2023-03-15", "45000", "1899-12-30", "45000",
                                            "2024-02-29", "3000000")));
}

TEST(XlsxRealWriter, InlineStringsOfAStreamingWriter) {
  // In its constant-memory mode the writer stores every text as an inline string.
  WrittenWorkbook wb(/*constantMemory=*/true);
  // In this mode a row is written out once a later one begins, so the cells must be written row by
  // row, from the top.
  lxw_worksheet* ws = workbook_add_worksheet(wb.book(), nullptr);
  worksheet_write_string(ws, 0, 0, "Name", nullptr);
  worksheet_write_string(ws, 0, 1, "Price", nullptr);
  worksheet_write_string(ws, 1, 0, "Cr\xC3\xA8me & <caf\xC3\xA9>", nullptr);
  worksheet_write_number(ws, 1, 1, 4.2, nullptr);
  // Kept in a variable because it is needed twice and the book can be closed only once.
  const std::string bytes = wb.bytes();

  XlsxArchive archive(bytes);
  const std::string sheet = *archive.readZipEntry("xl/worksheets/sheet1.xml");
  // Without this check the test would still pass if the writer used shared strings, and inline
  // ones would go untested.
  ASSERT_NE(sheet.find("inlineStr"), std::string::npos) << "the fixture should use inline strings";
  EXPECT_THAT(readFirstWorksheet(bytes),
              ElementsAre(ElementsAre("Name", "Price"), ElementsAre("Cr\xC3\xA8me & <caf\xC3\xA9>", "4.2")));
}

TEST(XlsxRealWriter, PercentagesReadAsShown) {
  WrittenWorkbook wb;
  lxw_worksheet* ws = workbook_add_worksheet(wb.book(), nullptr);
  lxw_format* whole = workbook_add_format(wb.book());
  format_set_num_format_index(whole, 9);  // 0%
  lxw_format* twoPlaces = workbook_add_format(wb.book());
  format_set_num_format_index(twoPlaces, 10);  // 0.00%
  lxw_format* spaced = workbook_add_format(wb.book());
  // A space before the sign makes no difference: 0.125 still reads as 12.5.
  format_set_num_format(spaced, "0.0 %");
  lxw_format* quoted = workbook_add_format(wb.book());
  format_set_num_format(quoted, "0.00\"%\"");  // a literal sign: the number shows as it is
  lxw_format* escaped = workbook_add_format(wb.book());
  format_set_num_format(escaped, "0.00\\%");
  const char* header[] = {"Name", "Tax %", "Two", "Spaced", "Quoted", "Escaped", "Text", "Negative"};
  for (int c = 0; c < 8; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
  worksheet_write_string(ws, 1, 0, "Tea", nullptr);
  worksheet_write_number(ws, 1, 1, 0.07, whole);
  worksheet_write_number(ws, 1, 2, 0.0725, twoPlaces);
  worksheet_write_number(ws, 1, 3, 0.125, spaced);
  worksheet_write_number(ws, 1, 4, 0.25, quoted);
  worksheet_write_number(ws, 1, 5, 0.25, escaped);
  worksheet_write_string(ws, 1, 6, "0.07", whole);  // a text keeps its form
  // The sign survives the scaling by 100, so -0.3 reads as -30.
  worksheet_write_number(ws, 1, 7, -0.3, whole);

  // The percent sign itself is not part of the result. Only numbers under a real percent format
  // are scaled: 0.0725 becomes 7.25, while 0.25 under the quoted and the escaped sign stays 0.25.
  EXPECT_THAT(readFirstWorksheet(wb.bytes()),
              ElementsAre(ElementsAre("Name", "Tax %", "Two", "Spaced", "Quoted", "Escaped", "Text", "Negative"),
                          ElementsAre("Tea", "7", "7.25", "12.5", "0.25", "0.25", "0.07", "-30")));
}

}  // namespace
}  // namespace varnel
