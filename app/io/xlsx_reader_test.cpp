/*
 * Builds small workbooks in memory as zip archives and checks what the worksheet reader makes of
 * them: the rows of text it returns, or the message of the import error it raises. Most sheets go
 * through one builder that supplies the workbook and its relationships, so a test states only its
 * rows, styles or shared strings; tests about finding or missing parts assemble the archive
 * themselves. The conversions the reader leans on, for dates, percentages, column letters and part
 * paths, are also called directly with edge values. Error messages are compared whole, so changing
 * their wording in the reader breaks these tests.
 */
#include "io/import_test_util.h"
#include "io/xlsx_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/import_error.h"
#include "io/zip_builder_test_util.h"

namespace varnel {
namespace {

using ::testing::ElementsAre;
using testing::testRelsXml;
using testing::testSheetXml;
using testing::testWorkbookXml;
using testing::ZipTestBuilder;

using testing::importMessage;

// Gives the bytes of a one-sheet workbook whose relationship leads to xl/worksheets/sheet1.xml. An
// empty styles or shared strings argument leaves that part out of the archive, so a part that is
// present but empty has to be added by hand, as RequiredPartsAndDeclarations does.
std::string workbookWithSheet(std::string_view rowsXml, std::string_view extraStyles = {},
                              std::string_view sharedStrings = {}, std::string_view workbookPr = {}) {
  ZipTestBuilder b;
  b.add("xl/workbook.xml", testWorkbookXml(R"(name="Sheet1" sheetId="1" r:id="rId1")", workbookPr));
  b.add("xl/_rels/workbook.xml.rels", testRelsXml("worksheets/sheet1.xml"));
  b.add("xl/worksheets/sheet1.xml", testSheetXml(rowsXml));
  if (!extraStyles.empty()) b.add("xl/styles.xml", std::string(extraStyles));
  if (!sharedStrings.empty()) b.add("xl/sharedStrings.xml", std::string(sharedStrings));
  return b.build();
}

TEST(FractionToPercentText, Cases) {
  struct Case {
    const char* text;
    const char* out;
  };
  // The result is the plain decimal a person would read: the binary noise in 7.0000000000000007E-2
  // must not show as 7.000000000000001, 1e-7 comes out without an exponent and -0 loses its sign.
  // Input that is no number, or like 1e400 too large for a double, comes back unchanged.
  const Case cases[] = {
      {"0.07", "7"},          {"7.0000000000000007E-2", "7"}, {"0.175", "17.5"}, {"1", "100"},
      {"0", "0"},             {"-0", "0"},                    {"1e-7", "0.00001"},
      {" 0.5 ", "50"},        {"abc", "abc"},                 {"", ""},
      {"1e400", "1e400"},
  };
  for (const Case& c : cases) EXPECT_EQ(fractionToPercentText(c.text), c.out) << c.text;
}

// ---- finding the sheet ----

TEST(XlsxWorkbook, FirstSheetFoundThroughItsRelationship) {
  // The two parts hold different texts, so the result alone tells which of them was read.
  const std::string data = testSheetXml(R"(<row><c t="inlineStr"><is><t>from data</t></is></c></row>)");
  const std::string one = testSheetXml(R"(<row><c t="inlineStr"><is><t>from sheet1</t></is></c></row>)");
  // This text goes inside a sheet tag, so the "/>" in its middle ends the first sheet and a second
  // one opens after it. The sheet listed first has the higher sheetId: position in the list
  // decides, not the id.
  const std::string twoSheets =
      R"(name="First" sheetId="2" r:id="rId7"/><sheet name="Second" sheetId="1" r:id="rId1")";

  // A target with a leading slash counts from the root of the archive. The first sheet's rId7
  // leads to data.xml, although a sheet1.xml is there as well.
  ZipTestBuilder linked;
  linked.add("xl/workbook.xml", testWorkbookXml(twoSheets))
      .add("xl/_rels/workbook.xml.rels", testRelsXml("/xl/worksheets/data.xml", "rId7"))
      .add("xl/worksheets/data.xml", data)
      .add("xl/worksheets/sheet1.xml", one);
  EXPECT_THAT(readFirstWorksheet(linked.build()), ElementsAre(ElementsAre("from data")));

  // With no relationships part the id cannot be followed, and the reader falls back to
  // xl/worksheets/sheet1.xml.
  ZipTestBuilder noRels;
  noRels.add("xl/workbook.xml", testWorkbookXml(twoSheets))
      .add("xl/worksheets/data.xml", data)
      .add("xl/worksheets/sheet1.xml", one);
  EXPECT_THAT(readFirstWorksheet(noRels.build()), ElementsAre(ElementsAre("from sheet1")));

  // The relationship exists, but the sheet carries no id to look it up with, so the same fallback
  // applies.
  ZipTestBuilder noId;
  noId.add("xl/workbook.xml", testWorkbookXml(R"(name="First" sheetId="1")"))
      .add("xl/_rels/workbook.xml.rels", testRelsXml("worksheets/data.xml", "rId1"))
      .add("xl/worksheets/data.xml", data)
      .add("xl/worksheets/sheet1.xml", one);
  EXPECT_THAT(readFirstWorksheet(noId.build()), ElementsAre(ElementsAre("from sheet1")));

  // Once a relationship is found, its target is binding: a missing target is an error naming the
  // resolved path, even with a readable sheet1.xml in the archive.
  ZipTestBuilder missingTarget;
  missingTarget.add("xl/workbook.xml", testWorkbookXml())
      .add("xl/_rels/workbook.xml.rels", testRelsXml("worksheets/gone.xml"))
      .add("xl/worksheets/sheet1.xml", one);
  EXPECT_EQ(importMessage([&] { readFirstWorksheet(missingTarget.build()); }),
            "The XLSX file is missing xl/worksheets/gone.xml.");
}

TEST(XlsxWorkbook, RequiredPartsAndDeclarations) {
  // A valid archive without a workbook part is told apart from a workbook that lists no sheets,
  // which is the next check.
  EXPECT_EQ(importMessage([] { readFirstWorksheet(ZipTestBuilder().add("x.xml", "<x/>").build()); }),
            "The XLSX file is missing xl/workbook.xml.");
  EXPECT_EQ(importMessage([] {
              readFirstWorksheet(ZipTestBuilder().add("xl/workbook.xml", "<workbook><sheets/></workbook>").build());
            }),
            "No worksheet was found in this XLSX file.");
  // A sheet is listed but there are no relationships, so the path in the message is that of the
  // fallback.
  EXPECT_EQ(importMessage([] {
              readFirstWorksheet(ZipTestBuilder().add("xl/workbook.xml", testWorkbookXml()).build());
            }),
            "The XLSX file is missing xl/worksheets/sheet1.xml.");

  struct Case {
    const char* part;
    std::string xml;
    const char* message;
  };
  // A sheet that reads without error, so in each case below the fault comes from the one part that
  // is swapped in.
  const std::string sheet = testSheetXml("<row><c><v>1</v></c></row>");
  // Malformed XML is reported under the name of its part, and a styles part of zero bytes is
  // malformed because it has no element. The declaration check looks at the raw text without
  // regard to case, so "<!doctype" in a comment and "<!EnTiTy" in CDATA are refused too, though an
  // XML parser would give them no meaning there.
  const Case cases[] = {
      {"xl/workbook.xml", "<workbook><sheet", "The XLSX file contains invalid workbook metadata."},
      {"xl/_rels/workbook.xml.rels", "<Relationships>", "The XLSX file contains invalid workbook relationships."},
      {"xl/sharedStrings.xml", "<sst><si></sst>", "The XLSX file contains invalid shared strings."},
      {"xl/styles.xml", "", "The XLSX file contains invalid styles."},
      {"xl/worksheets/sheet1.xml", "<worksheet><row></worksheet>", "The XLSX file contains invalid first worksheet."},
      {"xl/worksheets/sheet1.xml", sheet + "<!-- <!doctype x> -->",
       "The XLSX file contains unsupported XML declarations."},
      {"xl/styles.xml", "<!DOCTYPE s [<!ENTITY lol \"lol\">]><styleSheet>&lol;</styleSheet>",
       "The XLSX file contains unsupported XML declarations."},
      {"xl/sharedStrings.xml", "<sst><si><t><![CDATA[<!EnTiTy]]></t></si></sst>",
       "The XLSX file contains unsupported XML declarations."},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so the damage of one does not reach the next.
    std::map<std::string, std::string> parts = {
        {"xl/workbook.xml", testWorkbookXml()},
        {"xl/_rels/workbook.xml.rels", testRelsXml("worksheets/sheet1.xml")},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // Replaces one of the three parts above, or adds the styles or shared strings part that they
    // lack.
    parts[c.part] = c.xml;
    ZipTestBuilder b;
    for (const auto& [name, xml] : parts) b.add(name, xml);
    EXPECT_EQ(importMessage([&] { readFirstWorksheet(b.build()); }), c.message) << c.part << " " << c.xml;
  }
}

TEST(XlsxWorkbook, DamagedUtf8IsReplacedNotRefused) {
  // E9 followed by "<" is not valid UTF-8, as that lead byte needs two continuation bytes. It
  // becomes one U+FFFD, the bytes EF BF BD. The surrogate further down is first encoded as the
  // three bytes ED A0 80, and each of them is replaced, which gives three marks.
  const std::string zip = workbookWithSheet("<row><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>");
  EXPECT_THAT(readFirstWorksheet(zip), ElementsAre(ElementsAre("caf\xEF\xBF\xBD")));

  // A byte-order mark before the XML declaration is not damage either.
  const std::string withMark =
      workbookWithSheet("<row><c t=\"inlineStr\"><is><t>ok</t></is></c></row>");
  // A character reference to a lone surrogate cannot be carried in UTF-8: it is replaced.
  EXPECT_THAT(readFirstWorksheet(workbookWithSheet(R"(<row><c t="inlineStr"><is><t>a&#xD800;b</t></is></c></row>)")),
              ElementsAre(ElementsAre("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b")));

  // The finished sheet is taken back out of an archive so that the mark can be put in front of its
  // very first byte, which workbookWithSheet leaves no way to do.
  XlsxArchive archive(withMark);
  std::string sheet = "\xEF\xBB\xBF" + *archive.readZipEntry("xl/worksheets/sheet1.xml");
  testing::ZipTestBuilder b;
  // No relationships part is added, so this sheet is reached through the sheet1.xml fallback.
  b.add("xl/workbook.xml", "\xEF\xBB\xBF" + testWorkbookXml()).add("xl/worksheets/sheet1.xml", sheet);
  EXPECT_THAT(readFirstWorksheet(b.build()), ElementsAre(ElementsAre("ok")));
}

// Texts in shared and in inline strings come back as written: the five names and numeric
// references decode, and anything that only looks like one stays as it is in the cell.
TEST(XlsxWorkbook, ReferencesInCellTextsComeBackAsWritten) {
  // "&amppos;" has no ";" straight after "amp", so it is not "&amp;" followed by text. The number
  // in &#x100000041; is past U+10FFFF; kept in 32 bits it would wrap to 0x41 and come out as "A".
  // "&#65" lacks its ";" and stays as written.
  const std::string shared =
      R"(<sst><si><t>&amppos;s</t></si><si><t>&apos;&apos;=x</t></si><si><t>Tom &amp; Jerry&#39;s</t></si>)"
      R"(<si><t>&#x100000041;&#65</t></si></sst>)";
  const std::string rows =
      R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c>)"
      R"(<c t="inlineStr"><is><t>&ltgt; &quot;&amp</t></is></c></row>)";
  EXPECT_THAT(readFirstWorksheet(workbookWithSheet(rows, {}, shared)),
              ElementsAre(ElementsAre("&amppos;s", "''=x", "Tom & Jerry's", "&#x100000041;&#65", "&ltgt; \"&amp")));
}

// ---- cells ----

TEST(XlsxSheet, ColumnsFromReferencesAndRunningPositions) {
  // A cell without a reference takes the column after the cell before it, so "d" lands in D. XFE
  // is one past the last column: that cell is dropped, and so is the unreferenced one after it.
  // When B4 comes twice the later value wins, and A4 still goes to the front. Row 5 holds only a
  // space, and row 6 has its "x" overwritten by an empty value, so both are blank.
  const std::string rows =
      R"(<row r="1"><c r="A1"><v>a</v></c><c r="C1"><v>c</v></c><c><v>d</v></c></row>)"
      R"(<row><c r="B2" t="inlineStr"><is><t>b</t></is></c><c r="XFE2"><v>lost</v></c><c><v>also lost</v></c></row>)"
      R"(<row><c r="XFD3"><v>last</v></c></row>)"
      R"(<row><c r="B4"><v>first</v></c><c r="B4"><v>second</v></c><c r="A4"><v>a</v></c></row>)"
      R"(<row><c r="A5"><v> </v></c><c r="C5"/></row>)"
      R"(<row><c r="A6"><v>x</v></c><c r="A6"><v></v></c></row>)";
  ImportRows result = readFirstWorksheet(workbookWithSheet(rows));
  // Six rows went in and the two blank ones are dropped. The assertion stops the test here, before
  // the indexing below could run past the end.
  ASSERT_EQ(result.size(), 4u);
  EXPECT_THAT(result[0], ElementsAre("a", "", "c", "d"));
  EXPECT_THAT(result[1], ElementsAre("", "b"));
  ASSERT_EQ(result[2].size(), 16'384u);
  EXPECT_EQ(result[2].back(), "last");
  EXPECT_THAT(result[3], ElementsAre("a", "second"));
}

TEST(XlsxSheet, CellTypes) {
  // Entry 1 is rich text whose runs are joined, entry 2 is white space that has to survive, and
  // entry 3 carries a phonetic reading (rPh) that must not be added to the text.
  const std::string shared =
      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<si><t>Plain</t></si>)"
      R"(<si><r><rPr><b/></rPr><t>Choco</t></r><r><t>late</t></r></si>)"
      R"(<si><t xml:space="preserve">  </t></si>)"
      R"(<si><t>漢字</t><rPh sb="0" eb="2"><t>カンジ</t></rPh></si>)"
      R"(</sst>)";
  // A shared string index may have spaces around it. With four entries, 9, -1, "x" and a missing
  // index each give an empty cell instead of an error. Only "1" is TRUE, so the word "true" reads
  // as FALSE. An error value becomes empty, while an unknown type keeps its text. Within a text
  // element, characters inside foreign child elements count too, and CDATA joins the text around
  // it: 1, 2 and 3 make "123".
  const std::string rows =
      R"(<row><c t="s"><v>0</v></c><c t="s"><v> 1 </v></c><c t="s"><v>9</v></c><c t="s"><v>-1</v></c>)"
      R"(<c t="s"><v>x</v></c><c t="s"/><c t="s"><v>3</v></c></row>)"
      R"(<row><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="b"><v>true</v></c><c t="e"><v>#DIV/0!</v></c>)"
      R"(<c t="str"><v>text result</v></c><c t="d"><v>2024-01-31</v></c><c t="zz"><v>odd</v></c></row>)"
      R"(<row><c t="inlineStr"><is><r><t>Choco</t></r><r><t><![CDATA[late]]></t></r></is></c>)"
      R"(<c t="s"><v>2</v></c><c t="inlineStr"><is><t xml:space="preserve"> a  b </t></is></c>)"
      R"(<c t="inlineStr"><is><t>Ch<x>o<y/>c</x>o</t><t>late</t></is></c><c><v>1<![CDATA[2]]>3</v></c></row>)";
  ImportRows result = readFirstWorksheet(workbookWithSheet(rows, {}, shared));
  EXPECT_THAT(result, ElementsAre(ElementsAre("Plain", "Chocolate", "", "", "", "", "漢字"),
                                  ElementsAre("TRUE", "FALSE", "FALSE", "", "text result", "2024-01-31", "odd"),
                                  ElementsAre("Chocolate", "  ", " a  b ", "Chocolate", "123")));
}

TEST(XlsxSheet, NamespacePrefixesAreIgnored) {
  ZipTestBuilder b;
  // The prefixes are bound to made-up namespaces and the id is written rel:id, not r:id, so this
  // passes only if elements and the id are matched by the part after the colon.
  b.add("xl/workbook.xml",
        R"(<x:workbook xmlns:x="urn:main" xmlns:rel="urn:rel"><x:sheets>)"
        R"(<x:sheet name="S" rel:id="rIdA"/></x:sheets></x:workbook>)")
      .add("xl/_rels/workbook.xml.rels", testRelsXml("worksheets/s.xml", "rIdA"))
      .add("xl/worksheets/s.xml",
           R"(<x:worksheet xmlns:x="urn:main"><x:sheetData><x:row><x:c t="inlineStr"><x:is><x:t>ok</x:t></x:is></x:c>)"
           R"(<x:c><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>)");
  EXPECT_THAT(readFirstWorksheet(b.build()), ElementsAre(ElementsAre("ok", "2")));
}

TEST(XlsxSheet, DateStylesAndDateSystems) {
  // A cell's s is a zero-based index into cellXfs alone. Were the entry in cellStyleXfs counted,
  // s="0" would land on format 14 and turn into a date. Letters in quotes ("days"), after a
  // backslash (\h) or in a colour such as [Red] do not make a format a date, but the elapsed hours
  // of [h] do.
  const std::string styles =
      R"(<styleSheet><numFmts>)"
      R"(<numFmt numFmtId="164" formatCode="0 &quot;days&quot;"/>)"
      R"(<numFmt numFmtId="165" formatCode="[Red]yyyy-mm-dd"/>)"
      R"(<numFmt numFmtId="166" formatCode="#,##0\h"/>)"
      R"(<numFmt numFmtId="167" formatCode="[h]:mm"/>)"
      R"(<numFmt numFmtId="x" formatCode="yyyy"/>)"
      R"(</numFmts><cellStyleXfs><xf numFmtId="14"/></cellStyleXfs><cellXfs>)"
      R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/>)"
      R"(<xf numFmtId="167"/><xf numFmtId="22"/><xf numFmtId="x"/><xf/>)"
      R"(</cellXfs></styleSheet>)";
  // The fraction of a day is dropped, so 45000.75 gives the same date as 45000. Values that are
  // not numbers, not finite or out of the date range stay as written even under a date style, and
  // so do numbers whose style or format id is not a number.
  const std::string rows =
      R"(<row><c s="1"><v>45000</v></c><c s="1"><v>45000.75</v></c><c s="2"><v>45000</v></c>)"
      R"(<c s="3"><v>45000</v></c><c s="4"><v>45000</v></c><c s="5"><v>1.5</v></c><c s="6"><v>-1</v></c>)"
      R"(<c s="0"><v>45000</v></c><c s="1"><v>3000000</v></c><c s="1"><v>abc</v></c><c s="x"><v>45000</v></c>)"
      R"(<c s="7"><v>45000</v></c><c s="1"><v>NaN</v></c><c s="1"><v>1e400</v></c></row>)";
  EXPECT_THAT(readFirstWorksheet(workbookWithSheet(rows, styles)),
              ElementsAre(ElementsAre("2023-03-15", "2023-03-15", "45000", "2023-03-15", "45000", "1899-12-31",
                                      "1899-12-29", "45000", "3000000", "abc", "45000", "45000", "NaN", "1e400")));
  // The 1904 system starts 1462 days later, so the same serial moves from 2023-03-15 to
  // 2027-03-16. The flag is accepted in capitals.
  EXPECT_THAT(readFirstWorksheet(workbookWithSheet(R"(<row><c s="1"><v>45000</v></c></row>)", styles, {},
                                                   R"(<workbookPr date1904="TRUE"/>)")),
              ElementsAre(ElementsAre("2027-03-16")));
}

TEST(SerialToDateText, Cases) {
  struct Case {
    const char* text;
    bool date1904;
    const char* out;
  };
  // Days are counted from 1899-12-30 in the real calendar, so 60 is 1900-02-28 and not the 29
  // February 1900 that spreadsheets show. Negative fractions go down to the day before: -0.25 is
  // 1899-12-29. The range ends at 2958466 on either side, inclusive, and half a day more returns
  // the text untouched.
  const Case cases[] = {
      {"45000", false, "2023-03-15"},
      {"45000", true, "2027-03-16"},
      {" 45000.75 ", false, "2023-03-15"},
      {"45000.9999999999", false, "2023-03-16"},  // rounds to the millisecond first
      {"0", false, "1899-12-30"},
      {"60", false, "1900-02-28"},
      {"-0.25", false, "1899-12-29"},
      {"2958465", false, "9999-12-31"},
      {"2958466", false, "10000-01-01"},
      {"-2958466", false, "-6201-12-28"},
      {"2958466.5", false, "2958466.5"},
      {"3000000", false, "3000000"},
      {"", false, ""},
      {"Infinity", false, "Infinity"},
      {"2024-01-31", false, "2024-01-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialToDateText(c.text, c.date1904), c.out) << c.text;
}

TEST(ColumnIndexFromRef, Cases) {
  EXPECT_EQ(columnIndexFromRef("A1"), 0);
  EXPECT_EQ(columnIndexFromRef("z9"), 25);
  EXPECT_EQ(columnIndexFromRef("AA1"), 26);
  // Letters are digits of base 26 running from 1 to 26, less one at the end: X=24, F=6, D=4 gives
  // (24*26+6)*26+4-1 = 16383.
  EXPECT_EQ(columnIndexFromRef("XFD1048576"), 16383);
  EXPECT_EQ(columnIndexFromRef("XFE1"), 16384);
  // The index stops growing at a ceiling far beyond the last column, so a long run of letters
  // cannot overflow the integer.
  EXPECT_EQ(columnIndexFromRef("ZZZZZZZZZZZZZZZZZZZZ1"), 1'048'576);
  // Without a letter at the very start there is no column, and -1 says so. The "$" of an absolute
  // reference counts as such a start.
  EXPECT_EQ(columnIndexFromRef("1"), -1);
  EXPECT_EQ(columnIndexFromRef(""), -1);
  EXPECT_EQ(columnIndexFromRef("$A$1"), -1);
}

TEST(ResolvePartPath, RelativeToXlOrFromTheRoot) {
  // The results have no leading slash, since that is how the parts are named in the archive.
  EXPECT_EQ(resolvePartPath("worksheets/sheet2.xml"), "xl/worksheets/sheet2.xml");
  EXPECT_EQ(resolvePartPath("/xl/worksheets/data.xml"), "xl/worksheets/data.xml");
  EXPECT_EQ(resolvePartPath("../other/s.xml"), "other/s.xml");
}

TEST(RelationshipIdOf, FirstIdLikeAttribute) {
  pugi::xml_document doc;
  // The first matching attribute wins, so r:id is taken before the plain id after it. The match is
  // case-sensitive, which rules out "Id", and a name with two prefixes still counts by its ending.
  doc.load_string(R"(<r><s name="a" r:id="rId3" id="plain"/><s Id="no" x:y:id="odd"/><s name="none"/></r>)");
  pugi::xml_node s = doc.first_child().first_child();
  EXPECT_EQ(relationshipIdOf(s), "rId3");
  EXPECT_EQ(relationshipIdOf(s.next_sibling()), "odd");
  EXPECT_EQ(relationshipIdOf(s.next_sibling().next_sibling()), "");
}

// ---- limits ----

std::string manyRows(size_t n) {
  // Every row holds a text, so none is dropped as blank and n is exactly the number that counts
  // towards the row limit.
  std::string rows;
  rows.reserve(n * 40);
  for (size_t i = 0; i < n; ++i) rows += "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
  return rows;
}

TEST(XlsxLimits, TwoHundredThousandRows) {
  // The limit itself is still allowed, and the two blank rows at the end do not count towards it.
  EXPECT_EQ(readFirstWorksheet(workbookWithSheet(manyRows(200'000) + "<row/><row><c/></row>")).size(), 200'000u);
  EXPECT_EQ(importMessage([] { readFirstWorksheet(workbookWithSheet(manyRows(200'001))); }),
            "The file has more than 200000 rows.");
}

TEST(XlsxLimits, SparseRowsCannotExhaustMemory) {
  // Each row is a text in A and a blank cell in the last column: 16384 cells for ~70 bytes.
  std::string rows;
  // 600 rows of 16384 cells make 9,830,400 cells, while 600 is far below the row limit, so it is
  // the cell limit that answers. The text in A keeps each row from being dropped as blank.
  for (int i = 0; i < 600; ++i) rows += R"(<row><c t="inlineStr"><is><t>x</t></is></c><c r="XFD1048576"/></row>)";
  EXPECT_EQ(importMessage([&] { readFirstWorksheet(workbookWithSheet(rows)); }),
            "The file has too many cells to import safely.");
  // Blank sparse rows cost nothing: they are dropped before they are widened.
  std::string blank;
  // Widened, these would be 81,920,000 cells, many times what was just refused.
  for (int i = 0; i < 5000; ++i) blank += R"(<row><c r="XFD1"><v> </v></c></row>)";
  EXPECT_TRUE(readFirstWorksheet(workbookWithSheet(blank)).empty());
}

TEST(XlsxLimits, TheImportKeepsOnlyColumnsUnderTheHeader) {
  // A cell in the last column of every row: the import reads none of them, so none is kept, but
  // the rows count as wide as they are, so the same files are refused.
  const std::string header = R"(<row><c t="inlineStr"><is><t>name</t></is></c><c><v>2</v></c></row>)";
  std::string rows = header;
  for (int i = 0; i < 3; ++i) rows += R"(<row><c t="inlineStr"><is><t>x</t></is></c><c r="XFD9"><v>far</v></c></row>)";
  // The header is two cells wide, so later rows are cut or filled to two: "far" is gone and column
  // B is an empty string.
  const ImportRows kept = readFirstWorksheetForImport(workbookWithSheet(rows));
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_THAT(kept[1], ElementsAre("x", ""));
  EXPECT_EQ(readFirstWorksheet(workbookWithSheet(rows))[1].size(), 16'384u);

  std::string many = header;
  // Only two cells of each row would be kept, yet the count uses the full width, so the import and
  // the plain reader agree on which files are too large.
  for (int i = 0; i < 600; ++i) many += R"(<row><c t="inlineStr"><is><t>x</t></is></c><c r="XFD1048576"/></row>)";
  EXPECT_EQ(importMessage([&] { readFirstWorksheetForImport(workbookWithSheet(many)); }),
            "The file has too many cells to import safely.");
}

// The extra row is never closed, which shows only after row 200,001. The reader therefore has to
// parse on to the end of the part before it may report a limit.
TEST(XlsxLimits, LaterFaultsOfAPartComeBeforeItsLimits) {
  // The row limit is met first, but the part is malformed further on: that is what is reported.
  EXPECT_EQ(importMessage([] { readFirstWorksheet(workbookWithSheet(manyRows(200'001) + "<row>")); }),
            "The XLSX file contains invalid first worksheet.");
}

TEST(XlsxLimits, RepeatedSharedStringsCannotExhaustMemory) {
  // One million characters are stored once but used by 100 cells, so a file of about 1 MB would
  // grow to 100 million characters in memory.
  const std::string shared = "<sst><si><t>" + std::string(1'000'000, 'w') + "</t></si></sst>";
  std::string rows;
  for (int i = 0; i < 100; ++i) rows += R"(<row><c t="s"><v>0</v></c></row>)";
  EXPECT_EQ(importMessage([&] { readFirstWorksheet(workbookWithSheet(rows, {}, shared)); }),
            "The file holds too much text to import safely.");
  // All in one row too: the text is counted while the row is gathered.
  std::string oneRow = "<row>";
  // Were the text added up only when a row is complete, the whole amount would already be in
  // memory by then.
  for (int i = 0; i < 100; ++i) oneRow += R"(<c t="s"><v>0</v></c>)";
  EXPECT_EQ(importMessage([&] { readFirstWorksheet(workbookWithSheet(oneRow + "</row>", {}, shared)); }),
            "The file holds too much text to import safely.");
}

TEST(XlsxLimits, NestedLookAlikeElementsAreReadOnce) {
  // Rows nested in rows and cells in cells: each cell belongs to its nearest row, each text to its
  // nearest cell, so a deeply nested part is read in one pass instead of once per level.
  const int depth = 20'000;
  std::string rows;
  // Going through the full content of each row again at every level would visit about 200 million
  // rows (20,000 * 20,001 / 2).
  for (int i = 0; i < depth; ++i) rows += R"(<row><c t="inlineStr"><is><t>)";
  rows += "x";
  for (int i = 0; i < depth; ++i) rows += "</t></is></c></row>";
  ImportRows result = readFirstWorksheet(workbookWithSheet(rows));
  // The "x" belongs to the innermost cell alone. All the rows around it are blank and dropped,
  // which leaves one.
  ASSERT_EQ(result.size(), 1u);
  EXPECT_THAT(result[0], ElementsAre("x"));

  std::string cells = "<row>";
  for (int i = 0; i < depth; ++i) cells += "<c><v>";
  for (int i = 0; i < depth; ++i) cells += "</v></c>";
  EXPECT_TRUE(readFirstWorksheet(workbookWithSheet(cells + "</row>")).empty());
}

}  // namespace
}  // namespace varnel
