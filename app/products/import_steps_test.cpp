/*
 * Checks the import steps against real files in a temporary folder: the size limit, missing and
 * malformed input, text encodings and a round trip through LibreOffice. The file tests mostly
 * write bytes, load them by path and name, then look at cells of the parsed table or at the error
 * and its translate flag. The tests of the result sheet need no file: they pass in an import
 * result directly and read the texts made from it.
 */
#include "products/import_steps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/translation.h"
#include "products/spreadsheet_test_util.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::TempDir;
using testing::writeFileBytes;

// `row` counts data rows from 0, without the header, and rows.at throws if the table is shorter
// than expected. `key` is the header in lower case without its spaces: "Product Name" is looked up
// as "productname".
std::string cellOf(const ImportTable& t, size_t row, std::string_view key) {
  return std::string(t.cell(t.rows.at(row), key));
}

TEST(ImportFile, RefusedBySizeBeforeReading) {
  EXPECT_FALSE(refuseImportBySize(0));
  // The limit itself is still allowed; refusal starts one byte above it.
  EXPECT_FALSE(refuseImportBySize(15728640));
  EXPECT_EQ(refuseImportBySize(15728641), "The file is larger than 15 MB.");
  EXPECT_EQ(refuseImportBySize(UINT64_MAX), "The file is larger than 15 MB.");
}

TEST(ImportFile, AFileThatVanishedAfterPicking) {
  TempDir dir;
  ImportLoad load = loadImportTable(dir.file("gone.csv"), "gone.csv");
  EXPECT_FALSE(load.table);
  EXPECT_EQ(load.error, kImportFileGone);
  EXPECT_TRUE(load.translateError);
  // A folder is no file either.
  load = loadImportTable(dir.path(), "folder.csv");
  // On Linux fopen can open a folder for reading and only the read fails, so this case is caught
  // by the ferror check and not by the failed open.
  EXPECT_FALSE(load.table);
  EXPECT_FALSE(load.error.empty());
}

// A CSV file of exactly `size` bytes: a header and rows, the last name padded to fit.
std::string csvOfSize(size_t size) {
  std::string text = "Name,Price\n";
  // Long rows keep the file under the readers' row limit.
  const std::string row = "Tea " + std::string(90, 't') + ",1.50\n";
  while (text.size() + row.size() * 2 < size) text += row;
  // A row is 100 bytes and the loop stops with at most 200 left to fill. For 15728640 bytes, the
  // header's 11 and 157285 rows make 15728511; of the 129 left, 3 go to the ending and 126 to
  // padding. `size` must be at least 14, the header and the ending, or the unsigned subtraction
  // wraps round.
  const size_t pad = size - text.size() - std::string(",2\n").size();
  text += std::string(pad, 'x') + ",2\n";
  return text;
}

TEST(ImportFile, TheSizeLimitExactly) {
  TempDir dir;
  const std::string atLimit = csvOfSize(kImportMaxBytes);
  ASSERT_EQ(atLimit.size(), kImportMaxBytes);
  writeFileBytes(dir.file("limit.csv"), atLimit);
  ImportLoad load = loadImportTable(dir.file("limit.csv"), "limit.csv");
  ASSERT_TRUE(load.table) << load.error;
  EXPECT_EQ(cellOf(*load.table, 0, "name").substr(0, 4), "Tea ");

  // The extra line break makes 15728641 bytes, exactly what the loader's buffer holds. The loader
  // sets no size error of its own, so this refusal comes out of the parser and is not marked for
  // translation.
  writeFileBytes(dir.file("over.csv"), atLimit + "\n");
  load = loadImportTable(dir.file("over.csv"), "over.csv");
  EXPECT_FALSE(load.table);
  EXPECT_EQ(load.error, "The file is larger than 15 MB.");
  EXPECT_FALSE(load.translateError);
}

// Latin-1 text as UTF-16 LE with its byte-order mark.
std::string utf16le(std::string_view latin1) {
  std::string out("\xFF\xFE", 2);
  for (char c : latin1) {
    // A Latin-1 byte has the same value as its code point, so it becomes the low byte and the high
    // byte is zero: E9 turns into E9 00.
    out += c;
    out += '\0';
  }
  return out;
}

TEST(ImportFile, TextFilesAShopHas) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with BOM, commas", "list.csv", "\xEF\xBB\xBFName,Price\nCaf\xC3\xA9 au lait,2.50\n"},
      {"UTF-8, semicolons, CRLF", "list.csv", "Name;Price\r\nCaf\xC3\xA9 au lait;2.50\r\n"},
      {"Latin-1, tabs", "list.tsv", "Name\tPrice\nCaf\xE9 au lait\t2.50\n"},
      {"UTF-16 LE with BOM", "list.txt", utf16le("Name,Price\nCaf\xE9 au lait,2.50\n")},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, as two of them use the name list.csv.
    TempDir dir;
    writeFileBytes(dir.file(c.name), c.bytes);
    ImportLoad load = loadImportTable(dir.file(c.name), c.name);
    ASSERT_TRUE(load.table) << c.what << ": " << load.error;
    // Whatever the encoding and separator of the file, the cell must come out as the same UTF-8
    // text.
    EXPECT_EQ(cellOf(*load.table, 0, "name"), "Caf\xC3\xA9 au lait") << c.what;
    EXPECT_EQ(cellOf(*load.table, 0, "price"), "2.50") << c.what;
  }
}

TEST(ImportFile, ReadersMessagesAreKeptAsWritten) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty.csv", "", "The file is empty."},
      {"prices.xls", "\xD0\xCF\x11\xE0 old", "Old .xls files are not supported. Save the file as .xlsx or .csv."},
      {"one.csv", "Name,Price\n", "The file needs a header row and at least one data row."},
  };
  for (const Case& c : cases) {
    writeFileBytes(dir.file(c.name), c.bytes);
    ImportLoad load = loadImportTable(dir.file(c.name), c.name);
    EXPECT_FALSE(load.table) << c.name;
    EXPECT_EQ(load.error, c.error);
    // The flag is set only when the file cannot be opened or read. These files were read in full,
    // so the message is the parser's.
    EXPECT_FALSE(load.translateError);
  }
  // A workbook name over bytes that are no workbook gives the reader's own message.
  writeFileBytes(dir.file("broken.xlsx"), "PK\x03\x04 not really");
  ImportLoad load = loadImportTable(dir.file("broken.xlsx"), "broken.xlsx");
  EXPECT_FALSE(load.table);
  EXPECT_FALSE(load.error.empty());
}

// A workbook as a shop's spreadsheet program writes it: the fixture is converted to XLSX and back
// by LibreOffice, and both files import the same rows.
TEST(ImportFile, AWorkbookSavedByLibreOffice) {
  VARNEL_NEEDS_SPREADSHEET_PROGRAM();
  TempDir dir;
  // Each row carries something a conversion could spoil: an accented letter, a comma inside
  // quotes, a barcode with leading zeros, a fractional quantity, Arabic text and empty cells.
  const std::string csv =
      "Product Name,Selling Price,Qty,EAN,Category\n"
      "Caf\xC3\xA9 au lait,2.50,12,4006381333931,Drinks\n"
      "\"Tea, green\",1.25,0.5,0000000000017,Drinks\n"
      "\xD8\xB4\xD8\xA7\xD9\x8A,3,1250,,\n";
  writeFileBytes(dir.file("fixture.csv"), csv);
  // A profile inside the temporary folder keeps the run apart from the user's own settings and
  // from a LibreOffice that is already open.
  const std::string profile = "-env:UserInstallation=file://" + dir.path() + "/profile";
  // The filter options govern how LibreOffice reads the columns. Barcode 0000000000017 has to
  // survive with its zeros, which would be lost if it were read as a number.
  const std::string toXlsx = "cd " + dir.path() + " && soffice --headless " + profile +
                             " --infilter=CSV:44,34,76,1,1/2/2/2/3/2/4/2/5/2 --convert-to xlsx"
                             " --outdir out fixture.csv >/dev/null 2>&1";
  ASSERT_EQ(std::system(toXlsx.c_str()), 0);
  const std::string xlsx = dir.path() + "/out/fixture.xlsx";
  // A zero exit status alone does not prove that the workbook was written, and the second
  // conversion needs it.
  ASSERT_TRUE(std::filesystem::exists(xlsx));
  const std::string toCsv = "cd " + dir.path() + "/out && soffice --headless " + profile +
                            " --convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76"
                            " --outdir back fixture.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(toCsv.c_str()), 0);

  for (const std::string& path : {xlsx, dir.path() + "/out/back/fixture.csv"}) {
    const std::string name = std::filesystem::path(path).filename();
    ImportLoad load = loadImportTable(path, name);
    ASSERT_TRUE(load.table) << path << ": " << load.error;
    const ImportTable& t = *load.table;
    ASSERT_EQ(t.rows.size(), 3u) << path;
    EXPECT_EQ(cellOf(t, 0, "productname"), "Caf\xC3\xA9 au lait") << path;
    EXPECT_EQ(cellOf(t, 0, "ean"), "4006381333931") << path;
    EXPECT_EQ(cellOf(t, 1, "productname"), "Tea, green") << path;
    EXPECT_EQ(cellOf(t, 1, "ean"), "0000000000017") << path;
    EXPECT_EQ(cellOf(t, 2, "productname"), "\xD8\xB4\xD8\xA7\xD9\x8A") << path;
    // The headers are not the fields' plain names: "Selling Price" has to be found as price, "Qty"
    // as stock and "EAN" as barcode.
    ImportColumns columns = recogniseColumns(t);
    EXPECT_EQ(columns.count(ImportField::name), 1u);
    EXPECT_EQ(columns.count(ImportField::price), 1u);
    EXPECT_EQ(columns.count(ImportField::stock), 1u);
    EXPECT_EQ(columns.count(ImportField::barcode), 1u);
    RecordMap<Product> none;
    ImportResult result = rowsToProducts(t, none, Currency{"USD", "$", 2, false});
    ASSERT_EQ(result.products.size(), 3u) << path;
    // Prices are whole numbers of the currency's smallest unit, so 2.50 dollars is 250, while
    // stock keeps its fraction.
    EXPECT_EQ(result.products[0].price, 250);
    EXPECT_EQ(result.products[1].stock, 0.5);
    EXPECT_EQ(result.products[2].stock, 1250);
  }
}

TEST(ImportResultSheet, TwentyProblemsAndTheRestCounted) {
  Translator english;
  ImportResult result;
  result.added = 3;
  result.updated = 1;
  // Five problems more than the sheet lists. Rows are numbered from 2 because the header is row 1,
  // which is why the first message says "Row 2".
  for (int i = 0; i < 25; ++i) {
    result.problems.push_back({std::string(kImportNoValidPriceMessage), {{"row", i + 2}, {"name", "Tea"}}});
  }
  ImportResultText text = importResultText(result, english);
  EXPECT_EQ(text.summary, "3 added, 1 updated.");
  ASSERT_EQ(text.problems.size(), 20u);
  EXPECT_EQ(text.problems.front(), "\u2022 Row 2: \"Tea\" has no valid price.");
  EXPECT_EQ(text.more, "\u2026and 5 more");
  // Exactly 20 problems fill the list with none left over, so there must be no closing line.
  result.problems.resize(20);
  EXPECT_FALSE(importResultText(result, english).more);
}

// The result names every column the import recognises: each header of the shop's own export is
// recognised, and the word for its field stands in the list.
TEST(ImportResultSheet, NamesEveryRecognisedColumn) {
  // The space before and the punctuation after are part of each search text, so a word is not
  // found inside a longer one. "active" ends the sentence and takes a full stop.
  const std::pair<ImportField, const char*> words[] = {
      {ImportField::name, " name,"},         {ImportField::sku, " SKU,"},
      {ImportField::barcode, " barcode,"},   {ImportField::category, " category,"},
      {ImportField::price, " price,"},       {ImportField::cost, " cost,"},
      {ImportField::stock, " stock,"},       {ImportField::tax, " tax,"},
      {ImportField::unit, " unit,"},         {ImportField::low, " low stock,"},
      {ImportField::active, " active."},
  };
  // A field added to kImportFields without a word here fails at this line, so the list cannot fall
  // behind unnoticed.
  ASSERT_EQ(std::size(words), std::size(kImportFields));
  const ImportTable exported = buildImportTable(
      {{"Name", "SKU", "Barcode", "Category", "Unit", "Price", "Cost", "Tax %", "Stock", "Low stock at", "Active"},
       {"Tea", "T1", "", "", "pc", "1.00", "0.00", "", "0", "", "no"}});
  const ImportColumns columns = recogniseColumns(exported);
  const std::string listed = importResultText(ImportResult{}, Translator()).columns;
  // Header and listed word may differ, as with "Tax %" and "tax", so the field is checked through
  // the recogniser and the word through the sheet's text.
  for (const auto& [field, word] : words) {
    SCOPED_TRACE(word);
    EXPECT_TRUE(columns.count(field));
    EXPECT_NE(listed.find(word), std::string::npos) << listed;
  }
}

}  // namespace
}  // namespace varnel
