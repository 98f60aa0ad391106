// The Sell tab on a catalogue of 30,000 products, on Qt's offscreen platform: from a key press in
// the search field to the product grid rebuilt and painted, and from a scanned code's Enter to the
// cart panel rebuilt and painted; beside them the bare searchProducts call for the same queries.
// The catalogue is built in memory from a fixed seed (the stress shop's size), so every run works
// on the same products.
//
//   build/release/bench/varnel_till_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/overlay.h"
#include "frame/theme.h"
#include "bench_ui.h"
#include "ops/app_state.h"
#include "ops/product_search.h"
#include "shop_generator.h"
#include "testsupport/temp_dir.h"
#include "till/cart_panel.h"
#include "till/product_panel.h"
#include "till/sell_screen.h"

namespace varnel::bench {
namespace {

constexpr int kCatalogueSize = 30000;
const char* const kWords[] = {"Fresh", "Organic", "Frozen", "Smoked", "Whole", "Sweet", "Classic",
                              "Premium", "Roasted", "Salted", "Golden", "Mild", "Crunchy", "Soft"};
const char* const kNouns[] = {"milk", "bread", "cheese", "apples", "coffee", "tea", "rice", "pasta",
                              "butter", "juice", "chicken", "salmon", "honey", "jam", "flour",
                              "sugar", "chocolate", "crisps", "water", "soap", "beans", "oats"};
const char* const kCategories[] = {"Dairy", "Bakery", "Drinks", "Grocery", "Frozen", "Meat", "Fish",
                                   "Fruit", "Snacks", "Household", "Baby", "Pets"};

// One till over an app state holding the catalogue, shown in a 1280 x 720 window.
class Till {
 public:
  Till() {
    std::mt19937_64 rng(20261217);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int i = 0; i < kCatalogueSize; ++i) {
      Product p;
      p.id = "bench" + std::to_string(i);
      p.name = std::string(kWords[pick(std::size(kWords))]) + " " + kNouns[pick(std::size(kNouns))] +
               " " + std::to_string(i % 977);
      p.category = kCategories[pick(std::size(kCategories))];
      p.barcode = std::to_string(4000000000000ULL + static_cast<uint64_t>(i));
      p.sku = "SKU-" + std::to_string(i);
      p.price = 50 + static_cast<int64_t>(pick(5000));
      p.stock = static_cast<double>(pick(80));
      app_.state->dataToLayOut().products.put(p);
    }
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    screen_ = new SellScreen(*app_.context, window_.get());
    column->addWidget(screen_);
    new OverlayHost(window_.get(), &app_.state->translator());
    window_->resize(1280, 720);
    window_->show();
    (void)QTest::qWaitForWindowExposed(window_.get());
    settle();
  }
  ~Till() { window_.reset(); }

  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  AppState& state() { return *app_.state; }
  QLineEdit* search() { return screen_->productPanel()->searchField(); }
  ProductGridView* grid() { return screen_->productPanel()->grid(); }
  CartPanel* cart() { return screen_->cartPanel(); }

 private:
  testing::TempDir dir_;
  BenchApp app_{dir_.path()};
  std::unique_ptr<QWidget> window_;
  SellScreen* screen_ = nullptr;
};

Till& till() {
  static Till* shared = new Till();  // lives until the program ends
  return *shared;
}

using Clock = std::chrono::steady_clock;

// The keystrokes of typing "fresh" and taking it back again.
const std::vector<std::pair<Qt::Key, char>>& keystrokes() {
  static const std::vector<std::pair<Qt::Key, char>> keys = {
      {Qt::Key_F, 'f'}, {Qt::Key_R, 'r'}, {Qt::Key_E, 'e'}, {Qt::Key_S, 's'}, {Qt::Key_H, 'h'},
      {Qt::Key_Backspace, 0}, {Qt::Key_Backspace, 0}, {Qt::Key_Backspace, 0},
      {Qt::Key_Backspace, 0}, {Qt::Key_Backspace, 0}};
  return keys;
}

void BM_TillKeystrokeToGridPainted(benchmark::State& st) {
  Till& t = till();
  t.search()->clear();
  t.search()->setFocus();
  Till::settle();
  size_t k = 0;
  for (auto _ : st) {
    const auto& [key, ch] = keystrokes()[k++ % keystrokes().size()];
    const auto start = Clock::now();
    if (ch) {
      QTest::keyClick(t.search(), ch);
    } else {
      QTest::keyClick(t.search(), key);
    }
    Till::settle();  // the coalesced rebuild runs here
    t.grid()->viewport()->repaint();
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  st.counters["rows"] = t.grid()->model()->rowCount();
}
BENCHMARK(BM_TillKeystrokeToGridPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SearchProductsSameQueries(benchmark::State& st) {
  Till& t = till();
  const char* const queries[] = {"f", "fr", "fre", "fres", "fresh", "fres", "fre", "fr", "f", ""};
  size_t k = 0;
  for (auto _ : st) {
    auto found = searchProducts(t.state().data(), queries[k++ % std::size(queries)], kTillPanelLimit);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchProductsSameQueries)->Unit(benchmark::kMillisecond)->Iterations(200);

// Enter after a scanned code up to the cart panel showing the line: the key's handling (the code
// found, the line added, the field emptied) and the panel's rebuild and paint, which is the first
// of the rebuilds the scan posts. The grid's own rebuild follows in the same turn of the event
// loop and is timed by the next benchmark.
void scanOnce(Till& t, size_t k) {
  if (k % 40 == 0) {
    t.state().clearCart();
    Till::settle();
  }
  // The scanner types the digits first; only its Enter is timed.
  t.search()->setText(QString::number(4000000000000ULL + (k * 7919) % 20));
  Till::settle();
}

void BM_TillScanToCartPanelPainted(benchmark::State& st) {
  Till& t = till();
  size_t k = 0;
  for (auto _ : st) {
    scanOnce(t, k++);
    const auto start = Clock::now();
    QTest::keyClick(t.search(), Qt::Key_Return);
    t.cart()->rebuild();
    t.cart()->repaint();
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    Till::settle();
  }
  st.counters["lines"] = static_cast<double>(t.state().cart().lines.size());
}
BENCHMARK(BM_TillScanToCartPanelPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The same Enter up to everything settled: the cart panel, the bar and the grid of every product
// (the emptied field lists the whole catalogue again, sorted by name).
void BM_TillScanToWholeTillSettled(benchmark::State& st) {
  Till& t = till();
  size_t k = 0;
  for (auto _ : st) {
    scanOnce(t, k++);
    const auto start = Clock::now();
    QTest::keyClick(t.search(), Qt::Key_Return);
    Till::settle();
    t.cart()->repaint();
    t.grid()->viewport()->repaint();
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_TillScanToWholeTillSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SearchProductsEmptyQuery(benchmark::State& st) {
  Till& t = till();
  for (auto _ : st) {
    auto found = searchProducts(t.state().data(), "", kTillPanelLimit);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchProductsEmptyQuery)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv);
}
