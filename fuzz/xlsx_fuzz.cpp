// Any bytes as an XLSX workbook. Random bytes seldom make a valid archive, so the same bytes are
// also placed, as they are, into a well-formed archive as the worksheet, the shared strings and the
// styles, which takes them deep into the XML readers. Only ImportError may come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "io/import_error.h"
#include "io/import_file.h"
#include "io/text_util.h"
#include "io/xlsx_reader.h"
#include "io/zip_builder_test_util.h"

namespace {

const char kSheet[] =
    R"(<worksheet><sheetData><row><c t="s"><v>0</v></c><c s="1"><v>45000</v></c>)"
    R"(<c t="inlineStr"><is><t>x</t></is></c><c t="b"><v>1</v></c></row></sheetData></worksheet>)";
const char kShared[] = "<sst><si><t>a</t></si><si><r><t>b</t></r></si></sst>";
const char kStyles[] =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy"/></numFmts>)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>)";

std::string workbookWith(std::string_view sheet, std::string_view shared, std::string_view styles) {
  varnel::testing::ZipTestBuilder b;
  b.add("xl/workbook.xml", varnel::testing::testWorkbookXml(), 0)
      .add("xl/_rels/workbook.xml.rels", varnel::testing::testRelsXml("worksheets/sheet1.xml"), 0)
      .add("xl/worksheets/sheet1.xml", std::string(sheet), 0)
      .add("xl/sharedStrings.xml", std::string(shared), 0)
      .add("xl/styles.xml", std::string(styles), 0);
  return b.build();
}

void readWorkbook(std::string_view bytes) {
  try {
    const varnel::ImportRows rows = varnel::readFirstWorksheet(bytes);
    if (rows.size() > varnel::kMaxImportRows) __builtin_trap();
    for (const varnel::ImportCells& row : rows) {
      if (row.empty() || row.size() > varnel::kMaxImportColumns) __builtin_trap();
      for (const std::string& cell : row) {
        if (!varnel::isValidUtf8(cell)) __builtin_trap();
      }
    }
  } catch (const varnel::ImportError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    varnel::readImportFileRows(bytes, "fuzz.xlsx");
  } catch (const varnel::ImportError&) {
  }
  readWorkbook(workbookWith(bytes, kShared, kStyles));
  readWorkbook(workbookWith(kSheet, bytes, kStyles));
  readWorkbook(workbookWith(kSheet, kShared, bytes));
  return 0;
}
