/*
 * Checks which reader a file gets from its name and first bytes, and which files are refused. The
 * table test calls importFileKind alone, while the other runs whole files through
 * readImportFileRows, so the readers' own results and errors show which path was taken.
 */
#include "io/import_test_util.h"
#include "io/import_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/import_error.h"
#include "io/zip_builder_test_util.h"

namespace varnel {
namespace {

using ::testing::ElementsAre;

using testing::importMessage;

// The cell texts are inline in the sheet, so the archive needs no shared strings part.
std::string smallWorkbook() {
  testing::ZipTestBuilder b;
  b.add("xl/workbook.xml", testing::testWorkbookXml())
      .add("xl/worksheets/sheet1.xml",
           testing::testSheetXml(R"(<row><c t="inlineStr"><is><t>name</t></is></c></row>)"
                                 R"(<row><c t="inlineStr"><is><t>Tea</t></is></c></row>)"));
  return b.build();
}

TEST(ImportFileKind, ByExtensionAndFirstBytes) {
  struct Case {
    const char* bytes;
    const char* name;
    ImportFileKind kind;
  };
  const Case cases[] = {
      {"anything", "prices.xlsx", ImportFileKind::Workbook},
      {"anything", "PRICES.XLSM", ImportFileKind::Workbook},
      {"name,price", "prices.xls", ImportFileKind::OldWorkbook},
      {"PK\x03\x04rest", "prices.xls", ImportFileKind::Workbook},
      {"PK\x03\x04rest", "list.txt", ImportFileKind::Workbook},
      {"PKab", "list.txt", ImportFileKind::Text},  // fewer than 5 bytes
      {"name,price", "list.csv", ImportFileKind::Text},
      {"name,price", "list.xlsx.csv", ImportFileKind::Text},
      {"name,price", "no extension", ImportFileKind::Text},
  };
  // Each literal becomes a string_view that ends at its first NUL, so a case with a NUL among its
  // bytes would be cut short there.
  for (const Case& c : cases) EXPECT_EQ(importFileKind(c.bytes, c.name), c.kind) << c.name << " " << c.bytes;
}

TEST(ReadImportFileRows, DispatchesAndRefuses) {
  // Two semicolons outnumber the one comma, so the price 2,50 stays a single field.
  EXPECT_THAT(readImportFileRows("name;price\nTea;2,50\n", "list.csv"),
              ElementsAre(ElementsAre("name", "price"), ElementsAre("Tea", "2,50")));
  EXPECT_THAT(readImportFileRows(smallWorkbook(), "Products.XLSX"),
              ElementsAre(ElementsAre("name"), ElementsAre("Tea")));
  // A workbook under a wrong name is still read as one.
  EXPECT_THAT(readImportFileRows(smallWorkbook(), "export.txt"),
              ElementsAre(ElementsAre("name"), ElementsAre("Tea")));

  EXPECT_EQ(importMessage([] { readImportFileRows("", "a.csv"); }), "The file is empty.");
  EXPECT_EQ(importMessage([] { readImportFileRows(std::string(15'728'641, 'a'), "a.csv"); }),
            "The file is larger than 15 MB.");
  // Refused for its name alone, whereas the PK bytes of the next case get past that refusal and
  // fail in the workbook reader.
  EXPECT_EQ(importMessage([] { readImportFileRows("name,price\n", "old.xls"); }),
            "Old .xls files are not supported. Save the file as .xlsx or .csv.");
  EXPECT_EQ(importMessage([] { readImportFileRows("PK\x03\x04 not really a zip", "old.xls"); }),
            "This XLSX file is not a valid ZIP-based workbook.");
  EXPECT_EQ(importMessage([] { readImportFileRows("name,price\n", "broken.xlsx"); }),
            "This XLSX file is not a valid ZIP-based workbook.");
  // Exactly 15 MB is read.
  std::string limit = "name\n" + std::string(15'728'640 - 5, 'x');
  // The 5 bytes of the header line and 15,728,635 letters make exactly the limit; the second row
  // is one long field closed by the end of the text.
  EXPECT_EQ(readImportFileRows(limit, "big.csv").size(), 2u);
}

}  // namespace
}  // namespace varnel
