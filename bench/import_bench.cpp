// The product import from the file's bytes to the table it reads, and on to the import result against
// a shop's catalogue: a 15 MB CSV of 200,000 rows (goal: under 1 s) and an XLSX of 80,000 rows x
// 10 columns written by a real spreadsheet writer (goal: under 0.5 s and under 128 MiB of peak
// memory), beside its floor (inflating the worksheet and a bare scan of its bytes), and workbooks
// of a few kilobytes and text files within the import's limits made to cost it as much memory as
// they can (goal: each under 128 MiB).
// The peak is the process's high-water mark, reset just before the timed loop, so the workbook
// writer's own memory is not counted; peak_added_MiB is that peak less what the process held before.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "import_data.h"
#include "io/import_error.h"
#include "io/import_file.h"
#include "ops/app_state.h"
#include "io/zip_builder_test_util.h"
#include "io/zip_reader.h"
#include "ops/product_import.h"
#include "shop_generator.h"
#include "storage/data_store.h"
#include "testsupport/temp_dir.h"

namespace varnel::bench {
namespace {

// The header and the data rows make 200,000 rows, the most an import takes.
size_t csvRows() { return smokeRun() ? 2'000 : 199'999; }
size_t xlsxRows() { return smokeRun() ? 1'000 : 80'000; }

// Resets the process's peak resident size (Linux) so that the next reading covers only what
// follows; quietly does nothing where that is not possible.
void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  if (clear) clear << "5";
}

// The process's peak resident size in MiB, from /proc/self/status (VmHWM); 0 when unknown.
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// The process's resident size now, in MiB, from /proc/self/status (VmRSS); 0 when unknown.
double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

const std::string& csvBytes() {
  static const std::string bytes = makeProductCsv(csvRows());
  return bytes;
}

// An 80,000-row workbook saved by libxlsxwriter: texts as shared strings, numbers, a price format
// and a date column (the 10th column, last-received date, in the built-in date format).
std::string writeWorkbook(size_t rows) {
  varnel::testing::TempDir dir;
  const std::string path = dir.file("products.xlsx");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Products");
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "#,##0.00");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format_index(date, 14);
  const char* header[] = {"Name", "SKU", "Barcode", "Category", "Price", "Cost", "Stock", "Tax %", "Unit",
                          "Received"};
  for (lxw_col_t c = 0; c < 10; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
  for (size_t i = 0; i < rows; ++i) {
    const ProductSample p = productSample(i);
    const auto r = static_cast<lxw_row_t>(i + 1);
    worksheet_write_string(sheet, r, 0, p.name.c_str(), nullptr);
    worksheet_write_string(sheet, r, 1, p.sku.c_str(), nullptr);
    worksheet_write_string(sheet, r, 2, p.barcode.c_str(), nullptr);
    worksheet_write_string(sheet, r, 3, p.category.c_str(), nullptr);
    worksheet_write_number(sheet, r, 4, p.price, money);
    worksheet_write_number(sheet, r, 5, p.cost, money);
    worksheet_write_number(sheet, r, 6, p.stock, nullptr);
    worksheet_write_number(sheet, r, 7, p.tax, nullptr);
    worksheet_write_string(sheet, r, 8, p.unit.c_str(), nullptr);
    worksheet_write_number(sheet, r, 9, 45000.0 + static_cast<double>(i % 700), date);
  }
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("cannot write the benchmark workbook");
  return varnel::testing::readFileBytes(path);
}

const std::string& xlsxBytes() {
  static const std::string bytes = writeWorkbook(xlsxRows());
  return bytes;
}

// Reading one file's bytes into the table the import reads (parseImportFile: the rows as the
// reader finds them, each keeping the cells of the recognised columns), with its size and peak
// memory beside the time.
void importRowsBench(benchmark::State& state, const std::string& bytes, const char* fileName, double goalMs) {
  size_t rows = 0;
  const double before = residentMiB();
  resetPeakMemory();
  for (auto _ : state) {
    ImportTable table = parseImportFile(bytes, fileName);
    rows = table.rows.size() + 1;
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["peak_MiB"] = peakMemoryMiB();
  state.counters["peak_added_MiB"] = peakMemoryMiB() - before;
  state.counters["goal_ms"] = goalMs;
  state.counters["goal_MiB"] = 128;
}

void BM_ImportCsvToRows(benchmark::State& state) { importRowsBench(state, csvBytes(), "products.csv", 1000); }
BENCHMARK(BM_ImportCsvToRows)->Unit(benchmark::kMillisecond);

void BM_ImportXlsxToRows(benchmark::State& state) { importRowsBench(state, xlsxBytes(), "products.xlsx", 500); }
BENCHMARK(BM_ImportXlsxToRows)->Unit(benchmark::kMillisecond);

// The floor of the workbook read: the worksheet part inflated piece by piece and each piece
// scanned for its tags, with nothing kept.
void BM_ImportXlsxFloor(benchmark::State& state) {
  const std::string& bytes = xlsxBytes();
  size_t tags = 0;
  resetPeakMemory();
  for (auto _ : state) {
    XlsxArchive archive(bytes);
    tags = 0;
    archive.streamZipEntry("xl/worksheets/sheet1.xml", [&](std::string_view piece) {
      for (const char* at = piece.data(); (at = static_cast<const char*>(
                                               std::memchr(at, '<', piece.data() + piece.size() - at)));
           ++at) {
        ++tags;
      }
    });
    benchmark::DoNotOptimize(tags);
  }
  state.counters["tags"] = static_cast<double>(tags);
  state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_ImportXlsxFloor)->Unit(benchmark::kMillisecond);

// ---- Workbooks made to cost memory ----
// Each is a few kilobytes on disk; the parts that matter are at the size limit of one part
// (32 MiB), or the rows at the table's cell limit. The smoke pass makes them 32 times smaller.

std::string hostileWorkbook(std::string_view sheetRows, std::string shared = {}, std::string styles = {}) {
  varnel::testing::ZipTestBuilder b;
  b.add("xl/workbook.xml", varnel::testing::testWorkbookXml())
      .add("xl/_rels/workbook.xml.rels", varnel::testing::testRelsXml("worksheets/sheet1.xml"))
      .add("xl/worksheets/sheet1.xml", varnel::testing::testSheetXml(sheetRows));
  if (!shared.empty()) b.add("xl/sharedStrings.xml", std::move(shared));
  if (!styles.empty()) b.add("xl/styles.xml", std::move(styles));
  return b.build();
}

std::string repeated(std::string_view unit, size_t bytes) {
  std::string out;
  out.reserve(bytes);
  for (size_t n = bytes / unit.size(); n > 0; --n) out.append(unit);
  return out;
}

std::string hostileBytes(int kind) {
  const size_t part = (smokeRun() ? kMaxZipEntryBytes / 32 : kMaxZipEntryBytes) - 1024;
  const size_t sparseRows = smokeRun() ? 16 : kMaxImportCells / kMaxImportColumns - 2;
  const std::string far = R"(<row><c t="inlineStr"><is><t>x</t></is></c><c r="XFD1"><v>1</v></c></row>)";
  switch (kind) {
    case 0:  // a text in A and a cell in the last column on every row
      return hostileWorkbook(R"(<row><c t="inlineStr"><is><t>name</t></is></c></row>)" + repeated(far, far.size() * sparseRows));
    case 1:  // the same with the header reaching the last column: every row is read in full
      return hostileWorkbook(far + repeated(far, far.size() * sparseRows));
    case 2:  // a worksheet of empty cells
      return hostileWorkbook("<row>" + repeated("<c/>", part) + "</row>");
    case 3:  // shared strings of empty entries
      return hostileWorkbook(R"(<row><c t="s"><v>0</v></c></row>)", "<sst>" + repeated("<si/>", part) + "</sst>");
    case 4: {  // cells nested in cells
      const size_t depth = part / 7;
      return hostileWorkbook("<row>" + repeated("<c>", depth * 3) + repeated("</c>", depth * 4) + "</row>");
    }
    case 5:  // cell formats
      return hostileWorkbook(R"(<row><c s="3"><v>0.07</v></c></row>)", {},
                             "<styleSheet><cellXfs>" + repeated(R"(<xf numFmtId="9"/>)", part) + "</cellXfs></styleSheet>");
    default: {  // the most text the import keeps: the name and price of every row are one long
                // shared string, just under the text limit in all, beside a full part of others
      const size_t longText = smokeRun() ? (1 << 15) : (1 << 20);
      const size_t rows = smokeRun() ? 16 : kMaxImportTextBytes / (2 * longText) - 1;
      const std::string_view row = R"(<row><c t="s"><v>0</v></c><c t="s"><v>0</v></c></row>)";
      std::string sheet = R"(<row><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t>Price</t></is></c></row>)";
      sheet += repeated(row, row.size() * rows);
      const std::string others = repeated("<si><t>other text</t></si>", part - longText - 64);
      return hostileWorkbook(sheet, "<sst><si><t>" + std::string(longText, 'w') + "</t></si>" + others + "</sst>");
    }
  }
}

// Each file read as the import reads it (parseImportFile, the table of the columns it reads).
void BM_ImportXlsxHostile(benchmark::State& state) {
  static const char* names[] = {"last_column", "wide_header",  "empty_cells", "empty_shared_strings",
                                "nested_cells", "cell_formats", "long_texts"};
  const std::string bytes = hostileBytes(static_cast<int>(state.range(0)));
  state.SetLabel(names[state.range(0)]);
  const double before = residentMiB();
  size_t rows = 0;
  resetPeakMemory();
  for (auto _ : state) {
    try {
      rows = parseImportFile(bytes, "hostile.xlsx").rows.size();
    } catch (const ImportError&) {
      rows = 0;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MiB"] = peakMemoryMiB();
  state.counters["peak_added_MiB"] = peakMemoryMiB() - before;
  state.counters["goal_MiB"] = 128;
}
BENCHMARK(BM_ImportXlsxHostile)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Text files made to cost memory ----
// Within every limit of the import (15 MB, 200,000 rows, 16,384 columns, the cell limit): a
// header reaching the last column over the most short rows, and rows each as wide as the header.
// Padded to the header's width, the first would take about 105 GB. The smoke pass makes them
// smaller.

std::string hostileCsv(int kind) {
  std::string csv = "Name,Price";
  for (size_t c = 3; c <= kMaxImportColumns; ++c) csv += ",c" + std::to_string(c);
  csv += "\n";
  if (kind == 0) {
    const size_t rows = smokeRun() ? 2'000 : kMaxImportRows - 1;
    csv += repeated("Tea,1\n", 6 * rows);
  } else {
    const size_t rows = smokeRun() ? 16 : kMaxImportCells / kMaxImportColumns - 2;
    csv += repeated("Tea,1" + std::string(kMaxImportColumns - 2, ',') + "\n", (kMaxImportColumns + 4) * rows);
  }
  return csv;
}

void BM_ImportCsvHostile(benchmark::State& state) {
  static const char* names[] = {"wide_header", "wide_rows"};
  const std::string bytes = hostileCsv(static_cast<int>(state.range(0)));
  state.SetLabel(names[state.range(0)]);
  const double before = residentMiB();
  size_t rows = 0;
  resetPeakMemory();
  for (auto _ : state) {
    rows = parseImportFile(bytes, "hostile.csv").rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MiB"] = peakMemoryMiB();
  state.counters["peak_added_MiB"] = peakMemoryMiB() - before;
  state.counters["goal_MiB"] = 128;
}
BENCHMARK(BM_ImportCsvHostile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Whole import to its result ---------------------------------------------------------------
// The same files end to end to the import result (table, columns, every row read and matched)
// against the generated busy shop's catalogue, which is loaded once before timing.

const ShopData& busyCatalogue() {
  static const ShopData data = [] {
    const ShopSpec spec = smokeRun() ? smokeShop() : busyShop();
    const std::string support = ensureGeneratedShop(spec);
    DataStore store(DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
    return store.loadAllData(generatedNow());
  }();
  return data;
}

void runImportToResult(benchmark::State& state, const std::string& bytes, const char* fileName) {
  const ShopData& shop = busyCatalogue();
  ImportResult result;
  resetPeakMemory();
  for (auto _ : state) {
    ImportTable table = parseImportFile(bytes, fileName);
    result = rowsToProducts(table, shop.products, shop.settings.currency);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
  state.counters["catalogue"] = static_cast<double>(shop.products.size());
  state.counters["added"] = static_cast<double>(result.added);
  state.counters["updated"] = static_cast<double>(result.updated);
  state.counters["problems"] = static_cast<double>(result.problems.size());
  state.counters["peak_MiB"] = peakMemoryMiB();
}

void BM_ImportCsvToResult(benchmark::State& state) { runImportToResult(state, csvBytes(), "products.csv"); }
BENCHMARK(BM_ImportCsvToResult)->Unit(benchmark::kMillisecond);

void BM_ImportXlsxToResult(benchmark::State& state) {
  runImportToResult(state, xlsxBytes(), "products.xlsx");
}
BENCHMARK(BM_ImportXlsxToResult)->Unit(benchmark::kMillisecond);

// The size the products document would have after storing the CSV's 200,000 products, counted in
// full (applyImport stops counting at the limit): the upper bound of the check made before an
// import is stored.
void BM_ImportedDocumentSize(benchmark::State& state) {
  const ShopData& shop = busyCatalogue();
  const ImportResult result =
      rowsToProducts(parseImportFile(csvBytes(), "products.csv"), shop.products, shop.settings.currency);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = productsDocumentBytesAfter(shop.products, result.products);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ImportedDocumentSize)->Unit(benchmark::kMillisecond);

// ---- Applying an import -----------------------------------------------------------------------
// The app's own action on a table of 30,000 rows (goal: under 200 ms, the window waits for it):
// matching every row against the catalogue, storing the products and saving the action (its intent
// record and the products document, written and flushed). The first application adds the 30,000
// products to an empty shop before timing; each timed one then updates all of them.

size_t applyRows() { return smokeRun() ? 1'000 : 30'000; }

void BM_ApplyImport(benchmark::State& state) {
  varnel::testing::TempDir dir;
  AppServices services;
  services.appSupportFolder = [&dir] { return std::optional<std::string>(dir.path()); };
  services.clock = [] { return generatedNow(); };
  AppState app(services);
  app.startLoad();
  const ImportTable table = parseImportFile(makeProductCsv(applyRows()), "products.csv");
  if (auto first = app.applyImport(table); !first.save.ok()) {
    state.SkipWithError(first.save.error->c_str());
    return;
  }
  ImportResult result;
  for (auto _ : state) {
    auto applied = app.applyImport(table);
    if (!applied.save.ok()) state.SkipWithError(applied.save.error->c_str());
    result = std::move(applied.value);
  }
  state.counters["rows"] = static_cast<double>(table.rows.size());
  state.counters["updated"] = static_cast<double>(result.updated);
  state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_ApplyImport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::bench
