// The Products tab over a stress catalogue of 30,000 products (generated from a fixed seed): the
// screen's first show, one keystroke in its search field to the list updated and repainted, the
// products CSV export, and an import from the file picked to its answer on screen.
//
// Runs on Qt's offscreen platform unless another is asked for:
//   build/release/bench/varnel_products_bench            # 30,000 products, 80,000-row workbook
//   build/release/bench/varnel_products_bench --smoke    # small sizes for a quick pass
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_ui.h"
#include "frame/frame_test_util.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"
#include "import_data.h"
#include "products/product_list.h"
#include "products/products_csv.h"
#include "products/products_screen.h"
#include "shop_generator.h"
#include "testsupport/temp_dir.h"

namespace varnel::bench {
namespace {

size_t catalogueSize() { return smokeRun() ? 3'000 : 30'000; }
size_t workbookRows() { return smokeRun() ? 1'000 : 80'000; }

// An app state over an empty temporary folder whose catalogue is filled in memory.
std::unique_ptr<testing::TestApp> stressApp(size_t products) {
  auto app = std::make_unique<testing::TestApp>();
  app->state->startLoad();
  RecordMap<Product>& map = app->state->dataToLayOut().products;
  for (size_t i = 0; i < products; ++i) {
    const ProductSample s = productSample(i);
    Product p(s.name, static_cast<int64_t>(s.price * 100 + 0.5));
    p.sku = s.sku;
    p.barcode = s.barcode;
    p.category = s.category;
    p.cost = static_cast<int64_t>(s.cost * 100 + 0.5);
    p.stock = s.stock;
    p.unit = s.unit;
    p.taxRate = s.tax;
    map.put(p);
  }
  return app;
}

struct ShownScreen {
  std::unique_ptr<testing::TestWindow> window;
  ProductsScreen* screen = nullptr;
};

ShownScreen showScreen(testing::TestApp& app) {
  ShownScreen shown;
  shown.window = std::make_unique<testing::TestWindow>(1280, 720, &app.state->translator());
  shown.window->screen()->hide();
  shown.screen = new ProductsScreen(*app.context, shown.window->window());
  shown.window->window()->layout()->addWidget(shown.screen);
  shown.screen->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  shown.window->window()->repaint();
  return shown;
}

void BM_ProductsFirstShow(benchmark::State& state) {
  auto app = stressApp(catalogueSize());
  testing::TestWindow window(1280, 720, &app->state->translator());
  window.screen()->hide();
  for (auto _ : state) {
    auto* screen = new ProductsScreen(*app->context, window.window());
    window.window()->layout()->addWidget(screen);
    screen->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.window()->repaint();
    state.PauseTiming();
    delete screen;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["products"] = static_cast<double>(catalogueSize());
}
BENCHMARK(BM_ProductsFirstShow)->Unit(benchmark::kMillisecond);

// One key into the search field, alternately a letter and a backspace (so the list changes
// between all products and those matching "o"), to the list updated and the view repainted.
void BM_ProductsFilterKeystroke(benchmark::State& state) {
  auto app = stressApp(catalogueSize());
  ShownScreen shown = showScreen(*app);
  QLineEdit* search = shown.screen->searchField();
  search->setFocus();
  bool typed = false;
  for (auto _ : state) {
    QTest::keyClick(search, typed ? Qt::Key_Backspace : Qt::Key_O);
    typed = !typed;
    shown.screen->refreshNow();
    shown.screen->list()->viewport()->repaint();
  }
  state.counters["products"] = static_cast<double>(catalogueSize());
}
BENCHMARK(BM_ProductsFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_ProductsCsvExport(benchmark::State& state) {
  auto app = stressApp(catalogueSize());
  const ShopData& data = app->state->data();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = buildProductsCsv(data.products, data.settings.currency);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ProductsCsvExport)->Unit(benchmark::kMillisecond);

// A workbook as a spreadsheet program saves it: texts as shared strings, numbers with a price
// format.
std::string writeWorkbook(const std::string& path, size_t rows) {
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Products");
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "#,##0.00");
  const char* header[] = {"Name", "SKU", "Barcode", "Category", "Price", "Cost", "Stock", "Tax %", "Unit"};
  for (lxw_col_t c = 0; c < 9; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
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
  }
  if (workbook_close(book) != LXW_NO_ERROR) throw std::runtime_error("cannot write the workbook");
  return path;
}

// From the file picked to the import's answer on screen: the "Import finished" sheet, or the
// message that refuses it (an 80,000-product catalogue passes the products document's 8 MB limit,
// so that import is refused after every row was read and matched).
void importBench(benchmark::State& state, size_t rows) {
  testing::TempDir dir;
  const std::string path = writeWorkbook(dir.file("products.xlsx"), rows);
  const uint64_t size = testing::readFileBytes(path).size();
  bool sheetShown = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<testing::TestApp>();
    app->state->startLoad();
    ShownScreen shown = showScreen(*app);
    app->files.pickAnswer = std::optional<ChosenFile>(ChosenFile{path, "products.xlsx", size});
    state.ResumeTiming();
    QMetaObject::invokeMethod(shown.screen->importButton(), "click");
    while (!shown.window->host()->topLayer() && shown.window->host()->messageText().isEmpty()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    shown.window->window()->repaint();
    state.PauseTiming();
    sheetShown = shown.window->host()->topLayer() != nullptr;
    shown = ShownScreen();
    app.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["sheet_shown"] = sheetShown ? 1 : 0;
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void BM_ProductsImportXlsx80k(benchmark::State& state) { importBench(state, workbookRows()); }
BENCHMARK(BM_ProductsImportXlsx80k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProductsImportXlsx30k(benchmark::State& state) {
  importBench(state, smokeRun() ? 500 : 30'000);
}
BENCHMARK(BM_ProductsImportXlsx30k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv);
}
